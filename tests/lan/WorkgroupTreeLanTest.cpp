// The workgroup tree of the real window against a real Samba LAN, and on a
// machine with no network but loopback.

#include "app/uCodeMain.h"
#include "tests/support/PlatformTest.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The pointer is tested first because a std::string must not be built from null; an unset role
// matches none.
bool inRole(const char* role)
{
    const char* r = std::getenv("LANXFER_LAN_ROLE");
    return r && std::string(r) == role;
}

// Keeps the order of the tree, which the comparison with the delivered names depends on.
std::vector<AnsiString> nodeTexts(TTreeView* tree)
{
    std::vector<AnsiString> texts;
    for (int i = 0; i < tree->Items->Count(); ++i)
        texts.push_back(tree->Items->Item(i)->Text());
    return texts;
}

// The workgroups as the networking API delivers them, provider by provider.
std::vector<AnsiString> deliveredWorkgroups()
{
    std::vector<NETRESOURCEA> providers;
    std::vector<AnsiString> names;
    const OneBatchOutcome top = EnumNetworkContainerOneBatch(
        RESOURCE_GLOBALNET, RESOURCETYPE_DISK, RESOURCEUSAGE_CONTAINER, nullptr,
        [&](NETRESOURCEA& p) { providers.push_back(p); });
    for (NETRESOURCEA& provider : providers)
        EnumNetworkContainer(RESOURCE_GLOBALNET, RESOURCETYPE_DISK, RESOURCEUSAGE_CONTAINER, &provider,
                             [&](NETRESOURCEA& e) { names.push_back(e.lpRemoteName ? e.lpRemoteName : ""); });
    // The provider records were copied as structures, so their strings still point into this
    // buffer. It can be freed only after the second enumeration has used them.
    FreeMem(top.buffer);
    return names;
}

TEST(LanWindow, TheLansWorkgroupsAppearInTheTreeAsTheProviderDeliversThem)
{
    if (!inRole("client"))
        GTEST_SKIP() << "runs inside the test LAN (run-lan-tests)";
    takeRecordedBoxes();
    Application->CreateForm(Form1);
    const std::vector<AnsiString> shown = nodeTexts(Form1->TreeView1);

    QStringList expected = QString::fromLocal8Bit(std::getenv("LANXFER_LAN_WORKGROUPS")).split(QLatin1Char(','));
    std::vector<AnsiString> sortedShown = shown;
    std::sort(sortedShown.begin(), sortedShown.end());
    expected.sort();
    std::vector<AnsiString> sortedExpected;
    for (const QString& wg : expected)
        sortedExpected.push_back(vcl::utf8ToAnsi(wg.toStdString()));
    EXPECT_EQ(sortedShown, sortedExpected);
    EXPECT_EQ(shown, deliveredWorkgroups());
    for (int i = 0; i < Form1->TreeView1->Items->Count(); ++i)
        EXPECT_EQ(Form1->TreeView1->Items->Item(i)->ImageIndex(), 1);
    EXPECT_TRUE(takeRecordedBoxes().empty());
    EXPECT_EQ(Screen->Cursor(), crDefault);
    delete Form1;
    Form1 = nullptr;
}

TTreeNode* nodeNamed(TTreeView* tree, const AnsiString& text)
{
    for (int i = 0; i < tree->Items->Count(); ++i)
        if (tree->Items->Item(i)->Text() == text)
            return tree->Items->Item(i);
    return nullptr;
}

