#include "platform/vcl/DragTracking.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <cstdlib>

namespace vcl {

// While a drag runs, every mouse and key event of the program is the drag's,
// whichever widget it was meant for: the press's own widget keeps getting the
// moves while the button is held, and nothing underneath should react to them.
class DragEventFilter final : public QObject {
public:
    explicit DragEventFilter(DragTracker& tracker) : m_tracker(tracker) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!m_tracker.dragging())
            return false;
        switch (event->type()) {
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint pos = mouse->globalPosition().toPoint();
            if (m_tracker.m_mouseDriven && !(mouse->buttons() & Qt::LeftButton)) {
                // The release went somewhere else; where it was is unknown, so
                // nothing is dropped.
                m_tracker.cancel();
                return true;
            }
            m_tracker.moveTo(pos);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                m_tracker.drop(mouse->globalPosition().toPoint());
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::ToolTip:
            return true;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                m_tracker.cancel();
            return true;
        default:
            return false;
        }
    }

private:
    DragTracker& m_tracker;
};

QPoint clientFromGlobal(const TControl* control, const QPoint& globalPos)
{
    const QWidget* client = control->widget();
    if (auto* window = dynamic_cast<const TWinControl*>(control); window && window->clientWidget())
        client = window->clientWidget();
    return client ? client->mapFromGlobal(globalPos) : globalPos;
}

DragTracker& DragTracker::instance()
{
    static DragTracker tracker;
    return tracker;
}

DragTracker::DragTracker() : m_filter(std::make_unique<DragEventFilter>(*this)) {}

DragTracker::~DragTracker() = default;

void DragTracker::beginDrag(TControl* source, const QPoint& globalPos) { start(source, globalPos, false); }

void DragTracker::start(TControl* source, const QPoint& globalPos, bool mouseDriven)
{
    if (!source || dragging())
        return;
    m_source = source;
    m_target = nullptr;
    m_mouseDriven = mouseDriven;
    m_cursor = crNoDrop;
    QApplication::setOverrideCursor(toQCursor(m_cursor));
    qApp->installEventFilter(m_filter.get());
    m_lastPos = globalPos;
    moveTo(globalPos);
}

bool DragTracker::dragOver(TControl* control, const QPoint& globalPos, TDragState state, bool* raised)
{
    // A copy: the handler may assign the event anew while it runs.
    const TDragOverEvent handler = control->OnDragOver;
    if (!handler) {
        if (raised)
            *raised = false;
        return false;
    }
    const QPoint at = clientFromGlobal(control, globalPos);
    TControl* const source = m_source;
    bool accept = true;
    bool returned = false;
    CallHandler([&] {
        handler(control, source, at.x(), at.y(), state, accept);
        returned = true;
    });
    if (raised)
        *raised = !returned;
    return returned && accept;
}

void DragTracker::moveTo(const QPoint& globalPos)
{
    if (!dragging())
        return;
    m_lastPos = globalPos;
    TControl* over = TControl::fromWidget(QApplication::widgetAt(globalPos));
    // A control without a drag-over handler refuses every drag; its parent is
    // not asked in its place.
    if (over && !over->OnDragOver)
        over = nullptr;

    bool accepted = false;
    bool raised = false;
    if (over != m_target) {
        if (TControl* left = m_target) {
            m_target = nullptr;
            dragOver(left, globalPos, dsDragLeave, &raised);
            if (raised || !dragging()) {
                endTracking();
                return;
            }
        }
        m_target = over;
        if (over)
            accepted = dragOver(over, globalPos, dsDragEnter, &raised);
    } else if (over) {
        accepted = dragOver(over, globalPos, dsDragMove, &raised);
    }
    // An exception in a drag-over handler cancels the drag, as losing the mouse
    // to the error box would.
    if (raised) {
        endTracking();
        return;
    }
    if (!dragging())
        return;
    showCursor(accepted ? m_source->DragCursor() : crNoDrop);
}

