// Dragging items between two folder views with the mouse: when a drag starts, what
// the drag-over and drop handlers are told and when, the cursor on the way, and the
// ways a drag ends without a drop.

#include "platform/shell/ShellListView.h"
#include "platform/vcl/Button.h"
#include "platform/vcl/DragTracking.h"
#include "platform/vcl/Forms.h"
#include "tests/support/PlatformTest.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Sends synthetic mouse events to real folder views and checks how the drag tracker reacts. The
// fixture's track() installs handlers that append each call to the shared lists over and drops. A
// test then goes through dragAway(), moveOver() and release(), and compares those lists with the
// tracker's state and cursor. Handlers must be installed and items selected before the press. The
// exception test skips the mouse at first and calls the tracker directly with screen points.
struct DragCall {
    TObject* sender = nullptr;
    TObject* source = nullptr;
    QPoint at;
    TDragState state = dsDragMove;
    // The value of Accept on entry, copied before the handler changes it, so a test can check what
    // the tracker presets.
    bool acceptIn = false;
};

struct DropCall {
    TObject* sender = nullptr;
    TObject* source = nullptr;
    QPoint at;
};

// When a drag-over handler lets the drag in.
enum class Answer { Always, Never, NotAtRelease };

// Two folder views one above the other, as the main window has them, and a button
// below them that has no drag handlers; all on one plain window.
class DragTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The upper view lists only these three files, so tests address its rows by number. The
        // lower one also gets a folder, and tests that need a certain entry there look it up with
        // indexOf().
        for (QTemporaryDir* dir : {&m_upperDir, &m_lowerDir})
            for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
                QFile file(dir->path() + QLatin1Char('/') + QLatin1String(name));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            }
        ASSERT_TRUE(QDir().mkpath(m_lowerDir.path() + QStringLiteral("/folder")));

        upper = makeView(m_upperDir, QRect(0, 0, 400, 200));
        // Only the upper view gets a cursor of its own; the lower keeps the default. The cursor
        // shown therefore tells which view is the source of a drag.
        upper->SetDragCursor(crMultiDrag);
        lower = makeView(m_lowerDir, QRect(0, 220, 400, 200));
        button = std::make_unique<TButton>(nullptr);
        button->widget()->setParent(&m_host);
        button->widget()->setGeometry(0, 440, 120, 30);
        button->widget()->show();

        // The controls end at x 400 and y 470, which leaves a free margin on the right and below.
        // The point (410, 490) lies in it, over the bare window.
        m_host.resize(420, 500);
        m_host.show();
        // Item rectangles and screen positions are read from the widgets later, so the window has
        // to be up and its pending events handled first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_host));
        QApplication::processEvents();
        // Discards boxes recorded by earlier tests, so that the counts below start from zero.
        takeRecordedBoxes();
    }

    void TearDown() override
    {
        // The tracker is one instance shared by all tests, so a drag left by a failed assertion
        // would run on into the next one. Cancelling here also happens while the views and the
        // lists their handlers write to still exist.
        vcl::DragTracker::instance().cancel();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "a drag left its cursor behind";
    }

    std::unique_ptr<TShellListView> makeView(const QTemporaryDir& dir, const QRect& bounds)
    {
        auto view = std::make_unique<TShellListView>(nullptr);
        view->SetRoot(vcl::fromQString(dir.path()));
        view->SetViewStyle(vsReport);
        // Needed by the test that drags items 0 and 2 together.
        view->SetMultiSelect(true);
        view->SetDragMode(dmAutomatic);
        view->widget()->setParent(&m_host);
        view->widget()->setGeometry(bounds);
        view->widget()->show();
        return view;
    }

    // Records every call of the view's drag handlers, answering as told.
    void track(TShellListView& view, Answer answer = Answer::Always)
    {
        // The answer is captured by value because it must outlive this call. Calling track() again
        // replaces both handlers, which is how a test changes the answer or drops a handler of its
        // own.
        view.OnDragOver = [this, answer](TObject* Sender, TObject* Source, int X, int Y, TDragState State,
                                         bool& Accept) {
            // Recorded before the answer is given, so acceptIn holds the incoming value. The
            // handler never sets Accept to true; it relies on the preset.
            over.push_back({Sender, Source, QPoint(X, Y), State, Accept});
            if (answer == Answer::Never || (answer == Answer::NotAtRelease && m_releasing))
                Accept = false;
        };
        view.OnDragDrop = [this](TObject* Sender, TObject* Source, int X, int Y) {
            drops.push_back({Sender, Source, QPoint(X, Y)});
        };
    }

    // Mouse events go to the viewport inside the view, while the handlers receive points relative
    // to the view's own widget. Tests that compare the two convert through screen coordinates.
    static QWidget* surface(TShellListView& view) { return view.activeView()->viewport(); }
    static QPoint itemPoint(TShellListView& view, int index)
    {
        QAbstractItemView* items = view.activeView();
        return items->visualRect(items->model()->index(index, 0)).center();
    }
    // Returns -1 when no entry has that name. The result serves both as a Folders() index and as a
    // model row.
    static int indexOf(const TShellListView& view, const char* name)
    {
        for (int i = 0; i < view.FolderCount(); ++i)
            if (view.Folders(i)->DisplayName() == name)
                return i;
        return -1;
    }

    // The mouse as a user moves it: pressed on an item of `from`, carried past the
    // drag distance, then over `to` in two steps, where it is released.
    void press(TShellListView& view, QPoint at, Qt::KeyboardModifiers keys = {})
    {
        QTest::mousePress(surface(view), Qt::LeftButton, keys, at);
    }
    void moveOver(QWidget* widget, QPoint at) { QTest::mouseMove(widget, at); }
    void release(QWidget* widget, QPoint at, Qt::KeyboardModifiers keys = {})
    {
        // Set just while the release event is being delivered, which happens inside the call.
        // Drag-over calls made in that time are the ones Answer::NotAtRelease refuses.
        m_releasing = true;
        QTest::mouseRelease(widget, Qt::LeftButton, keys, at);
        m_releasing = false;
    }
    // Leaves the button down, so the caller has to end the drag. With a drag distance of 10 the
    // moves go 4 and then 16 pixels to the right, one on each side of the threshold. A failed
    // ASSERT returns from this helper only, not from the calling test.
    void dragAway(TShellListView& from, int index)
    {
        const QPoint at = itemPoint(from, index);
        press(from, at);
        moveOver(surface(from), at + QPoint(4, 0)); // not yet past the drag distance
        ASSERT_FALSE(vcl::DragTracker::instance().dragging());
        moveOver(surface(from), at + QPoint(QApplication::startDragDistance() + 6, 0));
        ASSERT_TRUE(vcl::DragTracker::instance().dragging());
    }

    // The sender is the view whose handler ran, so this picks one view's calls out of the shared
    // list and keeps their order.
    std::vector<DragCall> callsTo(const TShellListView& view) const
    {
        std::vector<DragCall> out;
        for (const DragCall& call : over)
            if (call.sender == &view)
                out.push_back(call);
        return out;
    }
    static std::vector<TDragState> states(const std::vector<DragCall>& calls)
    {
        std::vector<TDragState> out;
        for (const DragCall& call : calls)
            out.push_back(call.state);
        return out;
    }

    // QTemporaryDir replaces the X's with random characters, so the same template gives two
    // separate directories. They are declared first and so removed last, after the views that show
    // them are gone.
    QTemporaryDir m_upperDir{QDir::tempPath() + QStringLiteral("/lanxfer-drag-XXXXXX")};
    QTemporaryDir m_lowerDir{QDir::tempPath() + QStringLiteral("/lanxfer-drag-XXXXXX")};
    // Declared before the controls, so it is destroyed after them. A Qt parent deletes its
    // remaining child widgets, and the controls must go first.
    QWidget m_host;
    std::unique_ptr<TShellListView> upper;
    std::unique_ptr<TShellListView> lower;
    std::unique_ptr<TButton> button;
    std::vector<DragCall> over;
    std::vector<DropCall> drops;
    bool m_releasing = false;
};

