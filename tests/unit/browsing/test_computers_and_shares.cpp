// From a workgroup to its computers, from a computer to its shares, and the click
// that opens a share, over a scripted network.

#include "app/uCodeMain.h"
#include "tests/support/ScriptedNetwork.h"
#include "tests/support/PlatformTest.h"

#include <QApplication>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using smb::ScriptedNetwork;

namespace {

// The tests build a form over a scripted network, select tree nodes and check what each selection
// puts in the next tree. Selecting in TreeView1 fills TreeView2 with computers, selecting there
// fills TreeView3 with shares, and a click on TreeView3 tries to open the selected share. The
// scripted network answers with the entries or the open error set in the fixture, and keeps the
// queries so that a test can check the last one. It must be installed before the form is created,
// and a workgroup must be selected before a computer, as each tree is filled by the step before.
std::vector<AnsiString> nodeTexts(TTreeView* tree)
{
    std::vector<AnsiString> texts;
    for (int i = 0; i < tree->Items->Count(); ++i)
        texts.push_back(tree->Items->Item(i)->Text());
    return texts;
}

class Browsing : public ::testing::Test {
protected:
    void SetUp() override
    {
        network = std::make_shared<ScriptedNetwork>("Net");
        // The order fixes the indices that the tests pass to selectWorkgroup: 0 is HOMELAB, 1 is
        // EMPTY and 2 is GONE.
        network->containers().entries = {ScriptedNetwork::workgroupEntry("HOMELAB", "Net"),
                                         ScriptedNetwork::workgroupEntry("EMPTY", "Net"),
                                         ScriptedNetwork::workgroupEntry("GONE", "Net")};
        network->workgroup("HOMELAB").entries = {ScriptedNetwork::computerEntry("ALPHA", "Alpha", "Net"),
                                                 ScriptedNetwork::computerEntry("BRAVO", "Bravo", "Net")};
        network->workgroup("EMPTY");
        network->workgroup("GONE").openError = ERROR_NO_BROWSER_SERVERS_FOUND;
        // docs stands here twice and laser is a printer, so a listing that dropped duplicates or
        // kept only disks would give fewer than four nodes.
        network->computer("\\\\ALPHA").entries = {
            ScriptedNetwork::shareEntry("ALPHA", "docs", RESOURCETYPE_DISK, "Net"),
            ScriptedNetwork::shareEntry("ALPHA", vcl::ansiFromUtf8("资料"), RESOURCETYPE_DISK, "Net"),
            ScriptedNetwork::shareEntry("ALPHA", "laser", RESOURCETYPE_PRINT, "Net"),
            ScriptedNetwork::shareEntry("ALPHA", "docs", RESOURCETYPE_DISK, "Net")};
        smb::installNetworkProviders({network});
        Application->CreateForm(Form1);
        // Boxes recorded while the form was created are dropped, so a test that expects none, or
        // exactly one, counts only its own.
        takeRecordedBoxes();
    }
    void TearDown() override
    {
        // The form goes first, so that it is never alive without the network it was built on.
        delete Form1;
        Form1 = nullptr;
        smb::installNetworkProviders({});
    }
    void selectWorkgroup(int index) { Form1->TreeView1->SetSelected(Form1->TreeView1->Items->Item(index)); }
    void selectComputer(int index) { Form1->TreeView2->SetSelected(Form1->TreeView2->Items->Item(index)); }

