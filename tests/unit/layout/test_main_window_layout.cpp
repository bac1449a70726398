// The main window's geometry: every visible component's rectangle at the design
// size and after the window is widened, narrowed, made taller and shorter,
// compared with what the alignment and anchor rules give.

#include "LayoutFixture.h"

#include <QFontMetrics>
#include <QTest>

namespace {

enum class ResizeBy { ClientSize, Window };

struct SizeCase {
    const char* name;
    int dw; // change of the client width from the design size
    int dh; // change of the client height
    ResizeBy by;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class Geometry : public MainWindowTest, public ::testing::WithParamInterface<SizeCase> {
protected:
    void resizeClient(int width, int height, ResizeBy by)
    {
        if (by == ResizeBy::ClientSize) {
            Form1->SetClientSize(width, height);
        } else {
            // As the window system does it when the user drags the frame.
            Form1->widget()->resize(width, height);
            QApplication::processEvents();
        }
    }

};

TEST_P(Geometry, FollowsTheAlignmentAndAnchorRules)
{
    const SizeCase& c = GetParam();
    if (c.by == ResizeBy::Window)
        Form1->Show();
    const int width = designClientWidth() + s(c.dw);
    const int height = designClientHeight() + s(c.dh);
    resizeClient(width, height, c.by);
    {
        SCOPED_TRACE("first resize");
        expectLayout(width, height, designUpperHeight());
    }

    // Through a much smaller window and back: anchored controls come back to the
    // same place instead of drifting.
    resizeClient(s(120), s(90), c.by);
    resizeClient(width, height, c.by);
    SCOPED_TRACE("after a detour through a tiny window");
    expectLayout(width, height, designUpperHeight());
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, Geometry,
    ::testing::Values(SizeCase{"design", 0, 0, ResizeBy::ClientSize},
                      SizeCase{"wider", 200, 0, ResizeBy::ClientSize},
                      SizeCase{"narrower", -150, 0, ResizeBy::ClientSize},
                      // The right-hand area is narrower than a button strip.
                      SizeCase{"narrower than the strips", -394, 0, ResizeBy::ClientSize},
                      // Narrower than the left column: the right-hand area is empty.
                      SizeCase{"narrower than the column", -550, 0, ResizeBy::ClientSize},
                      SizeCase{"taller", 0, 150, ResizeBy::ClientSize},
                      SizeCase{"shorter", 0, -100, ResizeBy::ClientSize},
                      // Shorter than the bars and the upper area: nothing is left below.
                      SizeCase{"shorter than the upper stack", 0, -250, ResizeBy::ClientSize},
                      SizeCase{"wider and taller", 120, 80, ResizeBy::ClientSize},
                      SizeCase{"window widened", 150, 0, ResizeBy::Window},
                      SizeCase{"window made shorter and narrower", -100, -60, ResizeBy::Window}),
    [](const ::testing::TestParamInfo<SizeCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(MainWindowTest, ScaledByTheRuntimeTextHeightOfTheWindowFont)
{
    // The ratio is the text height of the stored font here to the stored 13.
    TFont stored;
    stored.Name = "MS Sans Serif";
    stored.Height = -11;
    EXPECT_EQ(D, Form1->DesignTextHeight());
    EXPECT_EQ(Form1->DesignTextHeight(), 13);
    if (M != D)
        EXPECT_EQ(M, QFontMetrics(stored.toQFont()).height());
    else
        EXPECT_EQ(QFontMetrics(stored.toQFont()).height(), 13);
    RecordProperty("text_height_ratio", std::to_string(M) + "/" + std::to_string(D));
    EXPECT_EQ(Form1->ClientWidth(), s(694));
    EXPECT_EQ(Form1->ClientHeight(), s(486));
    // Fonts of their own scale with the positions.
    EXPECT_EQ(Form1->RzPanel5->Font().Height, s(-11));
}

TEST_F(MainWindowTest, TopBarHidesItsRaisedPanelAtAnySize)
{
    for (const QSize& size : {QSize(s(694), s(486)), QSize(s(1400), s(900)), QSize(s(200), s(60))}) {
        Form1->SetClientSize(size.width(), size.height());
        const QRect bar(0, 0, Form1->RzPanel3->ClientWidth(), Form1->RzPanel3->ClientHeight());
        EXPECT_FALSE(bar.intersects(Form1->RzPanel8->BoundsRect())) << size.width() << "x" << size.height();
    }
}

} // namespace
