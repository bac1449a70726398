/*
 * Shows a caption through a QLabel and, while automatic sizing is on, refits the control whenever
 * the caption or font changes. Refits are skipped while a form is loading, so Loaded asks for one
 * more.
 */
#include "platform/vcl/Label.h"

#include "platform/vcl/FormLoader.h"

#include <QFontMetrics>
#include <QLabel>

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner), m_label(new QLabel())
{
    setWidget(m_label);
    // Plain text keeps markup characters in a caption visible instead of letting Qt interpret
    // them.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    SetBounds(0, 0, 65, 13);
}

void TLabel::captionChanged()
{
    m_label->setText(vcl::toQString(Caption()));
    adjustSize();
}

void TLabel::fontChanged()
{
    TGraphicControl::fontChanged();
    adjustSize();
}

void TLabel::Loaded() { adjustSize(); }

void TLabel::adjustSize()
{
    if (!m_autoSize || FormReader::loading())
        return;
    const QFontMetrics metrics(Font().toQFont());
    const QString text = vcl::toQString(Caption());
    // The top left corner stays put, so the label grows to the right; its height is one line of
    // the font.
    SetBounds(Left(), Top(), metrics.horizontalAdvance(text), metrics.height());
}

void TLabel::ReadProperty(const FormProperty& p, FormReader& r)
{
    if (p.name == "AutoSize")
        m_autoSize = r.boolean(p);
    else if (p.name == "Transparent")
        m_transparent = r.boolean(p);
    else
        TGraphicControl::ReadProperty(p, r);
}