    std::shared_ptr<ScriptedNetwork> network;
};

TEST_F(Browsing, SelectingAWorkgroupListsItsComputersWithoutTheirBackslashes)
{
    selectWorkgroup(0);
    EXPECT_EQ(nodeTexts(Form1->TreeView2), (std::vector<AnsiString>{"ALPHA", "BRAVO"}));
    TTreeNode* alpha = Form1->TreeView2->Items->Item(0);
    EXPECT_EQ(alpha->ImageIndex(), 2);
    EXPECT_EQ(alpha->SelectedIndex(), 0);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    // The container names the workgroup by the node's text, with no provider.
    const smb::NetQuery& query = network->queries().back();
    EXPECT_EQ(query.level, smb::NetLevel::WorkgroupComputers);
    EXPECT_EQ(query.name, "HOMELAB");
    EXPECT_EQ(query.scope, RESOURCE_GLOBALNET);
    EXPECT_EQ(query.type, RESOURCETYPE_DISK);
    EXPECT_EQ(query.usage, RESOURCEUSAGE_CONTAINER);
}

TEST_F(Browsing, AWorkgroupWithoutComputersOrUnreachableEmptiesTheComputerTree)
{
    // HOMELAB is selected again in each round, so the tree holds two nodes before the second
    // selection and a count of 0 proves that they were removed.
    for (int index : {1, 2}) {
        selectWorkgroup(0);
        ASSERT_EQ(Form1->TreeView2->Items->Count(), 2);
        selectWorkgroup(index);
        EXPECT_EQ(Form1->TreeView2->Items->Count(), 0);
        EXPECT_EQ(Screen->Cursor(), crDefault);
    }
    EXPECT_TRUE(takeRecordedBoxes().empty());
}

TEST_F(Browsing, TheEditedLabelIsTheWorkgroupNameUsed)
{
    // Node 1 was EMPTY when the tree was filled. PC01 can only appear if the query takes the
    // node's present text, since EMPTY has no computers.
    network->workgroup("RENAMED").entries = {ScriptedNetwork::computerEntry("PC01", "", "Net")};
    Form1->TreeView1->Items->Item(1)->SetText("RENAMED");
    selectWorkgroup(1);
    EXPECT_EQ(nodeTexts(Form1->TreeView2), (std::vector<AnsiString>{"PC01"}));
}

TEST_F(Browsing, SelectingAComputerListsEveryShareAsComputerBackslashShare)
{
    selectWorkgroup(0);
    selectComputer(0);
    EXPECT_EQ(nodeTexts(Form1->TreeView3),
              (std::vector<AnsiString>{"ALPHA\\docs", vcl::ansiFromUtf8("ALPHA\\资料"), "ALPHA\\laser", "ALPHA\\docs"}));
    for (int i = 0; i < Form1->TreeView3->Items->Count(); ++i) {
        EXPECT_EQ(Form1->TreeView3->Items->Item(i)->ImageIndex(), 0);
        EXPECT_EQ(Form1->TreeView3->Items->Item(i)->SelectedIndex(), 0);
    }
    EXPECT_EQ(Form1->StatusBar1->SimpleText(), vcl::ansiFromUtf8("列举完成"));
    EXPECT_EQ(Form1->Cursor(), crDefault);
    const smb::NetQuery& query = network->queries().back();
    EXPECT_EQ(query.level, smb::NetLevel::ComputerShares);
    EXPECT_EQ(query.name, "ALPHA");
    // Unlike the workgroup query, which asks for disks, this one asks for any type, which is why
    // the printer share is among the four.
    EXPECT_EQ(query.type, RESOURCETYPE_ANY);
    EXPECT_EQ(query.usage, RESOURCEUSAGE_CONNECTABLE);
}

TEST_F(Browsing, AComputerThatCannotBeReachedLeavesAnEmptyShareTreeAndTheDoneText)
{
    selectWorkgroup(0);
    selectComputer(0);
    // Four shares must be there first, or the empty tree below would prove nothing.
    ASSERT_EQ(Form1->TreeView3->Items->Count(), 4);
    selectComputer(1); // BRAVO is not declared: its open fails
    EXPECT_EQ(Form1->TreeView3->Items->Count(), 0);
    EXPECT_EQ(Form1->StatusBar1->SimpleText(), vcl::ansiFromUtf8("列举完成"));
    EXPECT_TRUE(takeRecordedBoxes().empty());
}

TEST_F(Browsing, ChangingTheWorkgroupEmptiesTheShareTreeThroughTheComputerTree)
{
    selectWorkgroup(0);
    selectComputer(0);
    ASSERT_GT(Form1->TreeView3->Items->Count(), 0);
    // EMPTY has no computers, so no new computer gets selected; the old shares must go because the
    // computer tree was emptied.
    selectWorkgroup(1);
    EXPECT_EQ(Form1->TreeView2->Items->Count(), 0);
    EXPECT_EQ(Form1->TreeView3->Items->Count(), 0);
}

TEST_F(Browsing, EntriesWithShortOrMissingNamesGiveEmptyTexts)
{
    network->workgroup("HOMELAB").entries = {ScriptedNetwork::computerEntry("X", "", "Net")};
    // One backslash is shorter than the two that normally stand before a computer name, so
    // removing that prefix must not run past the end.
    network->workgroup("HOMELAB").entries[0].remoteName = "\\";
    // The entry is copied before the copy loses its name, so the list holds one name that is too
    // short and one that is missing. Both still get a node, with an empty text.
    network->workgroup("HOMELAB").entries.push_back(network->workgroup("HOMELAB").entries[0]);
    network->workgroup("HOMELAB").entries[1].remoteName.reset();
    selectWorkgroup(0);
    EXPECT_EQ(nodeTexts(Form1->TreeView2), (std::vector<AnsiString>{"", ""}));
}

TEST_F(Browsing, ClickingAnEmptyShareTreeOrOneWithoutSelectionDoesNothing)
{
    // The first click meets a tree without nodes, the second a tree with four nodes and no
    // selection.
    CallHandler([] { Form1->TreeView3Click(Form1->TreeView3); });
    selectWorkgroup(0);
    selectComputer(0);
    Form1->TreeView3->SetSelected(nullptr);
    CallHandler([] { Form1->TreeView3Click(Form1->TreeView3); });
    EXPECT_TRUE(takeRecordedBoxes().empty());
    EXPECT_EQ(Form1->ShellListView1->Root(), "rfInternet");
    EXPECT_EQ(Form1->RzPanel6->Caption(), "");
}

TEST_F(Browsing, AShareThatCannotBeOpenedShowsTheErrorAndChangesNothing)
{
    selectWorkgroup(0);
    selectComputer(0);
    // Node 0 reads ALPHA\docs, and the path in the expected message has the two leading
    // backslashes put back.
    Form1->TreeView3->SetSelected(Form1->TreeView3->Items->Item(0));
    CallHandler([] { Form1->TreeView3Click(Form1->TreeView3); });
    const auto boxes = takeRecordedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The message ends in a quote, so no full stop is added.
    EXPECT_EQ(boxes[0].text, "Error setting path: \"\\\\ALPHA\\docs\"");
    EXPECT_EQ(Form1->ShellListView1->Root(), "rfInternet");
    EXPECT_EQ(Form1->RzPanel6->Caption(), "");
}


TEST_F(Browsing, TheListingsDescribeTheirContainersByTheRecordsTheyFill)
{
    selectWorkgroup(0);
    selectComputer(0);
    const std::vector<smb::NetQuery>& queries = network->queries();
    ASSERT_GE(queries.size(), 2u);
    using Record = smb::NetQuery::Record;
    const Record computers{RESOURCE_CONNECTED, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_SERVER, RESOURCEUSAGE_CONTAINER,
                           std::nullopt, AnsiString("HOMELAB"), std::nullopt, std::nullopt};
    const Record shares{0, 0, 0, 0, std::nullopt, AnsiString("\\\\ALPHA"), std::nullopt, std::nullopt};
    EXPECT_TRUE(queries[queries.size() - 2].container == computers);
    EXPECT_TRUE(queries.back().container == shares);
}

// What the window shows while the network is read: the hourglass over the whole
// application for the workgroups and computers; for the shares, the status bar and
// the window's own cursor still as the previous listing left them.
TEST_F(Browsing, WhileTheNetworkIsReadTheHourglassShowsAndTheShareTextsWait)
{
    struct Seen {
        smb::NetLevel level;
        bool hourglass;
        AnsiString status;
        bool ownCursorShown;
    };
    std::vector<Seen> seen;
    network->onOpen = [&](const smb::NetQuery& query) {
        const QCursor* shown = QApplication::overrideCursor();
        seen.push_back({query.level, shown && shown->shape() == Qt::WaitCursor, Form1->StatusBar1->SimpleText(),
                        Form1->widget()->cursor().shape() != Qt::ArrowCursor});
    };
    CallHandler([] { Form1->btConnClick(Form1->btConn); });
    selectWorkgroup(0);
    selectComputer(0);
    selectComputer(1);
    network->onOpen = nullptr;

    const AnsiString done = vcl::ansiFromUtf8("列举完成");
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].level, smb::NetLevel::TopLevel);
    EXPECT_EQ(seen[1].level, smb::NetLevel::ProviderContainers);
    EXPECT_EQ(seen[2].level, smb::NetLevel::WorkgroupComputers);
    for (int i : {0, 1, 2})
        EXPECT_TRUE(seen[i].hourglass) << i;
    // The first share listing: no text yet, and the window's cursor from its resource.
    EXPECT_EQ(seen[3].level, smb::NetLevel::ComputerShares);
    EXPECT_EQ(seen[3].status, "");
    EXPECT_TRUE(seen[3].ownCursorShown);
    // The second: the text and the default cursor the first one ended with.
    EXPECT_EQ(seen[4].status, done);
    EXPECT_FALSE(seen[4].ownCursorShown);
    EXPECT_FALSE(seen[3].hourglass || seen[4].hourglass);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Form1->StatusBar1->SimpleText(), done);
}

