#pragma once
// Dragging between the program's own controls: a drag that starts in one control
// is carried by the mouse over the others, each control's OnDragOver decides
// whether it would take it, and the control under the pointer at the release gets
// OnDragDrop. Drags that come from other programs are not this; they arrive as
// dropped files.

#include "platform/vcl/Controls.h"

#include <QPoint>
#include <functional>
#include <memory>

class QWidget;

namespace vcl {

class DragEventFilter;
class AutoDragStarter;

class DragTracker final {
public:
    static DragTracker& instance();

    bool dragging() const { return m_source != nullptr; }
    TControl* source() const { return m_source; }
    // The control under the pointer that has a drag-over handler, or null.
    TControl* target() const { return m_target; }
    // The cursor the drag shows now: the source's DragCursor over a control that
    // accepted, crNoDrop elsewhere; crDefault when no drag runs.
    TCursor cursor() const { return dragging() ? m_cursor : crDefault; }

    // Starts a drag of `source`'s items with the pointer at `globalPos`. While the
    // drag runs, the mouse and the keyboard are the drag's: moves carry it, the
    // left button's release drops it, Esc cancels it.
    void beginDrag(TControl* source, const QPoint& globalPos);
    void moveTo(const QPoint& globalPos);
    void drop(const QPoint& globalPos);
    void cancel();

    // A control is going away: it can no longer be the drag's source or target.
    void forgetControl(TControl* control);

private:
    friend class DragEventFilter;
    friend class AutoDragStarter;
class AutoDragStarter;
    DragTracker();
    ~DragTracker();

    // Calls the control's drag-over handler with Accept preset true. False when
    // the handler refused, or when an exception left it (the drag then ends).
    void start(TControl* source, const QPoint& globalPos, bool mouseDriven);
    bool dragOver(TControl* control, const QPoint& globalPos, TDragState state, bool* raised);
    void showCursor(TCursor cursor);
    void endTracking();

    TControl* m_source = nullptr;
    TControl* m_target = nullptr;
    TCursor m_cursor = crNoDrop;
    QPoint m_lastPos;
    bool m_mouseDriven = false;
    std::unique_ptr<DragEventFilter> m_filter;
};

// Starts drags of `control` from `surface` (a widget inside it) the way
// DragMode dmAutomatic does: the left button pressed without Shift or Ctrl at a
// point where `draggableAt` (given the point in the control's client coordinates,
// asked once the surface has handled the press) holds, and the pointer then
// moved past the toolkit's drag distance.
void startDragsFrom(TControl* control, QWidget* surface, std::function<bool(const QPoint& clientPos)> draggableAt);

// The control's client coordinates of a point on the screen.
QPoint clientFromGlobal(const TControl* control, const QPoint& globalPos);

} // namespace vcl
