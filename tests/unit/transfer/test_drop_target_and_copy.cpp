// The drop-target rule, the shell copy, and copying between the folder views.

#include "platform/win32/LastError.h"
#include "platform/win32/Messages.h"
#include "platform/win32/ShellDrop.h"
#include "tests/unit/transfer/TransferFixture.h"

namespace {

// Checks three layers of the real main window against temporary folders: DropTargetFolder turns a
// point in the lower view into a target path, ShellCopy puts one source path into a folder, and
// the DragDrop handlers carry a selection from one view to the other. Points are found by
// hit-testing the view, so files must be created and the view pointed at them before a point is
// asked for. Results are read back from disk, and message boxes are drained through
// takeRecordedBoxes.
class DropTarget : public TransferFixture {};

TEST_F(DropTarget, NoItemGivesTheViewsFolderAFolderItemItsPathAFileItemNothing)
{
    createFiles(share, {{"sub/", ""}, {"a.txt", "a"}});
    showIn(Form1->ShellListView1, share);
    // Set before any point is taken, because a change of style would move the items the points
    // refer to.
    Form1->ShellListView1->SetViewStyle(vsReport);

    AnsiString target;
    // emptyPoint is simply 8 pixels inside the lower right corner and does not test for an item,
    // so the folder has to stay small enough to leave that corner free.
    const QPoint none = emptyPoint(Form1->ShellListView1);
    Form1->DropTargetFolder({none.x(), none.y()}, target);
    EXPECT_EQ(target, win(share.path()));

    const QPoint sub = pointOn(Form1->ShellListView1, "sub");
    Form1->DropTargetFolder({sub.x(), sub.y()}, target);
    EXPECT_EQ(target, win(share.filePath(QStringLiteral("sub"))));

    const QPoint file = pointOn(Form1->ShellListView1, "a.txt");
    Form1->DropTargetFolder({file.x(), file.y()}, target);
    EXPECT_EQ(target, win(share.filePath(QStringLiteral("sub")))) << "a file item leaves the earlier result";
    // A fresh string shows that a file item writes nothing at all. A caller that wants to
    // recognise "no target" must therefore pass in an empty string.
    AnsiString empty;
    Form1->DropTargetFolder({file.x(), file.y()}, empty);
    EXPECT_EQ(empty, "");
}

TEST_F(DropTarget, AVirtualRootGivesItsDisplayName)
{
    AnsiString target;
    // No showIn here: the view still has the root it got when the form was created, which has a
    // display name to give instead of a path.
    const QPoint none = emptyPoint(Form1->ShellListView1);
    Form1->DropTargetFolder({none.x(), none.y()}, target);
    EXPECT_EQ(target, "Internet");
}

class ShellCopy : public TransferFixture {};

TEST_F(ShellCopy, CopiesAFileOrAFolderTreeAndRenamesOnCollision)
{
    createFiles(here, {{"a.txt", "alpha"}, {"tree/x/y.txt", "deep"}});
    createFiles(share, {{"a.txt", "existing"}});
    const HeapCounters before = heapCounters();
    Form1->ShellCopy(Form1->Handle(), win(here.filePath(QStringLiteral("a.txt"))), win(share.path()));
    Form1->ShellCopy(Form1->Handle(), win(here.filePath(QStringLiteral("tree"))), win(share.path()));
    const HeapCounters after = heapCounters();
    // Differences are compared, not totals, since the form already holds memory of its own. Equal
    // deltas mean that whatever the two copies took was given back.
    EXPECT_EQ(after.taken - before.taken, after.released - before.released);
    EXPECT_EQ(contentOf(share.filePath(QStringLiteral("a.txt"))), "existing");
    // The existing a.txt plus the renamed copy make two; the copy's new name is left open. The
    // tree folder is not counted because of QDir::Files.
    EXPECT_EQ(QDir(share.path()).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(contentOf(share.filePath(QStringLiteral("tree/x/y.txt"))), "deep");
    EXPECT_TRUE(takeRecordedBoxes().size() <= 0);
}

TEST_F(ShellCopy, AFailedCopyRaisesTheOperatingSystemErrorAndReleasesItsLists)
{
    const HeapCounters before = heapCounters();
    try {
        Form1->ShellCopy(Form1->Handle(), win(here.filePath(QStringLiteral("missing.txt"))), win(share.path()));
        FAIL() << "copied a missing file";
    } catch (const EOSError& e) {
        EXPECT_NE(e.ErrorCode, 0u);
        // rfind with position 0 is a starts-with test. For an ErrorCode of 2 the message would
        // have to begin with "System Error.  Code: 2." and a line break.
        EXPECT_EQ(e.Message().rfind("System Error.  Code: " + std::to_string(e.ErrorCode) + ".\r\n", 0), 0u)
            << e.Message();
    }
    // Read after the catch, so releases made while the exception unwinds are counted as well.
    const HeapCounters after = heapCounters();
    EXPECT_EQ(after.taken - before.taken, after.released - before.released);
    takeRecordedBoxes();
}

class CopyBetweenViews : public TransferFixture {
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        createFiles(here, {{"one.txt", "1"}, {"two.txt", "2"}, {"three.txt", "3"}, {"folder/inner.txt", "i"}});
        createFiles(share, {{"sub/", ""}, {"file.txt", "f"}});
        showIn(Form1->ShellListView2, here);
        showIn(Form1->ShellListView1, share);
        Form1->ShellListView1->SetViewStyle(vsReport);
    }
    // Clears the old selection first, so items from an earlier drop do not travel again. Each name
    // must be in the view, because the index from indexOf goes straight to Item.
    void select(TShellListView* view, std::initializer_list<const char*> names)
    {
        for (int i = 0; i < view->Items()->Count(); ++i)
            view->Items()->Item(i)->SetSelected(false);
        for (const char* name : names)
            view->Items()->Item(indexOf(view, name))->SetSelected(true);
    }
    // CallHandler stands between the handler and the test: an error raised by a copy ends up as a
    // recorded box, not as an exception here.
    void dropOnLower(TObject* source, QPoint at)
    {
        CallHandler([&] { Form1->ShellListView1DragDrop(Form1->ShellListView1, source, at.x(), at.y()); });
    }
};

TEST_F(CopyBetweenViews, SelectedItemsGoIntoTheFolderUnderThePointOrTheViewsFolder)
{
    select(Form1->ShellListView2, {"one.txt", "folder"});
    dropOnLower(Form1->ShellListView2, pointOn(Form1->ShellListView1, "sub"));
    EXPECT_EQ(contentOf(share.filePath(QStringLiteral("sub/one.txt"))), "1");
    EXPECT_EQ(contentOf(share.filePath(QStringLiteral("sub/folder/inner.txt"))), "i");
    EXPECT_FALSE(QFileInfo::exists(share.filePath(QStringLiteral("sub/two.txt"))));

    select(Form1->ShellListView2, {"two.txt"});
    dropOnLower(Form1->ShellListView2, emptyPoint(Form1->ShellListView1));
    EXPECT_EQ(contentOf(share.filePath(QStringLiteral("two.txt"))), "2");
    // The view was read again and still shows the same folder.
    EXPECT_GE(indexOf(Form1->ShellListView1, "two.txt"), 0);
    EXPECT_EQ(Form1->ShellListView1->RootFolder()->PathName(), win(share.path()));
    EXPECT_TRUE(takeRecordedBoxes().empty());
}

TEST_F(CopyBetweenViews, AFileItemAForeignSourceOrNoSelectionCopiesNothing)
{
    select(Form1->ShellListView2, {"one.txt"});
    dropOnLower(Form1->ShellListView2, pointOn(Form1->ShellListView1, "file.txt"));
    select(Form1->ShellListView1, {"file.txt"});
    dropOnLower(Form1->ShellListView1, emptyPoint(Form1->ShellListView1));
    // Still only file.txt. Had the lower view accepted its own item, the rename on collision would
    // have left a second file.
    EXPECT_EQ(QDir(share.path()).entryList(QDir::Files).size(), 1);
    select(Form1->ShellListView2, {});
    dropOnLower(Form1->ShellListView2, emptyPoint(Form1->ShellListView1));
    EXPECT_EQ(QDir(share.path()).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(takeRecordedBoxes().empty());
}

TEST_F(CopyBetweenViews, AFailingItemEndsTheDropAfterTheItemsBeforeIt)
{
    select(Form1->ShellListView2, {"one.txt", "three.txt", "two.txt"});
    // List order is one, three, two; the second (three.txt) vanishes before the drop.
    QFile::remove(here.filePath(QStringLiteral("three.txt")));
    dropOnLower(Form1->ShellListView2, emptyPoint(Form1->ShellListView1));
    EXPECT_TRUE(QFileInfo::exists(share.filePath(QStringLiteral("one.txt"))));
    EXPECT_FALSE(QFileInfo::exists(share.filePath(QStringLiteral("two.txt"))));
    // The failed drop does not read the view again: the copied item is not shown yet.
    EXPECT_LT(indexOf(Form1->ShellListView1, "one.txt"), 0);
    // The cause is the system's last error (the file is gone), not the shell's own
    // result code.
    const auto boxes = takeRecordedBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text.rfind("System Error.  Code: 2.\r\n" + win32::systemMessageText(ERROR_FILE_NOT_FOUND).substr(0, 10), 0),
              0u)
        << boxes.back().text;
}

TEST_F(CopyBetweenViews, TheUpperViewReceivesFromTheLowerOne)
{
    select(Form1->ShellListView1, {"file.txt"});
    CallHandler([&] {
        const QPoint at = emptyPoint(Form1->ShellListView2);
        Form1->ShellListView2DragDrop(Form1->ShellListView2, Form1->ShellListView1, at.x(), at.y());
    });
    EXPECT_EQ(contentOf(here.filePath(QStringLiteral("file.txt"))), "f");
}


// The copy's wait is the shell's own: a dropped-files message queued before the
// drop waits for the main loop. Handled inside the first copy, its re-read of the
// lower view would clear the selection the drop is still copying from.
TEST_F(CopyBetweenViews, AQueuedFileDropWaitsUntilTheDropBetweenTheViewsIsOver)
{
    // A first item big enough that its copy is still running when the wait begins.
    createFiles(share, {{"a-big.bin", ""}});
    {
        QFile big(share.filePath(QStringLiteral("a-big.bin")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(48 << 20));
    }
    TempTree elsewhere;
    createFiles(elsewhere, {{"dropped.txt", "d"}});
    Form1->ShellListView1->Refresh();
    select(Form1->ShellListView1, {"a-big.bin", "file.txt"});

    const QPoint empty = emptyPoint(Form1->ShellListView1);
    PostMessage(Form1->ShellListView1->Handle(), WM_DROPFILES,
                reinterpret_cast<WPARAM>(win32::makeDrop({win(elsewhere.filePath(QStringLiteral("dropped.txt")))},
                                                         {empty.x(), empty.y()})),
                0);
    CallHandler([&] {
        const QPoint at = emptyPoint(Form1->ShellListView2);
        Form1->ShellListView2DragDrop(Form1->ShellListView2, Form1->ShellListView1, at.x(), at.y());
    });
    EXPECT_EQ(QFileInfo(here.filePath(QStringLiteral("a-big.bin"))).size(), 48 << 20);
    EXPECT_EQ(contentOf(here.filePath(QStringLiteral("file.txt"))), "f");
    EXPECT_FALSE(QFileInfo::exists(share.filePath(QStringLiteral("dropped.txt"))));
    // The main loop then handles the dropped file.
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(share.filePath(QStringLiteral("dropped.txt"))); }));
    EXPECT_TRUE(takeRecordedBoxes().empty());
}

} // namespace
