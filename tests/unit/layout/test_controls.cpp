// What the main window's controls look like and how they behave as the form sets
// them: focus order, the trees' node images, editing, selection and lines, the
// flat speed buttons and their hints, the flat panels, the bar captions and the
// form's own cursor.

#include "LayoutFixture.h"

#include "platform/vcl/ImageList.h"
#include "tests/support/PlatformTest.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QWindow>

namespace {

// Drives the real main window with simulated input and compares what it draws with what the form's
// settings promise. ShownWindow builds on MainWindowTest: it shows Form1 and waits until the
// window is active, since focus, editing and selection colours depend on that. SetUp runs anew for
// each test, so nodes and captions added by one do not reach the next. Drawing is checked by
// grabbing a widget into an image and counting pixels, mostly against loose thresholds because
// fonts and styles vary. Tests that need no visible window use MainWindowTest directly.
class ShownWindow : public MainWindowTest {
protected:
    void SetUp() override
    {
        // Must come first, because it creates the Form1 that the next lines show.
        MainWindowTest::SetUp();
        Form1->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1->widget()));
        Form1->widget()->activateWindow();
        // Exposure alone is not enough: keyboard focus belongs to the active window, so
        // focusedName() would be unreliable without this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->widget()));
    }
    static std::string focusedName()
    {
        const TControl* c = TControl::fromWidget(QApplication::focusWidget());
        // The placeholder keeps a lost focus readable in the failure output.
        return c ? c->Name() : std::string("(none)");
    }
};

// Counts exact matches only, so blended edge pixels of text are left out. A null `area` means the
// whole image; any other is clipped to the image, and one that lies wholly outside gives 0.
int countPixels(const QImage& image, const QColor& color, const QRect& area = QRect())
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRect r = area.isNull() ? rgb.rect() : area.intersected(rgb.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += QColor(rgb.pixel(x, y)).rgb() == color.rgb();
    return n;
}

// `area` is not clipped here, so it must lie inside both images.
int countDifferences(const QImage& a, const QImage& b, const QRect& area)
{
    const QImage ra = a.convertToFormat(QImage::Format_RGB32);
    const QImage rb = b.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += ra.pixel(x, y) != rb.pixel(x, y);
    return n;
}