// The trees as a person uses them: mouse presses and releases on the shown window.
class BrowsingByMouse : public Browsing {
protected:
    void SetUp() override
    {
        Browsing::SetUp();
        Form1->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1->widget()));
    }
    static QWidget* viewport(TTreeView* tree) { return tree->treeWidget()->viewport(); }
    static QPoint nodePoint(TTreeView* tree, int index)
    {
        return tree->treeWidget()->visualItemRect(tree->Items->Item(index)->item()).center();
    }
    void listShares()
    {
        selectWorkgroup(0);
        selectComputer(0);
        ASSERT_EQ(Form1->TreeView3->Items->Count(), 4);
    }
};

TEST_F(BrowsingByMouse, RightAndMiddleClicksNeitherSelectANodeNorList)
{
    TTreeView* tree = Form1->TreeView1;
    ASSERT_EQ(tree->Selected(), nullptr);
    const size_t queries = network->queries().size();
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mouseClick(viewport(tree), button, {}, nodePoint(tree, 0));
        QTest::mouseDClick(viewport(tree), button, {}, nodePoint(tree, 0));
        EXPECT_EQ(tree->Selected(), nullptr) << button;
        EXPECT_EQ(Form1->TreeView2->Items->Count(), 0) << button;
        EXPECT_EQ(network->queries().size(), queries) << button;
    }
    QTest::mouseClick(viewport(tree), Qt::LeftButton, {}, nodePoint(tree, 0));
    EXPECT_EQ(tree->Selected(), tree->Items->Item(0));
    EXPECT_EQ(Form1->TreeView2->Items->Count(), 2);
}

