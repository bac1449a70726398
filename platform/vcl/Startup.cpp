// The program's start-up and shut-down: the toolkit, the application and screen
// objects, OLE for the GUI thread and the SMB credential prompt, wired together
// around the program's main block.

#include "platform/smb/SmbCredentials.h"
#include "platform/vcl/CredentialDialog.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/MessageQueue.h"
#include "platform/win32/Ole.h"

#include <QApplication>
#include <cstdint>
#include <cstdio>

#include <sys/prctl.h>
#include <sys/resource.h>

namespace vcl {

int runMainBlock(const char* programFile, const std::function<void()>& mainBlock)
{
    // No core file: it would hold whatever the process holds, a password among it.
    ::prctl(PR_SET_DUMPABLE, 0);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);

    static int argc = 1;
    static char name[] = "lanxfer";
    static char* argv[] = {name, nullptr};
    ToolkitApplication toolkit(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);

    Screen = new TScreen();
    Application = new TApplication();
    OleInitialize(nullptr);
    smb::setCredentialPrompt(askForCredentials);

    int exitCode = 0;
    auto fatal = [&](const char* className, const AnsiString& message) {
        AnsiString text = AnsiString("Exception ") + className + " in module " + programFile + " at " +
                          QString::asprintf("%016llX", static_cast<unsigned long long>(
                                                           reinterpret_cast<std::uintptr_t>(&mainBlock)))
                              .toStdString() +
                          ".\n" + message;
        if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
            text += '.';
        std::fprintf(stderr, "%s\n", vcl::ansiToUtf8(text).c_str());
        showMessageBox(text, "Application Error", MB_OK | MB_ICONERROR);
        exitCode = 1;
    };
    try {
        mainBlock();
    } catch (Exception& e) {
        fatal(e.ClassName(), e.Message());
    } catch (std::exception& e) {
        fatal("Exception", e.what());
    }

    delete Application;
    Application = nullptr;
    smb::setCredentialPrompt({});
    OleUninitialize();
    CoUninitialize();
    delete Screen;
    Screen = nullptr;
    return exitCode;
}

} // namespace vcl
