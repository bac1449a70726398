// Two folder views on one window, for driving a real mouse drag between them on
// an X display. Usage: e2e_dragviews UPPER_FOLDER LOWER_FOLDER
// Prints "press X Y" (screen position of the upper view's first item, selected
// with the second) and "target X Y" (the lower view's first item) once the window
// shows, then "drop source=NAME item=NAME selected=N" for each drop on the lower
// view; exits after the second.

#include "platform/shell/ShellListView.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/MessageQueue.h"

#include <QAbstractItemView>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {
std::unique_ptr<TShellListView> makeView(QWidget* host, const char* name, const char* root, const QRect& bounds)
{
    auto view = std::make_unique<TShellListView>(nullptr);
    view->SetName(name);
    view->SetRoot(root);
    view->SetViewStyle(vsReport);
    view->SetMultiSelect(true);
    view->SetDragMode(dmAutomatic);
    view->widget()->setParent(host);
    view->widget()->setGeometry(bounds);
    return view;
}

QPoint itemOnScreen(TShellListView& view, int index)
{
    QAbstractItemView* items = view.activeView();
    return items->viewport()->mapToGlobal(items->visualRect(items->model()->index(index, 0)).center());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s UPPER_FOLDER LOWER_FOLDER\n", argv[0]);
        return 2;
    }
    ToolkitApplication toolkit(argc, argv);
    Screen = new TScreen();
    Application = new TApplication();

    QWidget host;
    host.setWindowTitle(QStringLiteral("drag views"));
    host.setGeometry(40, 40, 420, 440);
    auto upper = makeView(&host, "upper", argv[1], QRect(0, 0, 420, 200));
    upper->SetDragCursor(crMultiDrag);
    auto lower = makeView(&host, "lower", argv[2], QRect(0, 220, 420, 200));
    upper->Items()->Item(0)->SetSelected(true);
    upper->Items()->Item(1)->SetSelected(true);

    lower->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool&) {};
    int drops = 0;
    lower->OnDragDrop = [&](TObject*, TObject* Source, int X, int Y) {
        auto* source = dynamic_cast<TComponent*>(Source);
        TShellFolder* at = lower->Folders(lower->GetItemAt(X, Y));
        std::printf("drop source=%s item=%s selected=%d\n", source ? source->Name().c_str() : "?",
                    at ? at->DisplayName().c_str() : "none", upper->SelCount());
        std::fflush(stdout);
        if (++drops == 2)
            QTimer::singleShot(0, &toolkit, &QCoreApplication::quit);
    };

    host.show();
    QTimer::singleShot(300, &host, [&] {
        const QPoint press = itemOnScreen(*upper, 0);
        const QPoint target = itemOnScreen(*lower, 0);
        std::printf("press %d %d\ntarget %d %d\n", press.x(), press.y(), target.x(), target.y());
        std::fflush(stdout);
    });
    const int code = toolkit.exec();
    upper.reset();
    lower.reset();
    delete Application;
    delete Screen;
    return code;
}
