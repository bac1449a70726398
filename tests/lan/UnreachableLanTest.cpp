// The real window when a computer stops answering: CHARLIE's cable is pulled
// after the window has seen it. Each action ends as it would for a computer that
// was never there (an empty tree or folder, or the box where one is shown), and
// promptly: the bounds here only catch a hang, the waits themselves are the
// benchmarks' business.

#include "app/uCodeMain.h"
#include "tests/support/PlatformTest.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool link(const char* state)
{
    const std::string command = "'" + env("LANXFER_LAN_CTL") + "' link charlie " + state;
    return std::system(command.c_str()) == 0;
}

TTreeNode* nodeNamed(TTreeView* tree, const AnsiString& text)
{
    for (int i = 0; i < tree->Items->Count(); ++i)
        if (tree->Items->Item(i)->Text() == text)
            return tree->Items->Item(i);
    return nullptr;
}

constexpr qint64 kHangMs = 10000;
// The user looks at the window a while before the next click: long enough that
// a connection is checked (echo) before it is used again, with either of the
// request time-outs (2 s for the window, 5 s for the copies).
constexpr std::chrono::milliseconds kAWhile{5500};

class LanGone : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (env("LANXFER_LAN_ROLE") != "client" || env("LANXFER_LAN_CTL").empty())
            GTEST_SKIP() << "runs inside the test LAN (run-lan-tests)";
        m_live = true;
        Application->CreateForm(Form1);
        takeRecordedBoxes();
        selectWorkgroup("OFFICE");
        ASSERT_TRUE(nodeNamed(Form1->TreeView2, "CHARLIE"));
    }
    void TearDown() override
    {
        if (!m_live)
            return;
        EXPECT_TRUE(link("up"));
        delete Form1;
        Form1 = nullptr;
    }
    void selectWorkgroup(const char* name)
    {
        TTreeNode* node = nodeNamed(Form1->TreeView1, name);
        ASSERT_TRUE(node) << name;
        Form1->TreeView1->SetSelected(node);
    }
    void selectCharlie() { Form1->TreeView2->SetSelected(nodeNamed(Form1->TreeView2, "CHARLIE")); }
    void openReports()
    {
        Form1->TreeView3->SetSelected(nodeNamed(Form1->TreeView3, "CHARLIE\\reports"));
        CallHandler([] { Form1->TreeView3Click(Form1->TreeView3); });
    }

private:
    bool m_live = false;
};

TEST_F(LanGone, AComputerThatNoLongerAnswersGivesAnEmptyShareTree)
{
    // Seen once, so that this process has been to it.
    selectCharlie();
    ASSERT_TRUE(nodeNamed(Form1->TreeView3, "CHARLIE\\reports"));
    selectWorkgroup("HOMELAB");
    selectWorkgroup("OFFICE");
    ASSERT_EQ(Form1->TreeView3->Items->Count(), 0);

    ASSERT_TRUE(link("down"));
    std::this_thread::sleep_for(kAWhile);
    QElapsedTimer timer;
    timer.start();
    selectCharlie();
    EXPECT_LT(timer.elapsed(), kHangMs);
    EXPECT_EQ(Form1->TreeView3->Items->Count(), 0);
    EXPECT_TRUE(takeRecordedBoxes().empty());
}

TEST_F(LanGone, AShareThatCanNoLongerBeReachedShowsTheBoxAndKeepsTheView)
{
    selectCharlie();
    ASSERT_TRUE(nodeNamed(Form1->TreeView3, "CHARLIE\\reports"));
    const AnsiString before = Form1->ShellListView1->Root();
    ASSERT_TRUE(link("down"));
    QElapsedTimer timer;
    timer.start();
    openReports();
    EXPECT_LT(timer.elapsed(), kHangMs);
    const auto boxes = takeRecordedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error setting path: \"\\\\CHARLIE\\reports\"");
    EXPECT_EQ(Form1->ShellListView1->Root(), before);
}

TEST_F(LanGone, RereadingAShareAfterItsComputerWentEmptiesTheView)
{
    selectCharlie();
    openReports();
    ASSERT_TRUE(takeRecordedBoxes().empty());
    ASSERT_EQ(Form1->ShellListView1->ItemCount(), 1); // q1.txt
    ASSERT_TRUE(link("down"));
    std::this_thread::sleep_for(kAWhile);
    QElapsedTimer timer;
    timer.start();
    CallHandler([] { Form1->ShellListView1->Refresh(); });
    EXPECT_LT(timer.elapsed(), kHangMs);
    EXPECT_EQ(Form1->ShellListView1->ItemCount(), 0);
    EXPECT_TRUE(takeRecordedBoxes().empty());
}

} // namespace
