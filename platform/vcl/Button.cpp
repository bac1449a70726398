/*
 * Wraps a QPushButton as a form control: Qt's clicked signal runs Click, which calls OnClick, and
 * caption changes are copied to the widget.
 */
#include "platform/vcl/Button.h"

#include "platform/vcl/FormLoader.h"

#include <QPushButton>

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner), m_button(new QPushButton())
{
    setWidget(m_button);
    m_button->setFocusPolicy(Qt::StrongFocus);
    m_button->setAutoDefault(false);
    SetTabStop(true);
    SetBounds(0, 0, 75, 25);
    QObject::connect(m_button, &QPushButton::clicked, m_button, [this] { Click(); });
}

void TButton::Click()
{
    // Going through CallHandler keeps the exceptions it catches from unwinding through Qt's signal
    // code.
    if (OnClick)
        CallHandler([this] { OnClick(this); });
}

void TButton::captionChanged() { m_button->setText(vcl::toQString(Caption())); }

void TButton::ReadProperty(const FormProperty& p, FormReader& r)
{
    if (p.name == "Default" || p.name == "Cancel")
        r.boolean(p);
    else
        TWinControl::ReadProperty(p, r);
}
