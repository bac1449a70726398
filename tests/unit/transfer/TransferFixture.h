#pragma once
// The real window over a scripted network, with both folder views on temporary
// folders of their own.

#include "app/uCodeMain.h"
#include "tests/support/ScriptedNetwork.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class TransferFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        smb::installNetworkProviders({std::make_shared<smb::ScriptedNetwork>()});
        Application->CreateForm(Form1);
        Form1->SetClientSize(694, 486);
        Form1->widget()->show();
        takeRecordedBoxes();
        ASSERT_TRUE(here.isValid() && share.isValid());
    }
    void TearDown() override
    {
        delete Form1;
        Form1 = nullptr;
        smb::installNetworkProviders({});
    }

    // Files (name → content) and folders (name ending in '/') under `dir`.
    static void createFiles(const TempTree& dir, const std::vector<std::pair<std::string, std::string>>& files)
    {
        dir.create(files);
    }
    static QByteArray contentOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The Win32 text of a local path.
    static AnsiString win(const QString& posix) { return TempTree::win(posix); }
    static void showIn(TShellListView* view, const TempTree& dir) { view->SetRoot(win(dir.path())); }
    // The index of the item named `name`, and a point on it.
    static int indexOf(TShellListView* view, const char* name)
    {
        for (int i = 0; i < view->FolderCount(); ++i)
            if (view->Folders(i)->DisplayName() == vcl::ansiFromUtf8(name))
                return i;
        return -1;
    }
    static QPoint pointOn(TShellListView* view, const char* name)
    {
        const int index = indexOf(view, name);
        for (int y = 0; y < view->Height(); y += 2)
            for (int x = 0; x < view->Width(); x += 4)
                if (view->GetItemAt(x, y) == index)
                    return {x, y};
        ADD_FAILURE() << "no point on " << name;
        return {};
    }
    static QPoint emptyPoint(TShellListView* view) { return {view->Width() - 8, view->Height() - 8}; }

    TempTree here;  // stands for this machine's folder (upper view)
    TempTree share; // stands for the opened share (lower view)
};