TEST_F(DragTest, ItemsDraggedOntoTheOtherViewEnterMoveLeaveAndDrop)
{
    track(*upper);
    track(*lower);
    upper->Items()->Item(0)->SetSelected(true);
    upper->Items()->Item(2)->SetSelected(true);

    // The press lands on an item that is already selected, and must not reduce the selection to
    // that item; the end of this part checks it.
    dragAway(*upper, 2);
    EXPECT_EQ(states(callsTo(*upper)), (std::vector<TDragState>{dsDragEnter}))
        << "the drag begins over its own view";
    EXPECT_EQ(vcl::DragTracker::instance().cursor(), crMultiDrag);

    const QPoint first = itemPoint(*lower, 1);
    // This move sends the upper view its leave and the lower one its enter. The next, within the
    // same view, is a plain move.
    moveOver(surface(*lower), first);
    moveOver(surface(*lower), first + QPoint(5, 3));
    EXPECT_EQ(vcl::DragTracker::instance().cursor(), crMultiDrag) << "the source's drag cursor";
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    // Differs from the last move at (5, 3), so the recorded drop point can only come from the
    // release itself. It also explains the second dsDragMove expected below.
    const QPoint dropAt = first + QPoint(7, 4);
    const QPoint dropGlobal = surface(*lower)->mapToGlobal(dropAt);
    release(surface(*lower), dropAt);

    EXPECT_EQ(states(callsTo(*upper)), (std::vector<TDragState>{dsDragEnter, dsDragLeave}));
    const std::vector<DragCall> calls = callsTo(*lower);
    EXPECT_EQ(states(calls), (std::vector<TDragState>{dsDragEnter, dsDragMove, dsDragMove, dsDragLeave}))
        << "a move to the drop point, then the leave of the release";
    for (const DragCall& call : over) {
        EXPECT_TRUE(call.acceptIn) << "Accept is preset true before every call";
        EXPECT_EQ(call.source, upper.get());
    }
    EXPECT_EQ(calls.front().at, lower->widget()->mapFromGlobal(surface(*lower)->mapToGlobal(first)))
        << "the target's client coordinates";

    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].sender, lower.get());
    EXPECT_EQ(drops[0].source, upper.get());
    EXPECT_EQ(drops[0].at, lower->widget()->mapFromGlobal(dropGlobal));
    EXPECT_EQ(lower->GetItemAt(drops[0].at.x(), drops[0].at.y()), 1) << "the point names the item dropped on";

    EXPECT_FALSE(vcl::DragTracker::instance().dragging());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(upper->ItemSelected(0) && upper->ItemSelected(2)) << "dragging keeps the selection";
    EXPECT_FALSE(upper->ItemSelected(1));

    // The other way round the lower view's cursor shows: the default drag cursor.
    drops.clear();
    // The folder shares this list, so the file's row is looked up by name.
    lower->Items()->Item(indexOf(*lower, "a.txt"))->SetSelected(true);
    dragAway(*lower, indexOf(*lower, "a.txt"));
    moveOver(surface(*upper), itemPoint(*upper, 1));
    EXPECT_EQ(vcl::DragTracker::instance().cursor(), crDrag);
    release(surface(*upper), itemPoint(*upper, 1));
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].sender, upper.get());
    EXPECT_EQ(drops[0].source, lower.get());
}

