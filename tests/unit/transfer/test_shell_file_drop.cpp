// Files dropped from the desktop's file manager onto the lower folder view.

#include "platform/win32/ShellDrop.h"
#include "tests/unit/transfer/TransferFixture.h"

#include <QMimeData>
#include <QTest>
#include <QTreeView>
#include <QUrl>

namespace {

// Hands HandleShellFileDrop hand-built messages and checks the lower view's folder on disk
// afterwards. The helper drop builds a drop handle from Win32 path texts and a point, then reports
// the outcome in three ways: the returned handled flag, aborted for an EAbort, and lastDrop for
// the handle itself. liveDropCount shows who released that handle; when the message is passed
// over, the test has to call DragFinish.
class ShellFileDrop : public TransferFixture {
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        createFiles(share, {{"sub/", ""}, {"file.txt", "f"}, {"taken.txt", "keep me"}});
        showIn(Form1->ShellListView1, share);
        Form1->ShellListView1->SetViewStyle(vsReport);
    }
    // Hands the pre-filter one dropped-files message; returns the handled flag.
    bool drop(const std::vector<QString>& files, QPoint at, HWND window = nullptr, UINT message = WM_DROPFILES)
    {
        std::vector<std::string> paths;
        for (const QString& f : files)
            paths.push_back(win(f));
        MSG msg;
        msg.hwnd = window ? window : Form1->ShellListView1->Handle();
        msg.message = message;
        // Kept in a member because a message that is passed over leaves the handle with the test.
        // The next drop overwrites it, so it must be finished before then.
        lastDrop = win32::makeDrop(paths, {at.x(), at.y()});
        msg.wParam = reinterpret_cast<WPARAM>(lastDrop);
        bool handled = false;
        aborted = false;
        try {
            Form1->HandleShellFileDrop(msg, handled);
        } catch (const EAbort&) {
            // Only EAbort is absorbed; any other exception fails the test. handled keeps whatever
            // value it had when the exception left the handler.
            aborted = true;
        }
        return handled;
    }
    bool aborted = false;
    HDROP lastDrop = nullptr;
};

TEST_F(ShellFileDrop, FilesGoIntoTheViewsFolderOrTheFolderUnderThePointNeverOverExistingOnes)
{
    createFiles(here, {{"a.txt", "a"}, {"b.txt", "b"}, {"taken.txt", "new"}, {"dir/x.txt", "x"}});
    EXPECT_TRUE(drop({here.filePath(QStringLiteral("a.txt")), here.filePath(QStringLiteral("taken.txt")),
                      here.filePath(QStringLiteral("dir")), here.filePath(QStringLiteral("b.txt"))},
                     emptyPoint(Form1->ShellListView1)));
    EXPECT_EQ(contentOf(share.filePath(QStringLiteral("a.txt"))), "a");
    // b.txt comes after both the name that is taken and the folder, so its arrival shows that
    // skipping those two does not end the drop.
    EXPECT_EQ(contentOf(share.filePath(QStringLiteral("b.txt"))), "b");
    EXPECT_EQ(contentOf(share.filePath(QStringLiteral("taken.txt"))), "keep me");
    EXPECT_FALSE(QFileInfo::exists(share.filePath(QStringLiteral("dir"))));
    EXPECT_GE(indexOf(Form1->ShellListView1, "a.txt"), 0);

    EXPECT_TRUE(drop({here.filePath(QStringLiteral("a.txt"))}, pointOn(Form1->ShellListView1, "sub")));
    EXPECT_EQ(contentOf(share.filePath(QStringLiteral("sub/a.txt"))), "a");
    EXPECT_EQ(win32::liveDropCount(), 0);
    EXPECT_TRUE(takeRecordedBoxes().empty());
}

TEST_F(ShellFileDrop, ADropOnAFileItemCopiesNothingAndStaysUnhandled)
{
    createFiles(here, {{"a.txt", "a"}});
    EXPECT_FALSE(drop({here.filePath(QStringLiteral("a.txt"))}, pointOn(Form1->ShellListView1, "file.txt")));
    // The refusal comes as an EAbort and handled stays false, yet the drop handle is released,
    // unlike a drop meant for another window.
    EXPECT_TRUE(aborted);
    EXPECT_FALSE(QFileInfo::exists(share.filePath(QStringLiteral("a.txt"))));
    EXPECT_EQ(win32::liveDropCount(), 0);
    EXPECT_TRUE(takeRecordedBoxes().empty());
}

TEST_F(ShellFileDrop, LongPathsAndNamesWithABackslashByteArriveWhole)
{
    const QString deep = QStringLiteral("a-rather-long-folder-name-for-testing/another-long-folder-name-here/");
    const QString name = QString::fromUtf8("乗俓嘰.txt");
    createFiles(here, {{(deep + name).toUtf8().constData(), "deep"}});
    const QString source = here.filePath(deep + name);
    ASSERT_GT(win(source).size(), 79u);
    // Guards the test's own premise: in the ANSI encoding one of these characters has a second
    // byte equal to the backslash. Cutting the path at the last such byte would split the
    // character and lose part of the name.
    ASSERT_NE(vcl::fromQString(name).find('\\'), std::string::npos);
    EXPECT_TRUE(drop({source}, emptyPoint(Form1->ShellListView1)));
    EXPECT_EQ(contentOf(share.filePath(name)), "deep");
}

