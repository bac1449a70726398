#pragma once
// A status bar along the bottom of a window, with a size grip at its right end.

#include "platform/vcl/Controls.h"

class QLabel;

class TStatusBar final : public TWinControl {
public:
    explicit TStatusBar(TComponent* AOwner);
    const AnsiString& SimpleText() const { return m_simpleText; }
    void SetSimpleText(const AnsiString& text);
    bool UseSystemFont() const { return m_useSystemFont; }
    void ReadProperty(const FormProperty& property, FormReader& reader) override;

protected:
    // With UseSystemFont the bar keeps the desktop's own font, whatever the
    // window's font is.
    void fontChanged() override;

private:
    QLabel* m_text;
    AnsiString m_simpleText;
    bool m_useSystemFont = true;
};