TEST_F(DragTest, TheDropFollowsTheLastAnswerOfTheDragOverHandler)
{
    struct Case {
        Answer answer;
        // The cursor while hovering, before the button is released.
        TCursor cursorOver;
        bool dropped;
    };
    // In the third case the hover is accepted and shows the drag cursor, yet no drop follows, so
    // an earlier yes does not count.
    for (const Case& c : {Case{Answer::Always, crMultiDrag, true}, Case{Answer::Never, crNoDrop, false},
                          Case{Answer::NotAtRelease, crMultiDrag, false}}) {
        SCOPED_TRACE(int(c.answer));
        over.clear();
        drops.clear();
        track(*lower, c.answer);
        upper->Items()->Item(1)->SetSelected(true);
        dragAway(*upper, 1);
        moveOver(surface(*lower), itemPoint(*lower, 2));
        EXPECT_EQ(vcl::DragTracker::instance().cursor(), c.cursorOver);
        release(surface(*lower), itemPoint(*lower, 2));
        // The release is at the point of the last move, so no dsDragMove comes between. The leave
        // is then the only call made during the release, and its answer decides the drop.
        EXPECT_EQ(states(callsTo(*lower)), (std::vector<TDragState>{dsDragEnter, dsDragLeave}));
        EXPECT_EQ(drops.size(), c.dropped ? 1u : 0u);
        EXPECT_FALSE(vcl::DragTracker::instance().dragging());
    }
}