// The road to a share as a person takes it: the workgroup, the computer, and a
// mouse click on the share, which opens it beside this machine and names it in
// the bar above it.
TEST(LanWindow, AClickOnAShareOpensItAndTheBarNamesIt)
{
    if (!inRole("client"))
        GTEST_SKIP() << "runs inside the test LAN (run-lan-tests)";
    takeRecordedBoxes();
    Application->CreateForm(Form1);
    Form1->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1->widget()));
    TTreeNode* homelab = nodeNamed(Form1->TreeView1, "HOMELAB");
    ASSERT_NE(homelab, nullptr);
    Form1->TreeView1->SetSelected(homelab);
    TTreeNode* alpha = nodeNamed(Form1->TreeView2, "ALPHA");
    ASSERT_NE(alpha, nullptr);
    Form1->TreeView2->SetSelected(alpha);
    TTreeNode* docs = nodeNamed(Form1->TreeView3, "ALPHA\\docs");
    ASSERT_NE(docs, nullptr);

    QTreeWidget* shares = Form1->TreeView3->treeWidget();
    QTest::mouseClick(shares->viewport(), Qt::LeftButton, {}, shares->visualItemRect(docs->item()).center());
    EXPECT_TRUE(takeRecordedBoxes().empty());
    EXPECT_EQ(Form1->ShellListView1->Root(), "\\\\ALPHA\\docs");
    EXPECT_GT(Form1->ShellListView1->ItemCount(), 0);
    const AnsiString caption = vcl::ansiFromUtf8("  远程主机共享资源【ALPHA\\docs】");
    EXPECT_EQ(Form1->RzPanel6->Caption(), caption);
    EXPECT_EQ(Form1->RzPanel6->widget()->accessibleName(), vcl::toQString(caption));
    delete Form1;
    Form1 = nullptr;
}

// A Chinese Windows network: the workgroup's and the computer's names travel in
// GBK. They show as the user named them, and the road through them opens the share.
TEST(LanWindow, GbkNamesShowAsWrittenAndLeadToTheShare)
{
    if (!inRole("client"))
        GTEST_SKIP() << "runs inside the test LAN (run-lan-tests)";
    const AnsiString workgroup = vcl::utf8ToAnsi(std::getenv("LANXFER_LAN_GBK_WORKGROUP"));
    const AnsiString computer = vcl::utf8ToAnsi(std::getenv("LANXFER_LAN_GBK_COMPUTER"));
    const AnsiString share = computer + "\\" + vcl::utf8ToAnsi("账目");
    takeRecordedBoxes();
    Application->CreateForm(Form1);

    TTreeNode* wg = nodeNamed(Form1->TreeView1, workgroup);
    ASSERT_TRUE(wg) << ::testing::PrintToString(nodeTexts(Form1->TreeView1));
    Form1->TreeView1->SetSelected(wg);
    EXPECT_EQ(nodeTexts(Form1->TreeView2), std::vector<AnsiString>{computer});
    ASSERT_TRUE(nodeNamed(Form1->TreeView2, computer));
    Form1->TreeView2->SetSelected(nodeNamed(Form1->TreeView2, computer));
    EXPECT_EQ(nodeTexts(Form1->TreeView3), std::vector<AnsiString>{share});
    ASSERT_TRUE(nodeNamed(Form1->TreeView3, share));
    Form1->TreeView3->SetSelected(nodeNamed(Form1->TreeView3, share));
    CallHandler([] { Form1->TreeView3Click(Form1->TreeView3); });

    EXPECT_TRUE(takeRecordedBoxes().empty());
    EXPECT_EQ(Form1->ShellListView1->Root(), "\\\\" + share);
    ASSERT_EQ(Form1->ShellListView1->ItemCount(), 1);
    EXPECT_EQ(Form1->ShellListView1->Items()->Item(0)->Caption(), vcl::utf8ToAnsi("一月.txt"));
    delete Form1;
    Form1 = nullptr;
}

TEST(NoNetworkWindow, TheWindowOpensPromptlyWithAnEmptyTreeAndNoMessage)
{
    if (!inRole("lonely"))
        GTEST_SKIP() << "runs in a namespace with only loopback (run-lan-tests)";
    takeRecordedBoxes();
    QElapsedTimer timer;
    timer.start();
    Application->CreateForm(Form1);
    // Generous: the real figure is a benchmark's business.
    EXPECT_LT(timer.elapsed(), 10000);
    // The tree is read directly after creation with no event loop in between, so whatever fills it
    // must have finished by then.
    EXPECT_EQ(Form1->TreeView1->Items->Count(), 0);
    EXPECT_TRUE(takeRecordedBoxes().empty());
    EXPECT_EQ(Screen->Cursor(), crDefault);
    delete Form1;
    Form1 = nullptr;
}

} // namespace
