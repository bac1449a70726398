/*
 * Draws a framed, captioned panel and can shrink or widen it to fit its children. The panel holds
 * the settings, while its private widget reads them at paint time through friendship; a change of
 * caption, colour or font therefore only has to request a repaint. Painting and captionRect share
 * captionFlags and the same inset, which keeps the reported rectangle in step with the drawn text.
 * Automatic sizing runs from Loaded, after the children have been read.
 */
#include "platform/vcl/RzPanel.h"

#include "platform/vcl/FormLoader.h"

#include <QFontMetrics>
#include <QPainter>

class PanelWidget final : public QWidget {
public:
    explicit PanelWidget(TRzPanel* panel) : m_panel(panel) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The parent's colour is looked up at each paint, and only when there is a parent to ask.
        // A transparent panel paints no background, leaving what lies behind it visible.
        if (!m_panel->m_transparent)
            p.fillRect(rect(), vcl::toQColor(m_panel->m_parentColor && m_panel->Parent() ? m_panel->Parent()->Color()
                                                                                     : m_panel->Color()));
        int inset = 0;
        if (m_panel->m_borderOuter == fsRaised || m_panel->m_borderOuter == fsLowered) {
            // A raised frame is light at the top and left and dark at the bottom and right; a
            // lowered one swaps the two colours.
            const bool raised = m_panel->m_borderOuter == fsRaised;
            const QColor light = palette().color(QPalette::Light);
            const QColor dark = palette().color(QPalette::Dark);
            const QRect r = rect().adjusted(0, 0, -1, -1);
            p.setPen(raised ? light : dark);
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(raised ? dark : light);
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
            inset = 1;
        } else if (m_panel->m_borderOuter != fsNone) {
            p.setPen(palette().color(QPalette::Mid));
            // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and
            // height, so without the reduction the right and bottom edges would fall outside the
            // widget.
            p.drawRect(rect().adjusted(0, 0, -1, -1));
            inset = 1;
        }
        const QString caption = vcl::toQString(m_panel->Caption());
        if (caption.isEmpty())
            return;
        p.setFont(font());
        p.setPen(vcl::toQColor(m_panel->Font().Color));
        // The text area leaves out the frame's pixel on every side; captionRect must use the same
        // inset.
        const QRect area = rect().adjusted(inset, inset, -inset, -inset);
        const int flags = m_panel->captionFlags();
        p.drawText(area, flags, caption);
    }

private:
    TRzPanel* m_panel;
};

TRzPanel::TRzPanel(TComponent* AOwner) : TWinControl(AOwner), m_panel(new PanelWidget(this))
{
    setWidget(m_panel);
    // A new panel fills with its own colour until something turns parent colouring on.
    m_parentColor = false;
    SetBounds(0, 0, 185, 41);
}

int TRzPanel::captionFlags() const
{
    int flags = Qt::TextExpandTabs;
    switch (m_alignment) {
    case taLeftJustify: flags |= Qt::AlignLeft; break;
    case taRightJustify: flags |= Qt::AlignRight; break;
    case taCenter: flags |= Qt::AlignHCenter; break;
    }
    switch (m_alignmentVertical) {
    case avTop: flags |= Qt::AlignTop; break;
    case avCenter: flags |= Qt::AlignVCenter; break;
    case avBottom: flags |= Qt::AlignBottom; break;
    }
    // The caption spans the whole panel, children included, and wraps only where
    // it is wider than the panel itself; leading blanks are kept, they indent it.
    if (m_wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

QRect TRzPanel::captionRect() const
{
    const QString caption = vcl::toQString(Caption());
    if (caption.isEmpty())
        return QRect();
    // Any frame style but fsNone takes one pixel per side, as in paintEvent.
    const int inset = m_borderOuter == fsNone ? 0 : 1;
    const QRect area = QRect(0, 0, Width(), Height()).adjusted(inset, inset, -inset, -inset);
    return QFontMetrics(Font().toQFont()).boundingRect(area, captionFlags(), caption);
}

void TRzPanel::captionChanged() { m_panel->update(); }
void TRzPanel::colorChanged() { m_panel->update(); }

void TRzPanel::fontChanged()
{
    TWinControl::fontChanged();
    m_panel->update();
}

void TRzPanel::Loaded() { adjustAutoSize(); }

// Sets the width to the furthest right edge among the visible children; the height is left alone.
// A panel with no children keeps its width, but one whose children are all hidden goes to zero.
void TRzPanel::adjustAutoSize()
{
    if (!m_autoSize || ControlCount() == 0)
        return;
    int right = 0;
    for (int i = 0; i < ControlCount(); ++i)
        if (Controls(i)->Visible())
            right = std::max(right, Controls(i)->Left() + Controls(i)->Width());
    if (right != Width()) {
        // A right-aligned panel keeps its right edge: at Left 300 and Width 185 with children
        // reaching 120, it moves to 300 + 185 - 120 = 365, and the edge stays at 485.
        const int newLeft = Align() == alRight ? Left() + Width() - right : Left();
        SetBounds(newLeft, Top(), right, Height());
    }
}

void TRzPanel::ReadProperty(const FormProperty& p, FormReader& r)
{
    // The names must stay in the order of TFrameStyle, because the result is cast straight to that
    // type. The same holds for the inline lists below.
    static const std::initializer_list<const char*> kFrames = {
        "fsNone", "fsFlat", "fsGroove", "fsBump", "fsLowered", "fsButtonDown", "fsRaised", "fsButtonUp",
        "fsStatus", "fsPopup", "fsFlatBold", "fsFlatRounded"};
    if (p.name == "BorderOuter")
        m_borderOuter = TFrameStyle(r.enumeration(p, kFrames));
    else if (p.name == "BorderInner")
        m_borderInner = TFrameStyle(r.enumeration(p, kFrames));
    else if (p.name == "BorderWidth")
        m_borderWidth = int(r.integer(p));
    else if (p.name == "Alignment")
        m_alignment = TAlignment(r.enumeration(p, {"taLeftJustify", "taRightJustify", "taCenter"}));
    else if (p.name == "AlignmentVertical")
        m_alignmentVertical = TAlignmentVertical(r.enumeration(p, {"avTop", "avCenter", "avBottom"}));
    else if (p.name == "Transparent")
        m_transparent = r.boolean(p);
    else if (p.name == "AutoSize")
        m_autoSize = r.boolean(p);
    else if (p.name == "WordWrap")
        m_wordWrap = r.boolean(p);
    else if (p.name == "VisualStyle")
        m_visualStyle = TPanelVisualStyle(r.enumeration(p, {"vsClassic", "vsWinXP", "vsGradient"}));
    else if (p.name == "GradientColorStyle")
        r.enumeration(p, {"gcsSystem", "gcsMSOffice", "gcsCustom"});
    else if (p.name == "GradientDirection")
        r.identifier(p);
    else if (p.name == "TextMargin")
        r.integer(p);
    else
        TWinControl::ReadProperty(p, r);
}