TEST_F(DragTest, ControlsWithoutHandlersRefuseTheDrag)
{
    // The upper view is left without handlers on purpose, so even the source refuses its own
    // items.
    track(*lower);
    upper->Items()->Item(0)->SetSelected(true);
    dragAway(*upper, 0);
    EXPECT_EQ(vcl::DragTracker::instance().cursor(), crNoDrop) << "its own view has no handler here";

    moveOver(surface(*lower), itemPoint(*lower, 0));
    EXPECT_EQ(vcl::DragTracker::instance().cursor(), crMultiDrag);
    moveOver(button->widget(), QPoint(10, 10));
    EXPECT_EQ(vcl::DragTracker::instance().cursor(), crNoDrop);
    EXPECT_EQ(states(callsTo(*lower)), (std::vector<TDragState>{dsDragEnter, dsDragLeave}));
    moveOver(&m_host, QPoint(410, 490)); // the window's own surface: no control at all
    EXPECT_EQ(vcl::DragTracker::instance().cursor(), crNoDrop);
    // Back to the button, so that the release happens over a control that refuses.
    moveOver(button->widget(), QPoint(12, 10));
    release(button->widget(), QPoint(12, 10));

    EXPECT_TRUE(drops.empty());
    // Still the enter and leave from before: a release elsewhere does not reach the view again.
    EXPECT_EQ(callsTo(*lower).size(), 2u);
    EXPECT_FALSE(vcl::DragTracker::instance().dragging());
}

TEST_F(DragTest, ItemsDroppedBackOnTheirOwnViewDropThere)
{
    track(*lower);
    const int folder = indexOf(*lower, "folder");
    const int file = indexOf(*lower, "b.txt");
    dragAway(*lower, file); // the press selects the item, and so it is dragged
    EXPECT_TRUE(lower->ItemSelected(file));
    moveOver(surface(*lower), itemPoint(*lower, folder));
    release(surface(*lower), itemPoint(*lower, folder));
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].sender, lower.get());
    EXPECT_EQ(drops[0].source, lower.get());
    EXPECT_EQ(lower->GetItemAt(drops[0].at.x(), drops[0].at.y()), folder);
}

TEST_F(DragTest, PressesThatStartNoDrag)
{
    struct Case {
        const char* what;
        Qt::KeyboardModifiers keys;
        // Chooses the point to press and is also the expected result of the hit test below.
        bool onItem;
        TDragMode mode;
    };
    for (const Case& c : {Case{"Shift held", Qt::ShiftModifier, true, dmAutomatic},
                          Case{"Ctrl held", Qt::ControlModifier, true, dmAutomatic},
                          Case{"on no item", {}, false, dmAutomatic},
                          Case{"a view that starts no drags itself", {}, true, dmManual}}) {
        SCOPED_TRACE(c.what);
        track(*upper);
        track(*lower);
        over.clear();
        upper->SetDragMode(c.mode);
        upper->Items()->Item(0)->SetSelected(true);
        // The empty space below the last item.
        const QPoint at = c.onItem ? itemPoint(*upper, 0) : QPoint(60, surface(*upper)->height() - 10);
        // Checks the set-up itself: the point must hit an item exactly when the case says so.
        // GetItemAt() takes the view's coordinates, hence the conversion from the viewport.
        ASSERT_EQ(upper->GetItemAt(upper->widget()->mapFromGlobal(surface(*upper)->mapToGlobal(at)).x(),
                                   upper->widget()->mapFromGlobal(surface(*upper)->mapToGlobal(at)).y()) >= 0,
                  c.onItem);
        press(*upper, at, c.keys);
        // Both moves go beyond Qt's usual drag distance of 10 pixels, so a missing drag is due to
        // the press and not to a short move.
        moveOver(surface(*upper), at + QPoint(30, 0));
        moveOver(surface(*upper), at + QPoint(40, 5));
        EXPECT_FALSE(vcl::DragTracker::instance().dragging());
        release(surface(*upper), at + QPoint(40, 5), c.keys);
        EXPECT_TRUE(over.empty());
        EXPECT_TRUE(drops.empty());
        upper->SetDragMode(dmAutomatic);
    }
}

