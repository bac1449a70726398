#pragma once
// A push button; an ampersand in its caption marks its access key (Alt+key).

#include "platform/vcl/Controls.h"

class QPushButton;

class TButton final : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);
    void Click();
    void ReadProperty(const FormProperty& property, FormReader& reader) override;

protected:
    void captionChanged() override;

private:
    QPushButton* m_button;
};
