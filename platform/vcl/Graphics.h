#pragma once
// Colours, fonts and cursors as the form resource stores them.

#include "platform/vcl/System.h"

#include <QColor>
#include <QCursor>
#include <QFont>
#include <cstdint>

struct FormValue;

// A colour: a number whose low byte is red, the next green, the third blue; or a
// system colour (high byte 0xFF, low byte the system colour index).
using TColor = std::int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clWindow = TColor(0xFF000005);
constexpr TColor clWindowText = TColor(0xFF000008);
constexpr TColor clBtnFace = TColor(0xFF00000F);
constexpr TColor clBtnShadow = TColor(0xFF000010);
constexpr TColor clBtnText = TColor(0xFF000012);
constexpr TColor clBtnHighlight = TColor(0xFF000014);
constexpr TColor clHighlight = TColor(0xFF00000D);
constexpr TColor clHighlightText = TColor(0xFF00000E);
constexpr TColor clInfoBk = TColor(0xFF000018);

namespace vcl {
QColor toQColor(TColor color);
// Reads a colour value: an identifier of the colour table or a number.
TColor colorFromValue(const FormValue& value);
} // namespace vcl

// Cursor identifiers of the class library.
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

namespace vcl {
QCursor toQCursor(TCursor cursor);
TCursor cursorFromValue(const FormValue& value);
} // namespace vcl

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };

// A font as stored: Height negative is the character height in pixels.
class TFont {
public:
    AnsiString Name = "MS Sans Serif";
    int Height = -11;
    TColor Color = clWindowText;
    int Charset = 1; // DEFAULT_CHARSET
    unsigned Style = 0; // bit per TFontStyle

    QFont toQFont() const;
    bool operator==(const TFont&) const = default;
};