TEST_F(DragTest, EscOrALostReleaseCancelsTheDrag)
{
    for (const bool esc : {true, false}) {
        SCOPED_TRACE(esc ? "Esc" : "the release went elsewhere");
        over.clear();
        track(*lower);
        upper->Items()->Item(0)->SetSelected(true);
        dragAway(*upper, 0);
        moveOver(surface(*lower), itemPoint(*lower, 0));
        if (esc) {
            QTest::keyClick(surface(*lower), Qt::Key_Escape);
        } else {
            const QPoint at = itemPoint(*lower, 0) + QPoint(2, 0);
            // Built by hand to report no button held, which is how the tracker can learn of a
            // release it never received.
            QMouseEvent move(QEvent::MouseMove, at, surface(*lower)->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(surface(*lower), &move);
        }
        EXPECT_FALSE(vcl::DragTracker::instance().dragging());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(states(callsTo(*lower)), (std::vector<TDragState>{dsDragEnter, dsDragLeave}))
            << "the view hears that the drag has gone";
        // The real release arrives after the drag has ended, and must cause neither a drop nor
        // another drag-over call.
        release(surface(*lower), itemPoint(*lower, 0));
        EXPECT_TRUE(drops.empty());
        EXPECT_EQ(callsTo(*lower).size(), 2u);
    }
}

TEST_F(DragTest, ExceptionsInTheHandlersGoToTheErrorBoxAndEndTheDrag)
{
    Application->Title = "lanxfer";
    auto& tracker = vcl::DragTracker::instance();
    const QPoint onLower = surface(*lower)->mapToGlobal(itemPoint(*lower, 0));

    // From the drop handler: the drag is already over when the box shows.
    track(*lower);
    // Starts as true so that the check below also fails if the handler never runs.
    bool draggingInHandler = true;
    lower->OnDragDrop = [&](TObject*, TObject*, int, int) {
        draggingInHandler = tracker.dragging();
        throw Exception("Cannot copy");
    };
    tracker.beginDrag(upper.get(), surface(*upper)->mapToGlobal(itemPoint(*upper, 0)));
    tracker.moveTo(onLower);
    tracker.drop(onLower);
    EXPECT_FALSE(draggingInHandler);
    std::vector<RecordedBox> boxes = takeRecordedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot copy.");
    EXPECT_EQ(boxes[0].caption, "lanxfer");
    EXPECT_FALSE(tracker.dragging());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // An abort shows nothing.
    lower->OnDragDrop = [](TObject*, TObject*, int, int) { throw EAbort(); };
    // The drag begins right over the target, so no moveTo() is needed before the drop.
    tracker.beginDrag(upper.get(), onLower);
    tracker.drop(onLower);
    EXPECT_TRUE(takeRecordedBoxes().empty());

    // From a drag-over handler: the drag is cancelled, nothing is dropped.
    int dropped = 0;
    // Throws on dsDragMove alone, so the enter from beginDrag() passes and the 3-pixel move sets
    // off the exception.
    lower->OnDragOver = [](TObject*, TObject*, int, int, TDragState State, bool&) {
        if (State == dsDragMove)
            throw Exception("No way");
    };
    lower->OnDragDrop = [&](TObject*, TObject*, int, int) { ++dropped; };
    tracker.beginDrag(upper.get(), onLower);
    tracker.moveTo(onLower + QPoint(3, 0));
    EXPECT_FALSE(tracker.dragging());
    // With the drag cancelled this must do nothing; the counter stays at 0 and the single box is
    // the one from the move.
    tracker.drop(onLower);
    EXPECT_EQ(dropped, 0);
    ASSERT_EQ(takeRecordedBoxes().size(), 1u);

    // The next drag with the mouse works as ever.
    track(*lower);
    upper->Items()->Item(0)->SetSelected(true);
    dragAway(*upper, 0);
    moveOver(surface(*lower), itemPoint(*lower, 0));
    release(surface(*lower), itemPoint(*lower, 0));
    EXPECT_EQ(drops.size(), 1u);
}

} // namespace
