#pragma once
// A flat button with a glyph: no frame until the pointer is over it, sunken while
// pressed, and it never stays down.

#include "platform/vcl/Controls.h"

#include <QImage>

class QToolButton;

class TSpeedButton final : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent* AOwner);
    void Click();
    QImage Glyph() const { return m_glyph; }
    bool Flat() const { return m_flat; }
    void ReadProperty(const FormProperty& property, FormReader& reader) override;

private:
    QToolButton* m_button;
    QImage m_glyph;
    bool m_flat = false;
};
