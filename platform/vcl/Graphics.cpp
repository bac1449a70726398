/*
 * Turns the colours, cursors and fonts stored in a form resource into Qt objects. Reading and
 * conversion are separate steps: a parsed value, either a number or a name looked up in a table,
 * first becomes a plain TColor or TCursor, and toQColor or toQCursor later maps that to the
 * toolkit's type. Values of another kind and unknown names raise EReadError with the line, while
 * unknown numbers pass through and get a fallback at conversion.
 */
#include "platform/vcl/Graphics.h"

#include "platform/vcl/FormResourceParser.h"

#include <QApplication>
#include <QBitmap>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <cstring>

namespace vcl {

// System colours are looked up in the palette on each call, so they follow the current theme.
// clBtnFace, 0xFF00000F, has high byte 0xFF and index 15 and gives the Button colour; an index
// without a case gives the Window colour.
QColor toQColor(TColor color)
{
    // TColor is signed and system colours are negative, so the test is made on the unsigned form.
    if ((std::uint32_t(color) & 0xFF000000u) == 0xFF000000u) {
        const QPalette palette = QApplication::palette();
        switch (std::uint32_t(color) & 0xFF) {
        case 5: return palette.color(QPalette::Base);
        case 8: return palette.color(QPalette::WindowText);
        case 13: return palette.color(QPalette::Highlight);
        case 14: return palette.color(QPalette::HighlightedText);
        case 15: return palette.color(QPalette::Button);
        case 16: return palette.color(QPalette::Dark);
        case 18: return palette.color(QPalette::ButtonText);
        case 20: return palette.color(QPalette::Light);
        case 24: return palette.color(QPalette::ToolTipBase);
        default: return palette.color(QPalette::Window);
        }
    }
    // These two have high bytes other than 0xFF, so they get past the test above and must be
    // caught before their low bytes are read as a colour.
    if (color == clNone || color == clDefault)
        return QColor(Qt::transparent);
    // Red is in the low byte: clNavy, 0x800000, gives red 0, green 0, blue 128.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

namespace {
struct NamedColor {
    const char* name;
    TColor color;
};
// Searched from the top without regard to case. A colour name that is not listed here makes the
// form fail to load.
const NamedColor kColors[] = {
    {"clBlack", clBlack},         {"clMaroon", clMaroon},       {"clGreen", clGreen},
    {"clNavy", clNavy},           {"clGray", clGray},           {"clSilver", clSilver},
    {"clRed", clRed},             {"clBlue", clBlue},           {"clWhite", clWhite},
    {"clFuchsia", clFuchsia},     {"clNone", clNone},           {"clDefault", clDefault},
    {"clWindow", clWindow},       {"clWindowText", clWindowText}, {"clBtnFace", clBtnFace},
    {"clBtnShadow", clBtnShadow}, {"clBtnText", clBtnText},     {"clBtnHighlight", clBtnHighlight},
    {"clHighlight", clHighlight}, {"clHighlightText", clHighlightText}, {"clInfoBk", clInfoBk},
};

struct NamedCursor {
    const char* name;
    TCursor cursor;
};
// The names accepted in a resource; a new cursor needs an entry here and a case in toQCursor, or
// it shows as the arrow.
const NamedCursor kCursors[] = {
    {"crDefault", crDefault},     {"crNone", crNone},         {"crArrow", crArrow},
    {"crCross", crCross},         {"crIBeam", crIBeam},       {"crSizeNESW", crSizeNESW},
    {"crSizeNS", crSizeNS},       {"crSizeNWSE", crSizeNWSE}, {"crSizeWE", crSizeWE},
    {"crUpArrow", crUpArrow},     {"crHourGlass", crHourGlass}, {"crDrag", crDrag},
    {"crNoDrop", crNoDrop},       {"crHSplit", crHSplit},     {"crVSplit", crVSplit},
    {"crMultiDrag", crMultiDrag}, {"crSQLWait", crSQLWait},   {"crNo", crNo},
    {"crAppStart", crAppStart},   {"crHelp", crHelp},         {"crHandPoint", crHandPoint},
    {"crSizeAll", crSizeAll},
};

// Our own drawing of the cursors that the toolkit has no shape for: a document
// with a small stack of pages for dragged items, and the database-wait hourglass.
QCursor drawnCursor(TCursor cursor)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Arrow.
    const QPoint arrow[] = {{0, 0}, {0, 16}, {4, 12}, {7, 19}, {9, 18}, {6, 11}, {11, 11}};
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawPolygon(arrow, 7);
    if (cursor == crSQLWait) {
        // Hourglass beside the arrow, with a small database drum under it.
        p.setBrush(QColor(250, 230, 120));
        const QPoint glass[] = {{14, 12}, {24, 12}, {19, 18}, {24, 24}, {14, 24}, {19, 18}};
        p.drawPolygon(glass, 6);
        p.setBrush(QColor(120, 160, 220));
        p.drawEllipse(QRect(14, 25, 10, 4));
    } else {
        const int pages = cursor == crMultiDrag ? 3 : 1;
        // Draws from back to front so that the first page ends on top. For crMultiDrag the corners
        // are (16, 18), (14, 16), then (12, 14); other cursors get just the last one.
        for (int i = pages - 1; i >= 0; --i) {
            p.setBrush(Qt::white);
            p.drawRect(QRect(12 + 2 * i, 14 + 2 * i, 9, 11));
        }
    }
    // Painting has to end before the pixmap is handed to the cursor.
    p.end();
    // The hot spot (0, 0) is the tip of the arrow.
    return QCursor(pixmap, 0, 0);
}
} // namespace

// A number is narrowed to 32 bits without a range check, so 4278190095 and -16777201 both give
// clBtnFace. A name that matches nothing falls through to the exception, as does any other kind of
// value.
TColor colorFromValue(const FormValue& value)
{
    if (value.kind == FormValue::Kind::Integer)
        return TColor(value.integer);
    if (value.kind == FormValue::Kind::Identifier)
        for (const NamedColor& c : kColors)
            if (qstricmp(c.name, value.text.c_str()) == 0)
                return c.color;
    throw EReadError("Invalid colour value at line " + std::to_string(value.line));
}

// Numbers are not checked against the table; toQCursor shows an unknown one as the arrow.
TCursor cursorFromValue(const FormValue& value)
{
    if (value.kind == FormValue::Kind::Integer)
        return TCursor(value.integer);
    if (value.kind == FormValue::Kind::Identifier)
        for (const NamedCursor& c : kCursors)
            if (qstricmp(c.name, value.text.c_str()) == 0)
                return c.cursor;
    throw EReadError("Invalid cursor value at line " + std::to_string(value.line));
}

QCursor toQCursor(TCursor cursor)
{
    switch (cursor) {
    case crNone: return QCursor(Qt::BlankCursor);
    case crCross: return QCursor(Qt::CrossCursor);
    case crIBeam: return QCursor(Qt::IBeamCursor);
    case crSizeNESW: return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS: return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE: return QCursor(Qt::SizeHorCursor);
    case crUpArrow: return QCursor(Qt::UpArrowCursor);
    case crHourGlass: return QCursor(Qt::WaitCursor);
    // The toolkit has no shape for these three, so they are painted afresh on each call.
    case crDrag:
    case crMultiDrag:
    case crSQLWait: return drawnCursor(cursor);
    case crNoDrop:
    case crNo: return QCursor(Qt::ForbiddenCursor);
    case crHSplit: return QCursor(Qt::SplitHCursor);
    case crVSplit: return QCursor(Qt::SplitVCursor);
    case crAppStart: return QCursor(Qt::BusyCursor);
    case crHelp: return QCursor(Qt::WhatsThisCursor);
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    case crSizeAll: return QCursor(Qt::SizeAllCursor);
    // Covers crDefault and crArrow as well as unknown numbers.
    default: return QCursor(Qt::ArrowCursor);
    }
}

} // namespace vcl

// Carries over name, size and style only; Color and Charset have no part in the result.
QFont TFont::toQFont() const
{
    QFont font(vcl::toQString(Name));
    // The stored face is a bitmap face of another system; let the font machinery
    // find the nearest sans face, and a CJK face for the Chinese texts.
    font.setStyleHint(QFont::SansSerif);
    // Qt needs a pixel size above zero, so the sign is dropped and 0 becomes 11: -11 and 11 both
    // give 11 pixels.
    font.setPixelSize(Height < 0 ? -Height : (Height > 0 ? Height : 11));
    // Each style is the bit at its enum position, so a Style of 5 means bold (1) and underline
    // (4).
    font.setBold(Style & (1u << fsBold));
    font.setItalic(Style & (1u << fsItalic));
    font.setUnderline(Style & (1u << fsUnderline));
    font.setStrikeOut(Style & (1u << fsStrikeOut));
    return font;
}
