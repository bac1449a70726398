#pragma once
// A text caption drawn on its parent; with AutoSize its width follows the text.

#include "platform/vcl/Controls.h"

class QLabel;

class TLabel final : public TGraphicControl {
public:
    explicit TLabel(TComponent* AOwner);
    bool AutoSize() const { return m_autoSize; }
    void ReadProperty(const FormProperty& property, FormReader& reader) override;
    void Loaded() override;

protected:
    void captionChanged() override;
    void fontChanged() override;

private:
    void adjustSize();
    QLabel* m_label;
    bool m_autoSize = true;
    bool m_transparent = false;
};
