#include "platform/win32/ShellDrop.h"

#include "platform/vcl/Controls.h"
#include "platform/win32/Location.h"
#include "platform/win32/Messages.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <cstring>
#include <set>

struct HDROP__ {
    std::vector<std::string> paths;
    POINT point;
    bool inClientArea = true;
};

namespace {
// Handles that makeDrop gave out and DragFinish has not yet taken back. The query functions look a
// handle up here before they read through it.
std::set<HDROP>& liveDrops()
{
    static std::set<HDROP> drops;
    return drops;
}

std::set<HWND>& acceptingWindows()
{
    static std::set<HWND> windows;
    return windows;
}

// Turns the toolkit's external drops of local files on a registered window into
// WM_DROPFILES messages.
class DropReceiver final : public QObject {
public:
    DropReceiver(QWidget* target, HWND handle) : QObject(target), m_target(target), m_handle(handle) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!acceptingWindows().count(m_handle))
            return false;
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (drag->source() || !hasLocalFiles(drag->mimeData()))
                return false; // drags inside the program are the controls' own matter
            // Some sources answer for their data only while the drag moves; keep
            // what they offered for the drop.
            if (event->type() == QEvent::DragEnter || m_offered.isEmpty())
                m_offered = drag->mimeData()->urls();
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (drop->source())
                return false;
            // What the source offered while the drag moved is this drop's list;
            // asking again at the drop can stall until the toolkit gives up.
            QList<QUrl> urls = m_offered;
            m_offered.clear();
            if (urls.isEmpty() && drop->mimeData())
                urls = drop->mimeData()->urls();
            if (!hasLocalFiles(urls))
                return false;
            std::vector<std::string> paths;
            for (const QUrl& url : urls)
                if (url.isLocalFile()) {
                    // The path's own bytes: a name may hold a "\\" or bytes that
                    // are no UTF-8, and its text must still name that one file.
                    const QByteArray bytes =
                        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
                    paths.push_back(win32::Location::fromPosix(std::string_view(bytes.constData(),
                                                                                std::size_t(bytes.size())))
                                        .text());
                }
            QPoint p = drop->position().toPoint();
            TControl* control = TControl::fromWidget(m_target);
            if (control && control->widget() != m_target)
                p = m_target->mapTo(control->widget(), p);
            HDROP handle = win32::makeDrop(paths, {p.x(), p.y()});
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            PostMessage(m_handle, WM_DROPFILES, reinterpret_cast<WPARAM>(handle), 0);
            return true;
        }
        default:
            return false;
        }
    }

private:
    static bool hasLocalFiles(const QMimeData* data) { return data && data->hasUrls() && hasLocalFiles(data->urls()); }
    static bool hasLocalFiles(const QList<QUrl>& urls)
    {
        for (const QUrl& url : urls)
            if (url.isLocalFile())
                return true;
        return false;
    }

    QWidget* m_target;
    QList<QUrl> m_offered;
    HWND m_handle;
};
} // namespace

void DragAcceptFiles(HWND hWnd, BOOL accept)
{
    TWinControl* control = TWinControl::FindControl(hWnd);
    if (!control || !control->widget())
        return;
    if (!accept) {
        acceptingWindows().erase(hWnd);
        return;
    }
    // insert reports true only for a window not yet in the set, so repeating the call on a
    // registered window adds no further receivers.
    if (acceptingWindows().insert(hWnd).second) {
        // Scroll areas take drops on their viewports; a control may hold several
        // (one per view style), so every one of them gets a receiver.
        QList<QWidget*> targets = control->widget()->findChildren<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
        targets.push_front(control->widget());
        for (QWidget* target : targets) {
            target->setAcceptDrops(true);
            // The target is the receiver's parent and deletes it.
            target->installEventFilter(new DropReceiver(target, hWnd));
        }
    }
}

// Index 0xFFFFFFFF asks for the number of files, a null buffer for the length of one path without
// its terminating zero, so a buffer needs one byte more than that.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT size)
{
    if (!drop || !liveDrops().count(drop))
        return 0;
    if (index == 0xFFFFFFFFu)
        return UINT(drop->paths.size());
    if (index >= drop->paths.size())
        return 0;
    const std::string& path = drop->paths[index];
    if (!file)
        return UINT(path.size());
    if (size == 0)
        return 0;
    // A longer path is cut to leave room for the zero: \home\x with a size of 5 gives \hom and
    // returns 4.
    const size_t n = std::min<size_t>(path.size(), size - 1);
    std::memcpy(file, path.data(), n);
    file[n] = '\0';
    return UINT(n);
}

BOOL DragQueryPoint(HDROP drop, POINT* point)
{
    if (!drop || !point || !liveDrops().count(drop))
        return FALSE;
    *point = drop->point;
    // The point is filled in either way; the result tells only whether it lies in the client area.
    return drop->inClientArea ? TRUE : FALSE;
}

void DragFinish(HDROP drop)
{
    // Only a handle still in the set is deleted; any other is ignored.
    if (drop && liveDrops().erase(drop))
        delete drop;
}

namespace win32 {
bool acceptsDroppedFiles(HWND hWnd) { return acceptingWindows().count(hWnd) != 0; }

// The caller gets a handle that stays live until DragFinish.
HDROP makeDrop(const std::vector<std::string>& paths, POINT point, bool inClientArea)
{
    auto* drop = new HDROP__{paths, point, inClientArea};
    liveDrops().insert(drop);
    return drop;
}

int liveDropCount() { return int(liveDrops().size()); }
} // namespace win32
