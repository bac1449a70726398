// The copies a user makes, timed from inside a GUI process as lanxfer runs them;
// bench/copy_bench.sh runs it against the test LAN beside smbclient and cp.
//
//   copy_bench copy <source> <target folder>   the shell's copy (a drop between the
//                                              views), source and target in Win32 text
//   copy_bench drop <target folder> <file>…     files dropped from the file manager onto
//                                              the lower view showing <target folder>:
//                                              the real handler, CopyFileA and the
//                                              view's re-read after every file (one
//                                              read, when nothing looks in between)
//
// Prints the seconds the copy took: from the call to its return, the start of the
// copy helpers and their logons included, the program's own start-up not.

#include "app/uCodeMain.h"
#include "platform/smb/NetworkProvider.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/LastError.h"
#include "platform/win32/ShellApi.h"
#include "platform/win32/ShellDrop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int shellCopy(const char* source, const char* target)
{
    std::string from = std::string(source) + '\0', to = std::string(target) + '\0';
    SHFILEOPSTRUCTA op{};
    op.wFunc = FO_COPY;
    op.pFrom = from.c_str();
    op.pTo = to.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_RENAMEONCOLLISION | FOF_NOERRORUI;
    const auto start = std::chrono::steady_clock::now();
    const int result = SHFileOperationA(&op);
    const double seconds = since(start);
    if (result) {
        std::fprintf(stderr, "copy failed: %d (%s)\n", result, win32::systemMessageText(GetLastError()).c_str());
        return 1;
    }
    std::printf("%.3f\n", seconds);
    return 0;
}

int dropFiles(const char* target, const std::vector<std::string>& files)
{
    // The window as the program makes it, with no network to list at start-up:
    // only the copies are timed.
    smb::installNetworkProviders({});
    Application->CreateForm(Form1);
    Form1->SetClientSize(694, 486);
    Form1->widget()->show();
    Form1->ShellListView1->SetRoot(target);
    // A point right of the last column in report view is on no item.
    Form1->ShellListView1->SetViewStyle(vsReport);
    POINT point{Form1->ShellListView1->Width() - 8, Form1->ShellListView1->Height() - 8};
    MSG msg{};
    msg.hwnd = Form1->ShellListView1->Handle();
    msg.message = WM_DROPFILES;
    msg.wParam = reinterpret_cast<WPARAM>(win32::makeDrop(files, point));
    bool handled = false;
    const auto start = std::chrono::steady_clock::now();
    Form1->HandleShellFileDrop(msg, handled);
    // The view's re-read, which comes before the window paints again.
    const int shown = Form1->ShellListView1->ItemCount();
    const double seconds = since(start);
    if (shown < int(files.size())) {
        std::fprintf(stderr, "the view shows %d items after %zu files were dropped\n", shown, files.size());
        return 1;
    }
    if (!handled) {
        std::fprintf(stderr, "the drop was not handled\n");
        return 1;
    }
    std::printf("%.3f\n", seconds);
    delete Form1;
    Form1 = nullptr;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "copy" && argc == 4) || (mode == "drop" && argc >= 4))) {
        std::fprintf(stderr, "usage: copy_bench copy <source> <target folder>\n"
                             "       copy_bench drop <target folder> <file>...\n");
        return 2;
    }
    // Started as the program starts: the toolkit, the application object, COM.
    int rc = 0;
    const int fatal = vcl::runMainBlock("copy_bench", [&] {
        Application->Initialize();
        if (mode == "copy")
            rc = shellCopy(argv[2], argv[3]);
        else
        {
            // The file manager hands over paths as the platform gives them out.
            std::vector<std::string> files(argv + 3, argv + argc);
            for (std::string& f : files)
                std::replace(f.begin(), f.end(), '/', '\\');
            rc = dropFiles(argv[2], files);
        }
    });
    return fatal ? fatal : rc;
}
