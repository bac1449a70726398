// The real window on a LAN whose hosts have SMB1 off and announce themselves
// with wsdd only (run-lan-tests with LANXFER_LAN_KIND=wsd), beside a host that
// answers WS-Discovery with hostile answers: its workgroups, then a workgroup's
// computers, then a computer's shares, and a share opened in the lower view.

#include "app/uCodeMain.h"
#include "tests/support/PlatformTest.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::vector<AnsiString> texts(TTreeView* tree)
{
    std::vector<AnsiString> out;
    for (int i = 0; i < tree->Items->Count(); ++i)
        out.push_back(tree->Items->Item(i)->Text());
    return out;
}

std::vector<AnsiString> sorted(std::vector<AnsiString> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

TTreeNode* node(TTreeView* tree, const AnsiString& text)
{
    for (int i = 0; i < tree->Items->Count(); ++i)
        if (tree->Items->Item(i)->Text() == text)
            return tree->Items->Item(i);
    return nullptr;
}

std::vector<AnsiString> fileNames(TShellListView* view)
{
    std::vector<AnsiString> out;
    for (int i = 0; i < view->Items()->Count(); ++i)
        out.push_back(view->Items()->Item(i)->Caption());
    return out;
}

class WsdOnlyLan : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (env("LANXFER_LAN_ROLE") != "client" || env("LANXFER_LAN_KIND") != "wsd")
            GTEST_SKIP() << "runs on a LAN of wsdd hosts (LANXFER_LAN_KIND=wsd run-lan-tests)";
        takeRecordedBoxes();
        Application->CreateForm(Form1);
    }
    void TearDown() override
    {
        delete Form1;
        Form1 = nullptr;
    }
};

TEST_F(WsdOnlyLan, TheWindowGoesFromWorkgroupsToComputersToSharesAndOpensOne)
{
    // Filled at start-up, as a press of the button fills it.
    EXPECT_EQ(sorted(texts(Form1->TreeView1)), (std::vector<AnsiString>{"HOMELAB", "LAB"}));
    for (int i = 0; i < Form1->TreeView1->Items->Count(); ++i)
        EXPECT_EQ(Form1->TreeView1->Items->Item(i)->ImageIndex(), 1);

    const struct {
        const char* workgroup;
        const char* computer;
        const char* share;
        const char* file;
    } roads[] = {{"LAB", "FOXTROT", "FOXTROT\\projects", "plan.txt"}, {"HOMELAB", "ECHO", "ECHO\\media", "welcome.txt"}};
    for (const auto& r : roads) {
        SCOPED_TRACE(r.workgroup);
        TTreeNode* workgroup = node(Form1->TreeView1, r.workgroup);
        ASSERT_TRUE(workgroup);
        Form1->TreeView1->SetSelected(workgroup);
        EXPECT_EQ(texts(Form1->TreeView2), (std::vector<AnsiString>{r.computer}));

        Form1->TreeView2->SetSelected(Form1->TreeView2->Items->Item(0));
        EXPECT_EQ(texts(Form1->TreeView3), (std::vector<AnsiString>{r.share}));
        EXPECT_EQ(Form1->StatusBar1->SimpleText(), vcl::ansiFromUtf8("列举完成"));

        Form1->TreeView3->SetSelected(Form1->TreeView3->Items->Item(0));
        CallHandler([] { Form1->TreeView3Click(Form1->TreeView3); });
        EXPECT_EQ(Form1->ShellListView1->Root(), AnsiString("\\\\") + r.share);
        EXPECT_EQ(fileNames(Form1->ShellListView1), (std::vector<AnsiString>{r.file}));
        EXPECT_EQ(Form1->RzPanel6->Caption(),
                  vcl::ansiFromUtf8("  远程主机共享资源【") + r.share + vcl::ansiFromUtf8("】"));
    }
    EXPECT_TRUE(takeRecordedBoxes().empty());
}

TEST_F(WsdOnlyLan, HostileAnswersAddNothingAndLeadNowhere)
{
    ASSERT_FALSE(env("LANXFER_LAN_TRAP_LOG").empty()) << "the LAN has no hostile host";
    // Pressed again and again: every listing the same, and nothing ever fetched
    // from the address that hostile answers point to.
    for (int i = 0; i < 3; ++i) {
        CallHandler([] { Form1->btConnClick(Form1->btConn); });
        EXPECT_EQ(sorted(texts(Form1->TreeView1)), (std::vector<AnsiString>{"HOMELAB", "LAB"}));
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(env("LANXFER_LAN_TRAP_LOG"))));
    EXPECT_TRUE(takeRecordedBoxes().empty());
    QFile log(QString::fromStdString(env("LANXFER_LAN_HOSTILE_LOG")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("probe from")) << "the hostile host was never asked";
}

} // namespace