void DragTracker::drop(const QPoint& globalPos)
{
    if (!dragging())
        return;
    if (globalPos != m_lastPos) {
        moveTo(globalPos);
        if (!dragging())
            return;
    }
    TControl* const source = m_source;
    TControl* const target = m_target;
    bool accepted = false;
    bool raised = false;
    if (target) {
        m_target = nullptr;
        accepted = dragOver(target, globalPos, dsDragLeave, &raised);
        if (!dragging())
            return; // the handler cancelled the drag
    }
    // The drag is over before the drop handler runs: what it shows (a copy's
    // progress, an error box) gets the mouse and the normal cursor.
    endTracking();
    if (!accepted || raised || !target || !target->OnDragDrop)
        return;
    const TDragDropEvent handler = target->OnDragDrop;
    const QPoint at = clientFromGlobal(target, globalPos);
    CallHandler([&] { handler(target, source, at.x(), at.y()); });
}

void DragTracker::cancel()
{
    if (!dragging())
        return;
    // The control under the pointer hears that the drag left it.
    if (TControl* target = m_target) {
        m_target = nullptr;
        dragOver(target, m_lastPos, dsDragLeave, nullptr);
    }
    endTracking();
}

void DragTracker::forgetControl(TControl* control)
{
    if (!dragging())
        return;
    if (control == m_source)
        endTracking();
    else if (control == m_target)
        m_target = nullptr;
}

void DragTracker::showCursor(TCursor cursor)
{
    if (cursor == m_cursor)
        return;
    m_cursor = cursor;
    QApplication::changeOverrideCursor(toQCursor(cursor));
}

void DragTracker::endTracking()
{
    if (!dragging())
        return;
    qApp->removeEventFilter(m_filter.get());
    QApplication::restoreOverrideCursor();
    m_source = nullptr;
    m_target = nullptr;
    m_mouseDriven = false;
    m_cursor = crNoDrop;
}

// ---------------------------------------------------------------- automatic start

class AutoDragStarter final : public QObject {
public:
    AutoDragStarter(TControl* control, QWidget* surface, std::function<bool(const QPoint&)> draggableAt)
        : QObject(surface), m_control(control), m_draggableAt(std::move(draggableAt))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            m_state = Idle;
            if (mouse->button() == Qt::LeftButton &&
                !(mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) &&
                m_control->DragMode() == dmAutomatic && !DragTracker::instance().dragging()) {
                m_state = Pressed;
                m_pressPos = mouse->globalPosition().toPoint();
            }
            return false; // the surface handles the press: it selects what is pressed
        }
        case QEvent::MouseMove: {
            if (m_state == Idle)
                return false;
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!(mouse->buttons() & Qt::LeftButton)) {
                m_state = Idle;
                return false;
            }
            if (m_state == Pressed) {
                // The press has been handled by now: is a selected item under it?
                if (!m_draggableAt(clientFromGlobal(m_control, m_pressPos))) {
                    m_state = Idle;
                    return false;
                }
                m_state = Armed;
            }
            const QPoint pos = mouse->globalPosition().toPoint();
            const int distance = QApplication::startDragDistance();
            if (std::abs(pos.x() - m_pressPos.x()) > distance || std::abs(pos.y() - m_pressPos.y()) > distance) {
                m_state = Idle;
                DragTracker::instance().start(m_control, pos, true);
            }
            // Short moves with the button down are no selection gesture over a
            // draggable item; the surface does not see them.
            return true;
        }
        case QEvent::MouseButtonRelease:
            m_state = Idle;
            return false;
        default:
            return false;
        }
    }

private:
    enum State { Idle, Pressed, Armed };
    TControl* m_control;
    std::function<bool(const QPoint&)> m_draggableAt;
    State m_state = Idle;
    QPoint m_pressPos;
};

void startDragsFrom(TControl* control, QWidget* surface, std::function<bool(const QPoint& clientPos)> draggableAt)
{
    surface->installEventFilter(new AutoDragStarter(control, surface, std::move(draggableAt)));
}

} // namespace vcl
