/*
 * Wraps a QToolButton as an icon-only button whose glyph comes from the form. A click on the
 * widget goes through Click to the OnClick handler, which CallHandler runs; program code calling
 * Click takes the same path.
 */
#include "platform/vcl/SpeedButton.h"

#include "platform/vcl/BitmapData.h"
#include "platform/vcl/FormLoader.h"

#include <QPixmap>
#include <QToolButton>

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), m_button(new QToolButton())
{
    setWidget(m_button);
    m_button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_button->setCheckable(false);
    SetBounds(0, 0, 23, 22);
    // The button is also the connection's context object, so the connection ends when the button
    // is destroyed.
    QObject::connect(m_button, &QToolButton::clicked, m_button, [this] { Click(); });
}

void TSpeedButton::Click()
{
    if (OnClick)
        CallHandler([this] { OnClick(this); });
}

void TSpeedButton::ReadProperty(const FormProperty& p, FormReader& r)
{
    if (p.name == "Flat") {
        m_flat = r.boolean(p);
        m_button->setAutoRaise(m_flat);
    } else if (p.name == "Glyph.Data") {
        const QByteArray data = r.binary(p);
        // An empty glyph leaves the present image and icon as they are.
        if (data.isEmpty())
            return;
        try {
            m_glyph = vcl::decodeGlyphData(data);
        } catch (const EReadError& e) {
            r.fail(p.line, e.Message());
        }
        m_button->setIcon(QIcon(QPixmap::fromImage(m_glyph)));
        // The icon size follows the glyph; otherwise the style's default size would decide how
        // large it is drawn.
        m_button->setIconSize(m_glyph.size());
    } else if (p.name == "GroupIndex" || p.name == "Margin" || p.name == "Spacing" || p.name == "NumGlyphs")
        r.integer(p);
    else if (p.name == "Layout")
        r.enumeration(p, {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"});
    else if (p.name == "Transparent" || p.name == "AllowAllUp" || p.name == "Down")
        r.boolean(p);
    else
        TGraphicControl::ReadProperty(p, r);
}
