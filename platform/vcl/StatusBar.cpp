/*
 * Builds a bottom bar from a stretching text label and a size grip, and decides whose font it
 * wears. Font changes and the UseSystemFont property both end in fontChanged, which puts the
 * system font over the inherited one while that setting is on.
 */
#include "platform/vcl/StatusBar.h"

#include "platform/vcl/FormLoader.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSizeGrip>

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner), m_text(new QLabel())
{
    auto* bar = new QWidget();
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(4, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch factor gives the text all the width the grip does not need.
    layout->addWidget(m_text, 1);
    auto* grip = new QSizeGrip(bar);
    layout->addWidget(grip, 0, Qt::AlignBottom | Qt::AlignRight);
    m_text->setTextFormat(Qt::PlainText);
    setWidget(bar);
    SetAlign(alBottom);
    SetBounds(0, 0, 0, 19);
}

void TStatusBar::fontChanged()
{
    // The base class goes first, so the system font set afterwards is the one that stays.
    TWinControl::fontChanged();
    if (m_useSystemFont && widget()) {
        // Every attribute set, so that nothing of the window's font shows through.
        QFont system = QApplication::font("QStatusBar");
        system.setResolveMask(QFont::AllPropertiesResolved);
        widget()->setFont(system);
    }
}

void TStatusBar::SetSimpleText(const AnsiString& text)
{
    m_simpleText = text;
    // No panels are defined, so the bar shows its simple text across its width.
    m_text->setText(vcl::toQString(text));
}

void TStatusBar::ReadProperty(const FormProperty& p, FormReader& r)
{
    if (p.name == "UseSystemFont") {
        m_useSystemFont = r.boolean(p);
        // Runs the font choice again at once, because the setting alone changes nothing on the
        // widget.
        fontChanged();
    } else if (p.name == "SimplePanel" || p.name == "SizeGrip" || p.name == "AutoHint")
        r.boolean(p);
    else if (p.name == "SimpleText")
        SetSimpleText(r.string(p));
    else if (p.name == "Panels") {
        // Only an empty collection is accepted; any other kind of value, or a single item, is
        // reported.
        if (p.value.kind != FormValue::Kind::Collection || !p.value.items.empty())
            r.fail(p.line, "status panels are not supported");
    } else
        TWinControl::ReadProperty(p, r);
}
