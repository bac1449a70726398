// Dragging the splitter between the two folder views: the new height of the upper
// folder area follows the pointer, is held between 30 and what leaves the lower
// area 30, collapses at 30 or less, shows as a hatched line until the button is
// released, and Esc ends the drag with no change.

#include "LayoutFixture.h"

#include <QTest>
#include <QWindow>

namespace {

class SplitterTest : public MainWindowTest {
protected:
    TSplitter* splitter() const { return Form1->Splitter1; }
    int upperHeight() const { return Form1->RzPanel11->Height(); }
    // The largest height that leaves the lower folder area 30 pixels.
    int maximumUpper() const
    {
        const int stack = Form1->RzPanel5->Height() + Form1->RzPanel11->Height() + Form1->Splitter1->Height() +
                          Form1->RzPanel6->Height();
        return Form1->RzPanel1->ClientHeight() - 30 - stack + Form1->RzPanel11->Height();
    }
    void drag(int offset)
    {
        splitter()->beginDrag(1000);
        splitter()->moveDrag(1000 + offset);
    }
    void collapse()
    {
        drag(-1000);
        splitter()->endDrag(true);
        ASSERT_EQ(upperHeight(), 0);
    }
};

struct DragCase {
    const char* name;
    bool fromCollapsed;
    // The pointer's offset, from the upper area's height h and the largest height m.
    std::function<int(int h, int m)> offset;
    std::function<int(int h, int m)> result;
};

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class SplitterDrag : public SplitterTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(SplitterDrag, SetsTheUpperHeightOnRelease)
{
    const DragCase& c = GetParam();
    if (c.fromCollapsed)
        collapse();
    const int start = upperHeight();
    const int maximum = maximumUpper();
    const int result = c.result(start, maximum);
    drag(c.offset(start, maximum));

    // While the button is down only the hatched line moves.
    EXPECT_TRUE(splitter()->dragging());
    EXPECT_EQ(upperHeight(), start);
    ASSERT_NE(splitter()->patternLine(), nullptr);
    EXPECT_FALSE(splitter()->patternLine()->isHidden());
    EXPECT_EQ(splitter()->patternLine()->geometry(),
              QRect(0, Form1->RzPanel11->Top() + result, splitter()->Width(), splitter()->Height()));

    splitter()->endDrag(true);
    EXPECT_FALSE(splitter()->dragging());
    EXPECT_EQ(splitter()->patternLine(), nullptr);
    EXPECT_EQ(upperHeight(), result);
    // Everything below the splitter follows, and the upper folder view keeps its
    // distances inside its area.
    expectLayout(designClientWidth(), designClientHeight(), result);
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, SplitterDrag,
    ::testing::Values(
        DragCase{"up", false, [](int, int) { return -100; }, [](int h, int) { return h - 100; }},
        DragCase{"down", false, [](int, int) { return 100; }, [](int h, int) { return h + 100; }},
        DragCase{"to 31 stays open", false, [](int h, int) { return 31 - h; }, [](int, int) { return 31; }},
        DragCase{"to 30 collapses", false, [](int h, int) { return 30 - h; }, [](int, int) { return 0; }},
        DragCase{"to 12 collapses", false, [](int h, int) { return 12 - h; }, [](int, int) { return 0; }},
        DragCase{"above the area collapses", false, [](int, int) { return -1000; }, [](int, int) { return 0; }},
        DragCase{"to the largest height", false, [](int h, int m) { return m - h; }, [](int, int m) { return m; }},
        DragCase{"past the largest height is held", false, [](int, int) { return 1000; },
                 [](int, int m) { return m; }},
        DragCase{"a collapsed area reopens", true, [](int, int) { return 80; }, [](int, int) { return 80; }},
        DragCase{"a short reopening stays collapsed", true, [](int, int) { return 25; },
                 [](int, int) { return 0; }},
        DragCase{"a collapsed area reopens up to the largest height", true, [](int, int) { return 1000; },
                 [](int, int m) { return m; }}),
    [](const ::testing::TestParamInfo<DragCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(SplitterTest, HeldSoThatTheLowerAreaKeepsThirtyPixels)
{
    drag(1000);
    splitter()->endDrag(true);
    EXPECT_EQ(Form1->RzPanel2->Height(), 30);
    // At the design size the upper area can grow to 333 pixels.
    if (M == D)
        EXPECT_EQ(upperHeight(), 333);
}

TEST_F(SplitterTest, CollapsedAreaStaysAboveTheSplitterThroughResizes)
{
    // Collapsed, the area and the splitter share their top; the area stays first.
    collapse();
    const int width = designClientWidth() + 100;
    const int height = designClientHeight() + 120;
    Form1->SetClientSize(width, height);
    {
        SCOPED_TRACE("collapsed, window resized");
        expectLayout(width, height, 0);
    }
    drag(90);
    splitter()->endDrag(true);
    SCOPED_TRACE("reopened");
    expectLayout(width, height, 90);
}

TEST_F(SplitterTest, CancelledDragChangesNothing)
{
    const int start = upperHeight();
    drag(-60);
    splitter()->endDrag(false);
    EXPECT_EQ(upperHeight(), start);
    EXPECT_EQ(splitter()->patternLine(), nullptr);
    expectLayout(designClientWidth(), designClientHeight(), start);
}

// The same through the mouse and the keyboard, as a user drags it.
class SplitterMouse : public SplitterTest {
protected:
    void SetUp() override
    {
        SplitterTest::SetUp();
        Form1->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1->widget()));
    }
    QWidget* bar() const { return splitter()->widget(); }
};

TEST_F(SplitterMouse, DragWithTheLeftButton)
{
    const int start = upperHeight();
    QTest::mousePress(bar(), Qt::LeftButton, {}, QPoint(20, 1));
    QTest::mouseMove(bar(), QPoint(20, 1 - 60));
    EXPECT_EQ(upperHeight(), start);
    ASSERT_NE(splitter()->patternLine(), nullptr);
    EXPECT_EQ(splitter()->patternLine()->y(), Form1->RzPanel11->Top() + start - 60);
    QTest::mouseMove(bar(), QPoint(20, 1 - 70));
    QTest::mouseRelease(bar(), Qt::LeftButton, {}, QPoint(20, 1 - 70));
    EXPECT_EQ(upperHeight(), start - 70);
    EXPECT_EQ(splitter()->patternLine(), nullptr);
    expectLayout(designClientWidth(), designClientHeight(), start - 70);
}

TEST_F(SplitterMouse, EscWhileDraggingCancelsAndLeavesTheFocus)
{
    Form1->TreeView1->SetFocus();
    const int start = upperHeight();
    QTest::mousePress(bar(), Qt::LeftButton, {}, QPoint(20, 1));
    QTest::mouseMove(bar(), QPoint(20, 1 + 50));
    ASSERT_TRUE(splitter()->dragging());
    // The key goes to the window as the window system delivers it, not to the bar.
    QTest::keyClick(Form1->widget()->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(splitter()->dragging());
    EXPECT_EQ(splitter()->patternLine(), nullptr);
    QTest::mouseRelease(bar(), Qt::LeftButton, {}, QPoint(20, 1 + 50));
    EXPECT_EQ(upperHeight(), start);
    EXPECT_TRUE(Form1->TreeView1->Focused());
}

TEST_F(SplitterMouse, OtherButtonsDoNotDrag)
{
    const int start = upperHeight();
    QTest::mousePress(bar(), Qt::RightButton, {}, QPoint(20, 1));
    QTest::mouseMove(bar(), QPoint(20, 1 - 60));
    QTest::mouseRelease(bar(), Qt::RightButton, {}, QPoint(20, 1 - 60));
    EXPECT_FALSE(splitter()->dragging());
    EXPECT_EQ(upperHeight(), start);
}

} // namespace
