// How long the window waits on a computer that stops answering: CHARLIE's cable
// is pulled (lanctl link) after the window has seen it, then a click on the
// computer, a click on one of its shares, and a re-read (F5) of its open share.
// Prints the seconds each took. Run by bench/unreachable_waits.sh in the test LAN.

#include "app/uCodeMain.h"
#include "platform/smb/NetworkProvider.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

#include <QElapsedTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

void link(const char* state)
{
    const std::string command = "'" + env("LANXFER_LAN_CTL") + "' link charlie " + state;
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "%s failed\n", command.c_str());
}

TTreeNode* nodeNamed(TTreeView* tree, const AnsiString& text)
{
    for (int i = 0; i < tree->Items->Count(); ++i)
        if (tree->Items->Item(i)->Text() == text)
            return tree->Items->Item(i);
    return nullptr;
}

void select(TTreeView* tree, const char* text)
{
    if (TTreeNode* node = nodeNamed(tree, text))
        tree->SetSelected(node);
    else
        std::fprintf(stderr, "no node %s\n", text);
}

void openReports()
{
    select(Form1->TreeView3, "CHARLIE\\reports");
    CallHandler([] { Form1->TreeView3Click(Form1->TreeView3); });
}

// A user looks at the window a while before the next click.
void aWhile() { std::this_thread::sleep_for(std::chrono::milliseconds(5500)); }

template <typename Action> void timed(const char* what, Action action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    std::printf("%-44s %.2f s\n", what, double(timer.elapsed()) / 1000.0);
    std::fflush(stdout);
}

} // namespace

int main()
{
    return vcl::runMainBlock("unreachable_waits", [] {
        Application->Initialize();
        // A box the program shows is noted and answered at once.
        vcl::setMessageBoxPresenter([](const AnsiString& text, const AnsiString&, UINT) {
            std::printf("  box: %s\n", text.c_str());
            return IDOK;
        });
        Application->CreateForm(Form1);
        select(Form1->TreeView1, "OFFICE");

        // The computer, seen once and then gone.
        select(Form1->TreeView2, "CHARLIE");
        select(Form1->TreeView1, "HOMELAB");
        select(Form1->TreeView1, "OFFICE");
        link("down");
        aWhile();
        timed("click on the computer (empty share tree)", [] { select(Form1->TreeView2, "CHARLIE"); });
        link("up");

        // One of its shares.
        select(Form1->TreeView1, "HOMELAB");
        select(Form1->TreeView1, "OFFICE");
        select(Form1->TreeView2, "CHARLIE");
        link("down");
        timed("click on its share (error box)", [] { openReports(); });
        link("up");

        // Its share, open in the view.
        select(Form1->TreeView1, "HOMELAB");
        select(Form1->TreeView1, "OFFICE");
        select(Form1->TreeView2, "CHARLIE");
        openReports();
        link("down");
        aWhile();
        timed("F5 in its open share (empty folder)", [] { Form1->ShellListView1->Refresh(); });
        link("up");
        delete Form1;
        Form1 = nullptr;
    });
}
