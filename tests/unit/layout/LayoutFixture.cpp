#include "LayoutFixture.h"

#include <QFontMetrics>
#include <algorithm>

namespace {
void collect(TControl* control, std::map<std::string, TControl*>& out)
{
    if (!control->Visible())
        return;
    out[control->Name()] = control;
    if (auto* w = dynamic_cast<TWinControl*>(control))
        for (int i = 0; i < w->ControlCount(); ++i)
            collect(w->Controls(i), out);
}

// A control anchored on all four sides of a parent of `parent` size, placed at
// `stored` in a parent of `storedParent` size: it keeps its four distances.
QRect keepDistances(const QRect& stored, const QSize& storedParent, const QSize& parent)
{
    const int right = storedParent.width() - (stored.left() + stored.width());
    const int bottom = storedParent.height() - (stored.top() + stored.height());
    return QRect(stored.left(), stored.top(), std::max(0, parent.width() - stored.left() - right),
                 std::max(0, parent.height() - stored.top() - bottom));
}
} // namespace

std::map<std::string, TControl*> MainWindowTest::visibleControls() const
{
    std::map<std::string, TControl*> out;
    for (int i = 0; i < Form1->ControlCount(); ++i)
        collect(Form1->Controls(i), out);
    return out;
}

std::map<std::string, QRect> MainWindowTest::expectedLayout(int W, int H, int upper) const
{
    std::map<std::string, QRect> r;

    // The form: the top bar, the status bar, the left column, the rest.
    const int topBar = S(0, 0, 694, 38).height();
    const int status = S(0, 464, 694, 22).height();
    const int column = S(0, 38, 193, 426).width();
    const int middle = std::max(0, H - topBar - status);
    r["RzPanel3"] = QRect(0, 0, W, topBar);
    r["StatusBar1"] = QRect(0, H - status, W, status);
    r["RzPanel4"] = QRect(0, topBar, column, middle);
    const QRect right(column, topBar, std::max(0, W - column), middle);
    r["RzPanel1"] = right;

    // The top bar's children are not aligned and keep their places.
    r["btConn"] = S(11, 5, 161, 25);
    r["RzPanel8"] = S(480, 40, 185, 41);

    // The left column: labels and the first two trees stay; the third tree keeps
    // its distance to the bottom.
    for (const char* name : {"Label1", "Label2", "Label3"}) {
        const TControl* label = Form1->FindComponent(name) ? dynamic_cast<TControl*>(Form1->FindComponent(name))
                                                            : nullptr;
        const QFontMetrics metrics(label->Font().toQFont());
        const QString text = vcl::toQString(label->Caption());
        const QRect stored = std::string(name) == "Label1"   ? S(10, 16, 123, 13)
                             : std::string(name) == "Label2" ? S(8, 109, 135, 13)
                                                             : S(10, 234, 81, 13);
        r[name] = QRect(stored.topLeft(), QSize(metrics.horizontalAdvance(text), metrics.height()));
    }
    r["TreeView1"] = S(3, 33, 185, 69);
    r["TreeView2"] = S(3, 130, 185, 97);
    const QRect tree3 = S(3, 251, 186, 174);
    const int tree3Bottom = s(426) - s(425);
    r["TreeView3"] = QRect(tree3.left(), tree3.top(), tree3.width(), std::max(0, middle - tree3.top() - tree3Bottom));

    // The right-hand area: upper bar, upper folder area, splitter, lower bar from
    // the top; the lower folder area takes the rest.
    const int w1 = right.width();
    const int bar = S(0, 0, 501, 30).height();
    const int splitter = S(0, 198, 501, 3).height();
    const int lowerBar = S(0, 201, 501, 30).height();
    r["RzPanel5"] = QRect(0, 0, w1, bar);
    r["RzPanel11"] = QRect(0, bar, w1, upper);
    r["Splitter1"] = QRect(0, bar + upper, w1, splitter);
    r["RzPanel6"] = QRect(0, bar + upper + splitter, w1, lowerBar);
    const int lowerTop = bar + upper + splitter + lowerBar;
    r["RzPanel2"] = QRect(0, lowerTop, w1, std::max(0, right.height() - lowerTop));

    // The button strips are as wide as their five buttons, at the bar's right edge.
    const int strip = s(180);
    r["RzPanel7"] = QRect(w1 - strip, 0, strip, bar);
    r["RzPanel9"] = QRect(w1 - strip, 0, strip, lowerBar);
    const char* const lower[] = {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4", "SpeedButton5"};
    const char* const upperButtons[] = {"SpeedButton6", "SpeedButton7", "SpeedButton8", "SpeedButton9",
                                        "SpeedButton10"};
    for (int i = 0; i < 5; ++i) {
        r[lower[i]] = S(36 * i, -2, 36, 32);
        r[upperButtons[i]] = S(36 * i, -2, 36, 32);
    }

    // The folder holders keep their distances to their areas' edges; the views
    // fill them.
    const QRect lowerArea = r["RzPanel2"];
    r["RzPanel10"] = keepDistances(S(3, 4, 494, 190), S(0, 231, 501, 195).size(), lowerArea.size());
    r["ShellListView1"] = QRect(QPoint(0, 0), r["RzPanel10"].size());
    r["RzPanel12"] = keepDistances(S(-1, 3, 500, 161), S(0, 30, 501, 168).size(), QSize(w1, upper));
    r["ShellListView2"] = QRect(QPoint(0, 0), r["RzPanel12"].size());
    return r;
}

void MainWindowTest::expectLayout(int width, int height, int upper) const
{
    EXPECT_EQ(Form1->ClientWidth(), width);
    EXPECT_EQ(Form1->ClientHeight(), height);
    const auto expected = expectedLayout(width, height, upper);
    const auto actual = visibleControls();
    for (const auto& [name, control] : actual) {
        auto it = expected.find(name);
        if (it == expected.end()) {
            ADD_FAILURE() << name << " is visible but has no expected place";
            continue;
        }
        EXPECT_EQ(control->BoundsRect(), it->second) << name;
        // The widget really is where the control says it is.
        EXPECT_EQ(control->widget()->geometry(), it->second) << name << " (widget)";
    }
    for (const auto& [name, rect] : expected)
        EXPECT_TRUE(actual.count(name)) << name << " is not visible";
}