// Whether a press on the first share and a release somewhere is a click: a click
// opens the selected share, which this scripted network cannot, so it shows the box.
TEST_F(BrowsingByMouse, OnlyAPressAndReleaseWithoutADragOnTheShareTreeIsAClick)
{
    listShares();
    TTreeView* tree = Form1->TreeView3;
    const QPoint first = nodePoint(tree, 0);
    const QPoint second = nodePoint(tree, 1);
    const QPoint outside(-20, first.y());
    const QPoint below(first.x(), viewport(tree)->height() - 5);
    const int slight = QApplication::startDragDistance() / 2;
    struct Case {
        const char* name;
        std::vector<QPoint> moves;
        QPoint release;
        bool clicks;
    } cases[] = {
        {"release where pressed", {}, first, true},
        {"a move within the drag distance", {first + QPoint(slight, 0)}, first + QPoint(slight, 0), true},
        {"release on another share", {second}, second, false},
        {"dragged out and released outside", {outside}, outside, false},
        {"dragged away and back", {second, first}, first, false},
    };
    for (const Case& c : cases) {
        tree->SetSelected(nullptr);
        QTest::mousePress(viewport(tree), Qt::LeftButton, {}, first);
        for (const QPoint& p : c.moves)
            QTest::mouseMove(viewport(tree), p);
        QTest::mouseRelease(viewport(tree), Qt::LeftButton, {}, c.release);
        EXPECT_EQ(tree->Selected(), tree->Items->Item(0)) << c.name;
        const auto boxes = takeRecordedBoxes();
        EXPECT_EQ(boxes.size(), c.clicks ? 1u : 0u) << c.name;
        if (c.clicks && !boxes.empty()) {
            EXPECT_EQ(boxes[0].text, "Error setting path: \"\\\\ALPHA\\docs\"") << c.name;
        }
    }
    // The empty area below the nodes is the tree too: the click opens the selected share.
    tree->SetSelected(tree->Items->Item(1));
    QTest::mouseClick(viewport(tree), Qt::LeftButton, {}, below);
    const auto boxes = takeRecordedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, vcl::ansiFromUtf8("Error setting path: \"\\\\ALPHA\\资料\""));
}

} // namespace
