// How long the window takes to show a large share folder: from setting the upper
// view's Root to the first paint of the view with the folder's items in it,
// through the real window. Prints each round's milliseconds and the items shown;
// bench/list_folder.sh runs it beside smbclient.
//
//   list_folder <folder UNC> <rounds>

#include "app/uCodeMain.h"
#include "platform/smb/NetworkProvider.h"
#include "platform/vcl/Forms.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <cstdio>
#include <cstdlib>

namespace {
// Notes when the view's items are painted.
class PaintWatch final : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: list_folder <folder UNC> <rounds>\n");
        return 2;
    }
    const AnsiString folder = argv[1];
    const int rounds = std::max(1, std::atoi(argv[2]));
    // The share itself first, so that each round reads the folder over a
    // connection that is already made, as after the click on the share.
    const AnsiString share = folder.substr(0, folder.rfind('\\'));
    return vcl::runMainBlock("list_folder", [&] {
        Application->Initialize();
        // The window as the program makes it, with no network to list at start-up.
        smb::installNetworkProviders({});
        Application->CreateForm(Form1);
        Form1->SetClientSize(694, 486);
        Form1->widget()->show();
        QApplication::processEvents();
        TShellListView* view = Form1->ShellListView1;
        PaintWatch watch;
        view->activeView()->viewport()->installEventFilter(&watch);
        for (int i = 0; i < rounds; ++i) {
            view->SetRoot(share);
            QApplication::processEvents();
            QElapsedTimer timer;
            timer.start();
            watch.painted = false;
            view->SetRoot(folder);
            while (!watch.painted && timer.elapsed() < 10000)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            std::printf("%.1f %d\n", double(timer.nsecsElapsed()) / 1e6, view->ItemCount());
        }
        delete Form1;
        Form1 = nullptr;
    });
}
