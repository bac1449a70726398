#include "platform/vcl/MessageQueue.h"

#include "platform/vcl/Forms.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <deque>

namespace {

class MessagePump final : public QObject {
public:
    static MessagePump& instance()
    {
        static MessagePump pump;
        return pump;
    }

    void post(const MSG& message)
    {
        // The record goes in before its wake-up event, so the handler finds it there when the
        // event arrives.
        m_queue.push_back(message);
        QCoreApplication::postEvent(this, new QEvent(kEventType));
    }

    size_t pending() const { return m_queue.size(); }

    // The wakeups that came during a modal wait, given back when it ends.
    void resume()
    {
        for (; m_held > 0; --m_held)
            QCoreApplication::postEvent(this, new QEvent(kEventType));
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != kEventType)
            return QObject::event(event);
        if (vcl::ModalWait::active()) {
            ++m_held;
            return true;
        }
        if (m_queue.empty())
            return true;
        MSG message = m_queue.front();
        m_queue.pop_front();
        if (message.message == WM_QUIT) {
            QCoreApplication::exit(int(message.wParam));
            return true;
        }
        if (!Application || Application->processMessage(message))
            return true;
        if (TWinControl* target = TWinControl::FindControl(message.hwnd))
            CallHandler([&] { target->WndProc(message); });
        return true;
    }

private:
    static inline const QEvent::Type kEventType = QEvent::Type(QEvent::registerEventType());
    std::deque<MSG> m_queue;
    size_t m_held = 0;
};

int modalWaits = 0;

// Keeps the low 32 bits of the millisecond clock, so the value wraps about every 49.7 days;
// compare times by unsigned difference.
DWORD tickCount() { return DWORD(QDateTime::currentMSecsSinceEpoch()); }

// Packs x into the low 16 bits and y into the high 16: (10, 20) gives 0x0014000A. A negative
// coordinate keeps its 16-bit pattern, so x = -1 is stored as 0xFFFF and must be read back as
// signed.
LPARAM pointParam(const QPoint& p) { return LPARAM((WORD(p.x()) & 0xFFFF) | ((WORD(p.y()) & 0xFFFF) << 16)); }

} // namespace

BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    MSG message;
    message.hwnd = hWnd;
    message.message = msg;
    message.wParam = wParam;
    message.lParam = lParam;
    message.time = tickCount();
    const QPoint cursor = QCursor::pos();
    message.pt = {cursor.x(), cursor.y()};
    MessagePump::instance().post(message);
    return TRUE;
}

void PostQuitMessage(int exitCode) { PostMessage(nullptr, WM_QUIT, WPARAM(exitCode), 0); }

namespace vcl {

size_t pendingMessageCount() { return MessagePump::instance().pending(); }

ModalWait::ModalWait() { ++modalWaits; }

ModalWait::~ModalWait()
{
    if (--modalWaits == 0)
        MessagePump::instance().resume();
}

bool ModalWait::active() { return modalWaits > 0; }

bool messageFromInputEvent(QObject* receiver, QEvent* event, MSG& message)
{
    if (!receiver->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(receiver);
    UINT number = 0;
    QPoint local;
    QPoint global;
    WPARAM wParam = 0;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool down = event->type() == QEvent::MouseButtonPress;
        const bool dbl = event->type() == QEvent::MouseButtonDblClick;
        if (event->type() == QEvent::MouseMove)
            number = WM_MOUSEMOVE;
        else if (mouse->button() == Qt::RightButton)
            number = dbl ? WM_RBUTTONDBLCLK : down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        else if (mouse->button() == Qt::MiddleButton)
            number = dbl ? WM_MBUTTONDBLCLK : down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        else
            number = dbl ? WM_LBUTTONDBLCLK : down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        local = mouse->position().toPoint();
        global = mouse->globalPosition().toPoint();
        // Qt's buttons() is the state after the event, so a press includes its own button and a
        // release no longer does.
        if (mouse->buttons() & Qt::LeftButton)
            wParam |= 0x0001;
        if (mouse->buttons() & Qt::RightButton)
            wParam |= 0x0002;
        if (mouse->modifiers() & Qt::ShiftModifier)
            wParam |= 0x0004;
        if (mouse->modifiers() & Qt::ControlModifier)
            wParam |= 0x0008;
        break;
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        number = WM_MOUSEWHEEL;
        local = wheel->position().toPoint();
        global = wheel->globalPosition().toPoint();
        // The signed wheel step sits in the high word: 120 gives 0x00780000, and -120 gives
        // 0xFF880000. Going through WORD stops the sign from spreading into higher bits.
        wParam = WPARAM(WORD(short(wheel->angleDelta().y()))) << 16;
        break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool alt = key->modifiers() & Qt::AltModifier;
        number = event->type() == QEvent::KeyPress ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN)
                                                   : (alt ? WM_SYSKEYUP : WM_KEYUP);
        wParam = WPARAM(key->key());
        global = QCursor::pos();
        break;
    }
    default:
        return false;
    }
    TControl* control = TControl::fromWidget(widget);
    if (!control)
        return false;
    // Mouse messages of controls without a window go to the window they sit on.
    TWinControl* window = dynamic_cast<TWinControl*>(control);
    if (!window)
        window = control->Parent();
    if (!window)
        return false;
    if (number != WM_KEYDOWN && number != WM_KEYUP && number != WM_SYSKEYDOWN && number != WM_SYSKEYUP) {
        // The widget under the pointer may differ from the window's own widget, so the point
        // climbs to the top-level window and comes down again. Key messages skip this because they
        // have no local position.
        const QPoint inWindow = widget->mapTo(window->widget()->window(), local);
        local = window->widget()->mapFrom(window->widget()->window(), inWindow);
    }
    message.hwnd = window->Handle();
    message.message = number;
    message.wParam = wParam;
    // Wheel messages carry screen coordinates, the others coordinates relative to the window.
    message.lParam = number == WM_MOUSEWHEEL ? pointParam(global) : pointParam(local);
    message.time = tickCount();
    message.pt = {global.x(), global.y()};
    return true;
}

} // namespace vcl

ToolkitApplication::ToolkitApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ToolkitApplication::notify(QObject* receiver, QEvent* event)
{
    // notify() runs once per event, whichever widgets it then propagates to, so
    // every input event reaches the pre-filter exactly once.
    if (Application && Application->OnMessage && event->spontaneous() && !vcl::ModalWait::active()) {
        MSG message;
        if (vcl::messageFromInputEvent(receiver, event, message) && Application->processMessage(message))
            return true;
    }
    return QApplication::notify(receiver, event);
}