// A drop as the file manager makes it: a URL list on the view, which the platform
// turns into the dropped-files message the window handles.
void dropUrls(TShellListView* view, const QList<QUrl>& urls, QPoint at)
{
    QWidget* target = nullptr;
    for (QWidget* w : view->widget()->findChildren<QWidget*>(QStringLiteral("qt_scrollarea_viewport")))
        if (w->isVisible())
            target = w;
    ASSERT_TRUE(target);
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    ASSERT_TRUE(drop.isAccepted());
    for (int i = 0; i < 50 && win32::liveDropCount() > 0; ++i)
        QTest::qWait(20);
    EXPECT_EQ(win32::liveDropCount(), 0);
}

TEST_F(ShellFileDrop, DroppedNamesWithABackslashOrAColonArriveAsThemselves)
{
    // "a\b.txt" beside the folder "a" with "b.txt" in it; a name whose
    // backslashes and dots, read as a path, would lead to another file.
    createFiles(here, {{"a\\b.txt", "backslash"}, {"a/b.txt", "slash"}, {"meeting 10:30.txt", "meeting"},
                       {"victim.txt", "outside"}, {"inner/x\\..\\..\\victim.txt", "inner"}});
    dropUrls(Form1->ShellListView1,
             {QUrl::fromLocalFile(here.filePath(QStringLiteral("a\\b.txt"))),
              QUrl::fromLocalFile(here.filePath(QStringLiteral("meeting 10:30.txt"))),
              QUrl::fromLocalFile(here.filePath(QStringLiteral("inner/x\\..\\..\\victim.txt")))},
             emptyPoint(Form1->ShellListView1));
    EXPECT_EQ(contentOf(share.filePath(QStringLiteral("a\\b.txt"))), "backslash");
    EXPECT_EQ(contentOf(share.filePath(QStringLiteral("meeting 10:30.txt"))), "meeting");
    EXPECT_EQ(contentOf(share.filePath(QStringLiteral("x\\..\\..\\victim.txt"))), "inner");
    for (const char* wrong : {"b.txt", "30.txt", "victim.txt"})
        EXPECT_FALSE(QFileInfo::exists(share.filePath(QString::fromUtf8(wrong)))) << wrong;
}

TEST_F(ShellFileDrop, OtherWindowsAndOtherMessagesPassUnhandled)
{
    createFiles(here, {{"a.txt", "a"}});
    EXPECT_FALSE(drop({here.filePath(QStringLiteral("a.txt"))}, emptyPoint(Form1->ShellListView1),
                      Form1->ShellListView2->Handle()));
    EXPECT_FALSE(QFileInfo::exists(share.filePath(QStringLiteral("a.txt"))));
    EXPECT_EQ(win32::liveDropCount(), 1) << "a drop for another window is not ours to release";
    DragFinish(lastDrop);
    // The right window this time but the wrong message, so both conditions are tested separately.
    EXPECT_FALSE(drop({}, {0, 0}, nullptr, WM_USER));
    DragFinish(lastDrop);
}

TEST_F(ShellFileDrop, AnEmptyDropIsReleasedAndHandled)
{
    EXPECT_TRUE(drop({}, emptyPoint(Form1->ShellListView1)));
    EXPECT_EQ(win32::liveDropCount(), 0);
}


// Each file is a step of its own: the drop point is looked at again before the
// next one, among the rows as shown (what the user let go over), and the view is
// read again after it, before anyone sees the rows. The point is the empty row
// below the view's three items.
TEST_F(ShellFileDrop, EachFileGoesWhereThePointWasAndTheViewIsReadAfterwards)
{
    TShellListView* view = Form1->ShellListView1;
    // The rows as the window paints them, taken without asking the view.
    const QAbstractItemModel* painted = view->reportView()->model();
    createFiles(here, {{"b.txt", "b"}, {"c.txt", "c"}, {"d.txt", "d"}});
    const QPoint first = pointOn(view, "sub");
    const int row = pointOn(view, "file.txt").y() - first.y();
    const QPoint fourthRow(first.x(), first.y() + 3 * row);
    ASSERT_GT(row, 0);
    ASSERT_EQ(view->GetItemAt(fourthRow.x(), fourthRow.y()), -1);

    // Folders made meanwhile would fill the fourth row once read: the files still
    // go where the user dropped them, into the folder shown.
    createFiles(share, {{"a1/", ""}, {"a2/", ""}, {"a3/", ""}});
    EXPECT_TRUE(drop({here.filePath(QStringLiteral("b.txt")), here.filePath(QStringLiteral("c.txt"))}, fourthRow));
    EXPECT_EQ(contentOf(share.filePath(QStringLiteral("b.txt"))), "b");
    EXPECT_EQ(contentOf(share.filePath(QStringLiteral("c.txt"))), "c");
    // The view has been read again: before the window paints, the model shows them.
    QCoreApplication::processEvents();
    QStringList shown;
    for (int r = 0; r < painted->rowCount(); ++r)
        shown << painted->index(r, 0).data().toString();
    EXPECT_EQ(shown.join(u' ').toStdString(), "a1 a2 a3 sub b.txt c.txt file.txt taken.txt");

    // A drop onto an item goes into that item, wherever a re-read not yet done puts
    // it: here a new folder takes the row "sub" was shown in.
    const QPoint onSub = pointOn(view, "sub");
    createFiles(share, {{"a4/", ""}});
    view->Refresh();
    EXPECT_TRUE(drop({here.filePath(QStringLiteral("d.txt"))}, onSub));
    EXPECT_EQ(contentOf(share.filePath(QStringLiteral("sub/d.txt"))), "d");
    EXPECT_GE(indexOf(view, "a4"), 0) << "a caller reads the folder afresh";
    EXPECT_TRUE(takeRecordedBoxes().empty());
}

} // namespace
