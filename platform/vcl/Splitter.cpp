/*
 * Turns a mouse drag on a thin bar into a new height for the control above it. The widget passes
 * screen positions to beginDrag, moveDrag and endDrag, in that order; the later two do nothing
 * unless a drag is running. Moves only update the pending size and the hatched line, and the
 * target is resized once, when the drag ends with apply set. Screen coordinates keep the offset
 * independent of where the bar itself lies.
 */
#include "platform/vcl/Splitter.h"

#include "platform/vcl/FormLoader.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

class SplitterWidget final : public QWidget {
public:
    explicit SplitterWidget(TSplitter* splitter) : m_splitter(splitter) { setAutoFillBackground(true); }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton) {
            m_splitter->beginDrag(int(e->globalPosition().y()));
            // Esc must reach the drag wherever the focus is; the focus stays put.
            if (m_splitter->dragging())
                grabKeyboard();
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (m_splitter->dragging())
            m_splitter->moveDrag(int(e->globalPosition().y()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && m_splitter->dragging()) {
            // The keyboard grabbed at the press must be given back on both ways out of a drag,
            // here and on Esc.
            releaseKeyboard();
            // The release position counts as a last move, so the size matches where the button
            // came up.
            m_splitter->moveDrag(int(e->globalPosition().y()));
            m_splitter->endDrag(true);
        }
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape && m_splitter->dragging()) {
            releaseKeyboard();
            releaseMouse();
            // Cancelling discards the pending size; the target has not been touched during the
            // drag.
            m_splitter->endDrag(false);
        }
    }

private:
    TSplitter* m_splitter;
};

namespace {
// The hatched line that shows where the splitter will go while it is dragged.
class PatternLine final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
    }
};
} // namespace

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner), m_widget(new SplitterWidget(this))
{
    setWidget(m_widget);
    SetAlign(alLeft);
    SetBounds(0, 0, 3, 100);
    SetCursor(crHSplit);
}

void TSplitter::colorChanged()
{
    QPalette palette = m_widget->palette();
    // The widget fills itself from the palette's Window colour, so changing that role recolours
    // the bar.
    palette.setColor(QPalette::Window, vcl::toQColor(m_parentColor && Parent() ? Parent()->Color() : Color()));
    m_widget->setPalette(palette);
}

TControl* TSplitter::resizedControl() const
{
    if (!Parent())
        return nullptr;
    // The nearest control of the same alignment whose far edge touches ours.
    TControl* best = nullptr;
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
        TControl* c = Parent()->Controls(i);
        if (c == this || c->Align() != Align() || !c->Visible())
            continue;
        // The greatest Top wins, which keeps a collapsed control reachable. With one control at 0
        // of height 100 and another at 100 of height 0, both end at a splitter at 100, and the
        // second is chosen.
        if (Align() == alTop && c->Top() + c->Height() == Top() && (!best || c->Top() >= best->Top()))
            best = c;
    }
    return best;
}

int TSplitter::maximumSize() const
{
    TControl* target = resizedControl();
    if (!Parent() || !target)
        return 0;
    int used = 0;
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
        TControl* c = Parent()->Controls(i);
        if (c->Visible() && (c->Align() == alTop || c->Align() == alBottom))
            used += c->Height();
    }
    // The target's own height is part of the used sum, so it is added back. With a client height
    // of 400, a minimum of 30, a target of 100 and a splitter of 3, the result is 400 - 30 - 103 +
    // 100 = 367.
    return Parent()->ClientHeight() - m_minSize - used + target->Height();
}

int TSplitter::sizeForDrag(int startSize, int pointerOffset) const
{
    int size = startSize + pointerOffset;
    const int maximum = maximumSize();
    if (size > maximum)
        size = maximum;
    // The lower limit is applied last, so it wins when the maximum is smaller. From 100, an offset
    // of -75 gives 25, which snaps to 0 or, without snapping, becomes 30; exactly 30 snaps too.
    if (size <= m_minSize)
        size = m_autoSnap ? 0 : m_minSize;
    return size;
}

void TSplitter::beginDrag(int globalY)
{
    TControl* target = resizedControl();
    if (!target)
        return;
    m_dragging = true;
    m_dragStartY = globalY;
    // Each move is measured from this starting size and position, so rounding or limits hit on the
    // way do not add up.
    m_dragStartSize = target->Height();
    m_newSize = m_dragStartSize;
    if (m_resizeStyle == rsPattern && Parent()) {
        // The line is a child of the parent's widget, so it can move over the neighbouring
        // controls.
        m_line = new PatternLine(Parent()->widget());
        m_line->setGeometry(Left(), Top(), Width(), Height());
        m_line->show();
        m_line->raise();
    }
}

void TSplitter::moveDrag(int globalY)
{
    if (!m_dragging)
        return;
    m_newSize = sizeForDrag(m_dragStartSize, globalY - m_dragStartY);
    if (m_line)
        if (TControl* target = resizedControl())
            m_line->move(Left(), target->Top() + m_newSize);
}

void TSplitter::endDrag(bool apply)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    delete m_line;
    m_line = nullptr;
    if (!apply)
        return;
    // The target is looked up again, since it may have gone or been hidden during the drag.
    if (TControl* target = resizedControl())
        target->SetHeight(m_newSize);
}

void TSplitter::ReadProperty(const FormProperty& p, FormReader& r)
{
    if (p.name == "MinSize")
        m_minSize = int(r.integer(p));
    else if (p.name == "AutoSnap")
        m_autoSnap = r.boolean(p);
    else if (p.name == "Beveled")
        m_beveled = r.boolean(p);
    else if (p.name == "ResizeStyle")
        m_resizeStyle = TResizeStyle(r.enumeration(p, {"rsNone", "rsLine", "rsUpdate", "rsPattern"}));
    else
        TGraphicControl::ReadProperty(p, r);
}