QImage iconImage(const QTreeWidgetItem* item)
{
    // Both image helpers convert to the same format, because images in different formats would not
    // compare as equal even when they look alike.
    return item->icon(0).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage listImage(const TImageList* list, int index)
{
    return list->image(index).convertToFormat(QImage::Format_ARGB32);
}

// ---------------------------------------------------------------- focus

TEST_F(ShownWindow, TabGoesThroughTheFocusableControlsInOrder)
{
    // The first control of the order has the focus when the window first shows.
    EXPECT_EQ(focusedName(), "ShellListView1");
    std::vector<std::string> visited;
    for (int i = 0; i < 6; ++i) {
        // The key goes to the window, not to a fixed control, so whichever control has the focus
        // handles it.
        QTest::keyClick(Form1->widget()->windowHandle(), Qt::Key_Tab);
        visited.push_back(focusedName());
    }
    // Six presses for six controls: the sixth must land on the starting control, which proves that
    // the order is a closed ring.
    EXPECT_EQ(visited, (std::vector<std::string>{"ShellListView2", "btConn", "TreeView1", "TreeView2", "TreeView3",
                                                 "ShellListView1"}));
}

// ---------------------------------------------------------------- trees

TEST_F(ShownWindow, SelectedNodeShowsImageZeroOthersTheirOwn)
{
    // The form's own change handlers are removed so that selecting a node tests the tree alone.
    Form1->TreeView1->OnChange = nullptr;
    Form1->TreeView2->OnChange = nullptr;
    for (TTreeView* tree : {Form1->TreeView1, Form1->TreeView2}) {
        SCOPED_TRACE(tree->Name());
        // Neither 1 nor 2 is the selected image 0, so a node that failed to switch would be
        // noticed.
        const int own = tree == Form1->TreeView1 ? 1 : 2;
        TTreeNode* a = tree->Items->AddChild(nullptr, "A");
        TTreeNode* b = tree->Items->AddChild(nullptr, "B");
        a->SetImageIndex(own);
        b->SetImageIndex(own);
        EXPECT_EQ(iconImage(a->item()), listImage(Form1->ImageList1, own));
        tree->SetSelected(a);
        EXPECT_EQ(iconImage(a->item()), listImage(Form1->ImageList1, 0));
        EXPECT_EQ(iconImage(b->item()), listImage(Form1->ImageList1, own));
        // Moving the selection must change two nodes at once: the old one returns to its own image
        // and the new one takes image 0.
        tree->SetSelected(b);
        EXPECT_EQ(iconImage(a->item()), listImage(Form1->ImageList1, own));
        EXPECT_EQ(iconImage(b->item()), listImage(Form1->ImageList1, 0));
    }
    // Shares keep the one image of their list, selected or not.
    TTreeNode* share = Form1->TreeView3->Items->AddChild(nullptr, "PC\\share");
    Form1->TreeView3->Items->AddChild(nullptr, "PC\\other");
    EXPECT_EQ(iconImage(share->item()), listImage(Form1->ImageList2, 0));
    Form1->TreeView3->SetSelected(share);
    EXPECT_EQ(iconImage(share->item()), listImage(Form1->ImageList2, 0));
}

TEST_F(ShownWindow, OnlyTheWorkgroupTreeEditsItsLabels)
{
    for (TTreeView* tree : {Form1->TreeView1, Form1->TreeView2, Form1->TreeView3}) {
        SCOPED_TRACE(tree->Name());
        tree->OnChange = nullptr;
        TTreeNode* node = tree->Items->AddChild(nullptr, "OLD");
        tree->SetSelected(node);
        // The key is sent to the tree's widget, and the check that follows relies on the focus
        // being there first.
        tree->SetFocus();
        QTest::keyClick(tree->treeWidget(), Qt::Key_F2);
        // An opened editor takes the focus. If the tree does not edit, the focus widget is no line
        // edit and the cast gives null.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (tree != Form1->TreeView1) {
            EXPECT_EQ(editor, nullptr);
            EXPECT_EQ(node->Text(), "OLD");
            continue;
        }
        ASSERT_NE(editor, nullptr);
        // Selecting the old text makes the typed letters replace it, giving "NEW" and not a
        // mixture with "OLD".
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("NEW"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The edit is committed from the event loop.
        EXPECT_TRUE(waitUntil([&] { return node->Text() == "NEW"; }));
    }
}

TEST_F(ShownWindow, SelectionHidesWhileTheTreeHasNoFocus)
{
    Form1->TreeView2->OnChange = nullptr;
    TTreeNode* node = Form1->TreeView2->Items->AddChild(nullptr, "COMPUTER-WITH-A-NAME");
    Form1->TreeView2->SetSelected(node);
    // The colour is taken from the active palette, as that is the one a focused tree paints with.
    const QColor highlight = QApplication::palette(Form1->TreeView2->treeWidget()).color(QPalette::Active,
                                                                                         QPalette::Highlight);
    QTreeWidget* tree = Form1->TreeView2->treeWidget();
    Form1->TreeView1->SetFocus();
    EXPECT_EQ(countPixels(tree->grab().toImage(), highlight), 0);
    Form1->TreeView2->SetFocus();
    // The text covers part of the highlight, so only a lower bound is checked.
    EXPECT_GT(countPixels(tree->grab().toImage(), highlight), 50);
    // The focus leaves a second time because the first zero was measured before any highlight had
    // been painted.
    Form1->TreeView1->SetFocus();
    EXPECT_EQ(countPixels(tree->grab().toImage(), highlight), 0);
}

TEST_F(ShownWindow, SelectionHighlightsTheNodeTextOnly)
{
    // With lines shown a tree has no full-row selection, RowSelect or not.
    for (TTreeView* tree : {Form1->TreeView1, Form1->TreeView3}) {
        SCOPED_TRACE(tree->Name());
        tree->OnChange = nullptr;
        TTreeNode* node = tree->Items->AddChild(nullptr, "PC\\C");
        tree->SetSelected(node);
        tree->SetFocus();
        QTreeWidget* widget = tree->treeWidget();
        const QColor highlight = QApplication::palette(widget).color(QPalette::Active, QPalette::Highlight);
        const QImage image = widget->viewport()->grab().toImage();
        const QRect row = widget->visualItemRect(node->item());
        // Skips the icon and a small gap. A row starting at 20 with 16-pixel icons gives 20 + 16 +
        // 4 = 40, so the strip checked runs from 40 to 79.
        const int textLeft = row.left() + widget->iconSize().width() + 4;
        EXPECT_GT(countPixels(image, highlight, QRect(textLeft, row.top(), 40, row.height())), 20);
        // The branch column left of the node must stay free of highlight, and so must the last 20
        // pixels of the row below; a full-row selection would colour the row's end.
        EXPECT_EQ(countPixels(image, highlight, QRect(0, row.top(), widget->indentation(), row.height())), 0);
        EXPECT_EQ(countPixels(image, highlight, QRect(row.right() - 20, row.top(), 20, row.height())), 0);
    }
}

TEST_F(ShownWindow, TreesDrawLinesAndButtons)
{
    TTreeView* tree = Form1->TreeView3;
    QTreeWidget* widget = tree->treeWidget();
    const QColor line(128, 128, 128);
    const int indent = widget->indentation();
    const QRect branches(0, 0, indent, widget->viewport()->height());
    // The empty tree gives a baseline of zero, so grey pixels counted later come from the added
    // nodes.
    EXPECT_EQ(countPixels(widget->viewport()->grab().toImage(), line, branches), 0);
    tree->Items->AddChild(nullptr, "PC\\a");
    tree->Items->AddChild(nullptr, "PC\\b");
    tree->Items->AddChild(nullptr, "PC\\c");
    // Dotted lines join the three roots in the branch column.
    const int dotted = countPixels(widget->viewport()->grab().toImage(), line, branches);
    EXPECT_GT(dotted, 10);
    // A node with children gets a box.
    TTreeNode* parent = tree->Items->Item(1);
    // The child goes under the middle root, so its box appears between lines that are already
    // drawn. The margin of 6 asks for clearly more than a stray pixel.
    tree->Items->AddChild(parent, "child");
    EXPECT_GT(countPixels(widget->viewport()->grab().toImage(), line, branches), dotted + 6);
}

TEST_F(ShownWindow, NodeTipShowsOnlyWhereTheTextIsCutOff)
{
    Form1->TreeView1->OnChange = nullptr;
    QTreeWidget* widget = Form1->TreeView1->treeWidget();
    TTreeNode* shortNode = Form1->TreeView1->Items->AddChild(nullptr, "WG");
    TTreeNode* longNode =
        Form1->TreeView1->Items->AddChild(nullptr, "A-WORKGROUP-WHOSE-NAME-IS-FAR-TOO-LONG-FOR-THE-TREE");
    auto tipOver = [&](TTreeNode* node) {
        // A tip left from the previous call would otherwise be mistaken for this node's.
        QToolTip::hideText();
        const QPoint pos = widget->visualItemRect(node->item()).center();
        // The help event is sent by hand, which avoids resting a real pointer on the node and
        // waiting for the tip delay.
        QHelpEvent help(QEvent::ToolTip, pos, widget->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(widget->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipOver(shortNode), QString());
    EXPECT_EQ(tipOver(longNode), vcl::toQString(longNode->Text()));
    QToolTip::hideText();
}

// ---------------------------------------------------------------- speed buttons

std::vector<TSpeedButton*> speedButtons()
{
    // The pointers are read from Form1 at the time of the call, so this may only be used once
    // SetUp has created the form.
    return {Form1->SpeedButton1, Form1->SpeedButton2, Form1->SpeedButton3, Form1->SpeedButton4,
            Form1->SpeedButton5, Form1->SpeedButton6, Form1->SpeedButton7, Form1->SpeedButton8,
            Form1->SpeedButton9, Form1->SpeedButton10};
}

TEST_F(ShownWindow, SpeedButtonsAreFlatPushButtonsWithHints)
{
    for (TSpeedButton* button : speedButtons()) {
        SCOPED_TRACE(button->Name());
        auto* tool = qobject_cast<QToolButton*>(button->widget());
        ASSERT_NE(tool, nullptr);
        // Auto-raise is the Qt setting that leaves out a tool button's frame until it is pointed
        // at or pressed.
        EXPECT_TRUE(tool->autoRaise());
        EXPECT_FALSE(tool->isCheckable());
        EXPECT_FALSE(tool->icon().isNull());
        // The buttons that store their own ShowHint show it; the list-view pair
        // takes it from the window, which shows none.
        const bool ownHint = button != Form1->SpeedButton2 && button != Form1->SpeedButton7;
        EXPECT_EQ(button->ShowHint(), ownHint);
        EXPECT_EQ(tool->toolTip(), ownHint ? vcl::toQString(button->Hint()) : QString());

        // Press and release are sent separately so that the state in between can be seen.
        QTest::mousePress(tool, Qt::LeftButton);
        EXPECT_TRUE(tool->isDown());
        QTest::mouseRelease(tool, Qt::LeftButton);
        EXPECT_FALSE(tool->isDown()); // never stays down
    }
}

TEST_F(ShownWindow, SpeedButtonShowsAFrameOnlyUnderThePointerOrPressed)
{
    auto* tool = qobject_cast<QToolButton*>(Form1->SpeedButton3->widget());
    // The ring along the edges lies outside the glyph.
    auto ring = [](const QImage& image) {
        // Gathers the distinct colours of the outermost pixels. One colour means a bare edge,
        // while a frame with light and dark sides gives at least two.
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        std::set<QRgb> colours;
        for (int x = 0; x < rgb.width(); ++x)
            colours.insert(rgb.pixel(x, 0)), colours.insert(rgb.pixel(x, rgb.height() - 1));
        for (int y = 0; y < rgb.height(); ++y)
            colours.insert(rgb.pixel(0, y)), colours.insert(rgb.pixel(rgb.width() - 1, y));
        return colours;
    };
    const QImage normal = tool->grab().toImage();
    EXPECT_EQ(ring(normal).size(), 1u) << "a flat button shows no frame";
    // The attribute stands in for a real pointer over the button. It is cleared again before the
    // pressed picture, so the two states are not mixed.
    tool->setAttribute(Qt::WA_UnderMouse, true);
    const QImage hovered = tool->grab().toImage();
    EXPECT_GT(ring(hovered).size(), 1u);
    tool->setAttribute(Qt::WA_UnderMouse, false);
    // setDown() changes the look without emitting a click, so the button's action does not run.
    tool->setDown(true);
    const QImage pressed = tool->grab().toImage();
    tool->setDown(false);
    EXPECT_GT(ring(pressed).size(), 1u);
    // Both states show a frame, but the pressed one has to look different from the hovered one.
    EXPECT_NE(pressed, hovered);
}

// ---------------------------------------------------------------- panels

TEST_F(ShownWindow, PanelsAreFlatAndBorderless)
{
    const QColor face = vcl::toQColor(clBtnFace);
    for (TRzPanel* panel : {Form1->RzPanel2, Form1->RzPanel3, Form1->RzPanel4, Form1->RzPanel5, Form1->RzPanel6,
                            Form1->RzPanel11}) {
        SCOPED_TRACE(panel->Name());
        const QImage image = panel->widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The four corners are enough to reveal a border or bevel, since either would run through
        // them.
        for (const QPoint& p : {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
                                QPoint(image.width() - 1, image.height() - 1)})
            EXPECT_EQ(QColor(image.pixel(p)).rgb(), face.rgb()) << p.x() << "," << p.y();
    }
    for (TRzPanel* strip : {Form1->RzPanel7, Form1->RzPanel9}) {
        // Transparency is what lets a long bar caption show through the strip, as the caption test
        // further down requires.
        EXPECT_TRUE(strip->Transparent());
        EXPECT_FALSE(strip->widget()->autoFillBackground());
    }
}

TEST_F(MainWindowTest, StatusBarKeepsTheSystemFont)
{
    EXPECT_TRUE(Form1->StatusBar1->UseSystemFont());
    EXPECT_EQ(Form1->StatusBar1->widget()->font(), QApplication::font("QStatusBar"));
    // Without this the first comparison could pass merely because the two fonts happen to be the
    // same.
    EXPECT_NE(Form1->StatusBar1->widget()->font(), Form1->Font().toQFont());
}

// A caption of the panel's own font as wide as `minimum` pixels or more.
QString captionAtLeast(const TRzPanel* panel, int minimum)
{
    const QFontMetrics metrics(panel->Font().toQFont());
    QString text = QStringLiteral("  远程主机共享资源【");
    // Grows the text step by step, and the closing bracket is added after the limit is met. The
    // result is therefore somewhat wider than `minimum`, and callers with an upper limit must
    // check it themselves.
    while (metrics.horizontalAdvance(text) < minimum)
        text += QStringLiteral("共享");
    return text + QStringLiteral("】");
}

// The height of `text` on one line in the panel's font.
int lineHeight(const TRzPanel* panel, const QString& text)
{
    // The rectangle is far wider than the captions used here and no word wrap is asked for, so the
    // height is that of a single line.
    return QFontMetrics(panel->Font().toQFont()).boundingRect(QRect(0, 0, 100000, 1000), Qt::AlignLeft, text).height();
}

TEST_F(ShownWindow, BarCaptionIsLeftAlignedAndVerticallyCentred)
{
    TRzPanel* bar = Form1->RzPanel5;
    const QString text = vcl::toQString(bar->Caption());
    const QRect caption = bar->captionRect();
    EXPECT_EQ(caption.left(), 0);
    // Whole-pixel halving can be off by one. In a bar 30 high, a text 13 high placed at 8 has its
    // centre at 14, while half the bar is 15.
    EXPECT_LE(std::abs(caption.center().y() - bar->Height() / 2), 1);
    EXPECT_EQ(caption.height(), lineHeight(bar, text));
    // The leading blanks indent the text.
    EXPECT_NEAR(caption.width(), QFontMetrics(bar->Font().toQFont()).horizontalAdvance(text), 1);
}

TEST_F(ShownWindow, LongCaptionRunsOnBehindTheStripAndWrapsOnlyPastTheBar)
{
    TRzPanel* bar = Form1->RzPanel6;
    TRzPanel* strip = Form1->RzPanel9;
    const QFontMetrics metrics(bar->Font().toQFont());
    // Taken before the caption is changed, as the picture to compare with.
    const QImage empty = bar->widget()->grab().toImage();

    // Wider than the room left of the strip, narrower than the bar: one line.
    const QString longer = captionAtLeast(bar, strip->Left() + 40);
    // Guards the case under test: in a narrow bar the text would also pass the right edge and wrap
    // for a different reason.
    ASSERT_LT(metrics.horizontalAdvance(longer), bar->Width());
    bar->SetCaption(vcl::fromQString(longer));
    EXPECT_EQ(bar->captionRect().height(), lineHeight(bar, longer));
    // The caption starts at the left edge and is at least 40 pixels wider than the room before the
    // strip, so 30 leaves some slack.
    EXPECT_GT(bar->captionRect().right(), strip->Left() + 30);
    // It shows through the strip, between and behind its buttons.
    const QImage shown = bar->widget()->grab().toImage();
    // The strip sits on the bar, so its Left() can be used directly as a position in the bar's
    // picture. Only its first 30 pixels are compared.
    EXPECT_GT(countDifferences(empty, shown, QRect(strip->Left(), 0, 30, bar->Height())), 0);

    // Wider than the whole bar: it wraps onto a further line.
    const QString widest = captionAtLeast(bar, bar->Width() + 30);
    bar->SetCaption(vcl::fromQString(widest));
    // Two lines or more, with 2 pixels of tolerance for spacing between lines.
    EXPECT_GE(bar->captionRect().height(), 2 * lineHeight(bar, widest) - 2);
    EXPECT_LE(bar->captionRect().width(), bar->Width());
}

// ---------------------------------------------------------------- cursor

TEST_F(MainWindowTest, FormCursorShowsOnlyOverItsOwnSurface)
{
    EXPECT_EQ(Form1->Cursor(), crSQLWait);
    EXPECT_EQ(Form1->widget()->cursor().shape(), Qt::BitmapCursor);
    // The list holds the form's children but not the form, whose own cursor is checked above.
    for (const auto& [name, control] : visibleControls()) {
        SCOPED_TRACE(name);
        // Every child sets its own cursor instead of taking the form's.
        EXPECT_TRUE(control->widget()->testAttribute(Qt::WA_SetCursor));
        // The splitter is the one exception, as it shows the resize cursor.
        EXPECT_EQ(control->widget()->cursor().shape(),
                  control == Form1->Splitter1 ? Qt::SplitVCursor : Qt::ArrowCursor);
    }
    // Going back to the default must also replace the bitmap cursor on the widget, not only the
    // stored value.
    Form1->SetCursor(crDefault);
    EXPECT_EQ(Form1->widget()->cursor().shape(), Qt::ArrowCursor);
}


// ---------------------------------------------------------------- accessibility

// What a screen reader is told: the window is a frame named by its caption, and
// every control is named by the caption a person reads or the hint they hover.
TEST_F(ShownWindow, ControlsAreNamedForScreenReadersByCaptionOrHint)
{
    auto named = [](TControl* control) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control->widget());
        return a ? a->text(QAccessible::Name) : QStringLiteral("<none>");
    };
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(Form1->widget());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("岫禾局域网文件传输   泊川岫禾软件工作室"));

    const char* hints[] = {"图标显示", "列表显示", "报表方式", "小图标方式", "上一级"};
    const std::vector<TSpeedButton*> buttons = speedButtons();
    ASSERT_EQ(buttons.size(), 10u);
    for (size_t i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(named(buttons[i]), QString::fromUtf8(hints[i % 5])) << buttons[i]->Name();

    EXPECT_EQ(named(Form1->btConn), QStringLiteral("获取网上邻居中 L"));
    EXPECT_EQ(named(Form1->Label1), vcl::toQString(Form1->Label1->Caption()));
    EXPECT_EQ(named(Form1->RzPanel5), vcl::toQString(Form1->RzPanel5->Caption()));
    EXPECT_FALSE(named(Form1->RzPanel5).trimmed().isEmpty());
    // The share bar is named anew whenever its caption changes.
    Form1->RzPanel6->SetCaption(vcl::ansiFromUtf8("  远程主机共享资源【ALPHA\\docs】"));
    EXPECT_EQ(named(Form1->RzPanel6), QStringLiteral("  远程主机共享资源【ALPHA\\docs】"));
}

} // namespace
