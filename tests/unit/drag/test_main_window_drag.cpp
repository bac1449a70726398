// The drag between the main window's two folder views as the window's resource
// sets them up: who starts drags, the cursor over every part of the window, and
// the drop's sender and source.

#include "app/uCodeMain.h"
#include "platform/smb/NetworkProvider.h"
#include "tests/support/ScriptedNetwork.h"
#include "platform/vcl/DragTracking.h"
#include "platform/vcl/Forms.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class MainWindowDragTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        smb::installNetworkProviders({std::make_shared<smb::ScriptedNetwork>()});
        Application->CreateForm(Form1);
        ASSERT_NE(Form1, nullptr);
        Form1->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1->widget()));
        QApplication::processEvents();
        // The window's own drag handlers are the copy's business; these record.
        for (TShellListView* view : {Form1->ShellListView1, Form1->ShellListView2}) {
            view->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool&) {};
            view->OnDragDrop = [this](TObject* Sender, TObject* Source, int, int) {
                drops.emplace_back(Sender, Source);
            };
        }
    }
    void TearDown() override
    {
        vcl::DragTracker::instance().cancel();
        delete Form1;
        Form1 = nullptr;
        QApplication::processEvents();
    }

    static QWidget* surface(TShellListView* view) { return view->activeView()->viewport(); }
    static void moveOnto(TControl* control)
    {
        QTest::mouseMove(control->widget(), control->widget()->rect().center());
    }
    static TCursor cursor() { return vcl::DragTracker::instance().cursor(); }

    std::vector<std::pair<TObject*, TObject*>> drops;
};

TEST_F(MainWindowDragTest, EitherViewDragsOntoTheOtherWithItsOwnCursor)
{
    TShellListView* upper = Form1->ShellListView2;
    TShellListView* lower = Form1->ShellListView1;
    EXPECT_EQ(upper->DragMode(), dmAutomatic);
    EXPECT_EQ(lower->DragMode(), dmAutomatic);
    ASSERT_GT(upper->ItemCount(), 0) << "this machine's folders";

    QAbstractItemView* items = upper->activeView();
    const QPoint at = items->visualRect(items->model()->index(0, 0)).center();
    QTest::mousePress(surface(upper), Qt::LeftButton, {}, at);
    QTest::mouseMove(surface(upper), at + QPoint(QApplication::startDragDistance() + 6, 0));
    ASSERT_TRUE(vcl::DragTracker::instance().dragging()) << "the press selected the item, and it is dragged";
    EXPECT_EQ(vcl::DragTracker::instance().source(), upper);

    // Only the two views take the drag; every other part of the window refuses it.
    struct Place {
        const char* name;
        TControl* control;
        TCursor expected;
    };
    for (const Place& place : {Place{"TreeView1", Form1->TreeView1, crNoDrop},
                               Place{"ShellListView1", lower, crMultiDrag},
                               Place{"RzPanel6", Form1->RzPanel6, crNoDrop},
                               Place{"StatusBar1", Form1->StatusBar1, crNoDrop},
                               Place{"ShellListView2", upper, crMultiDrag},
                               Place{"TreeView3", Form1->TreeView3, crNoDrop}}) {
        moveOnto(place.control);
        EXPECT_EQ(cursor(), place.expected) << place.name;
    }
    moveOnto(lower);
    QTest::mouseRelease(lower->widget(), Qt::LeftButton, {}, lower->widget()->rect().center());
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].first, lower);
    EXPECT_EQ(drops[0].second, upper);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The lower view's items travel with the default drag cursor.
    vcl::DragTracker::instance().beginDrag(lower, lower->widget()->mapToGlobal(QPoint(5, 5)));
    moveOnto(upper);
    EXPECT_EQ(cursor(), crDrag);
    vcl::DragTracker::instance().cancel();
}


// A real mouse drag of a share's file onto this machine's view, through the
// window's own drag-over and drop handlers as its resource binds them.
class MainWindowCopyByDragTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(here.isValid() && share.isValid());
        QFile file(share.filePath(QStringLiteral("report.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("from the share");
        file.close();
        smb::installNetworkProviders({std::make_shared<smb::ScriptedNetwork>()});
        Application->CreateForm(Form1);
        Form1->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1->widget()));
        Form1->ShellListView2->SetRoot(winPath(here.path()));
        Form1->ShellListView1->SetRoot(winPath(share.path()));
        QApplication::processEvents();
    }
    void TearDown() override
    {
        vcl::DragTracker::instance().cancel();
        delete Form1;
        Form1 = nullptr;
        smb::installNetworkProviders({});
        QApplication::processEvents();
    }
    static AnsiString winPath(QString path) { return vcl::fromQString(path.replace(QLatin1Char('/'), QLatin1Char('\\'))); }

    QTemporaryDir here, share;
};

TEST_F(MainWindowCopyByDragTest, AShareFileDraggedOntoThisMachinesViewIsCopiedThere)
{
    TShellListView* lower = Form1->ShellListView1;
    TShellListView* upper = Form1->ShellListView2;
    ASSERT_EQ(lower->ItemCount(), 1);
    QAbstractItemView* items = lower->activeView();
    const QPoint at = items->visualRect(items->model()->index(0, 0)).center();
    QTest::mousePress(items->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseMove(items->viewport(), at + QPoint(QApplication::startDragDistance() + 6, 0));
    ASSERT_TRUE(vcl::DragTracker::instance().dragging());
    QWidget* target = upper->activeView()->viewport();
    const QPoint empty(target->width() - 10, target->height() - 10);
    QTest::mouseMove(target, empty);
    EXPECT_EQ(vcl::DragTracker::instance().cursor(), crDrag) << "this machine's view takes the drag";
    QTest::mouseRelease(target, Qt::LeftButton, {}, empty);

    QFile copied(here.filePath(QStringLiteral("report.txt")));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly)) << "nothing arrived on this machine";
    EXPECT_EQ(copied.readAll(), "from the share");
    EXPECT_EQ(upper->ItemCount(), 1) << "the view shows the copy";
}

} // namespace
