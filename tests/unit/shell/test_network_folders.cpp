// The network folders' names, URLs and parents: what is decided without asking
// the network. Nothing here opens a connection; the one test that calls into
// the network does so in a network namespace of its own that has no interface.

#include "platform/shell/ShellNamespace.h"
#include "platform/smb/SmbFiles.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace {

using shell::ItemKind;
using shell::ShellItem;

// Source literals are decoded as UTF-8, so the Chinese names in the tables reach the code as real
// characters. Expected server, share and name values stay plain std::string and are compared as
// UTF-8 bytes.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

smb::UncPath unc(std::string server, std::string share, std::vector<std::string> parts)
{
    smb::UncPath path;
    path.smb = true;
    path.server = std::move(server);
    path.share = std::move(share);
    path.parts = std::move(parts);
    return path;
}

TEST(UncText, EveryNameIsPercentEncodedInTheUrl)
{
    const struct {
        smb::UncPath path;
        const char* url;
        const char* text;
    } cases[] = {
        {unc("ALPHA", "", {}), "smb://ALPHA/", "\\\\ALPHA"},
        {unc("ALPHA", "资料", {"说明.txt"}), "smb://ALPHA/%E8%B5%84%E6%96%99/%E8%AF%B4%E6%98%8E.txt",
         "\\\\ALPHA\\资料\\说明.txt"},
        // Characters that would end a name, start a query or fragment, or escape.
        {unc("10.77.0.11", "a b", {"x#y?z%41", "p;q@r"}), "smb://10.77.0.11/a%20b/x%23y%3Fz%2541/p%3Bq%40r",
         "\\\\10.77.0.11\\a b\\x#y?z%41\\p;q@r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(c.path.url(), c.url);
        EXPECT_EQ(c.path.qtext(), u(c.text));
        std::optional<smb::UncPath> back = smb::parseUnc(u(c.text));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->url(), c.url);
    }
}

// The display name is left empty on purpose of the tests: parents have to get theirs from the
// path. The workgroup is empty unless given, which stands for a computer whose workgroup is not
// known.
ShellItem smbItem(const char* path, bool folder = true, const char* workgroup = "")
{
    ShellItem item{ItemKind::SmbPath, u(path), QString(), folder};
    item.workgroup = u(workgroup);
    return item;
}

// Collects the parents from the nearest upwards; the starting item itself is not in the result.
// The limit of ten ends the loop should parentFolder() never report the top, so that such an error
// fails the size check instead of hanging the test.
std::vector<ShellItem> chainUp(ShellItem item)
{
    std::vector<ShellItem> chain;
    ShellItem parent;
    while (shell::parentFolder(item, parent) && chain.size() < 10) {
        chain.push_back(parent);
        item = parent;
    }
    return chain;
}

TEST(NetworkFolders, GoingUpLeadsThroughShareComputerAndWorkgroupToTheDesktop)
{
    // The workgroup is given only on the file at the bottom. Each step up has to hand it on, or
    // the computer could not lead to HOMELAB and the chain would come out one entry shorter.
    const std::vector<ShellItem> chain = chainUp(smbItem("\\\\ALPHA\\资料\\sub\\说明.txt", false, "HOMELAB"));
    const std::vector<std::pair<ItemKind, QString>> expected = {
        {ItemKind::SmbPath, u("\\\\ALPHA\\资料\\sub")}, {ItemKind::SmbPath, u("\\\\ALPHA\\资料")},
        {ItemKind::Computer, u("\\\\ALPHA")},         {ItemKind::Workgroup, u("HOMELAB")},
        {ItemKind::Network, QString()},               {ItemKind::Desktop, QString()},
    };
    // Stops the test on a wrong length, because the loop and the checks after it index both lists
    // without a bounds check.
    ASSERT_EQ(chain.size(), expected.size());
    for (size_t i = 0; i < chain.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(chain[i].kind, expected[i].first);
        EXPECT_EQ(chain[i].path, expected[i].second);
        EXPECT_TRUE(chain[i].folder);
    }
    EXPECT_EQ(chain[0].displayName, u("sub"));
    EXPECT_EQ(chain[1].displayName, u("资料"));
    EXPECT_EQ(chain[2].displayName, u("ALPHA"));
    EXPECT_EQ(chain[2].workgroup, u("HOMELAB"));
    EXPECT_EQ(chain[3].displayName, u("HOMELAB"));
}

TEST(NetworkFolders, ComputerOfNoKnownWorkgroupGoesUpToNetwork)
{
    // With an empty workgroup the Workgroup step is left out: share, then computer, Network and
    // Desktop, which makes three parents.
    const std::vector<ShellItem> chain = chainUp(smbItem("\\\\10.1.2.3\\docs"));
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[0].kind, ItemKind::Computer);
    EXPECT_EQ(chain[0].path, u("\\\\10.1.2.3"));
    EXPECT_EQ(chain[1].kind, ItemKind::Network);
    EXPECT_EQ(chain[2].kind, ItemKind::Desktop);
}

TEST(NetworkFolders, ParsingNamesAreUncTextsOrVirtualNames)
{
    const ShellItem file = smbItem("\\\\ALPHA\\资料\\说明.txt", false);
    EXPECT_EQ(file.parsingName(), vcl::fromQString(u("\\\\ALPHA\\资料\\说明.txt")));
    ShellItem computer{ItemKind::Computer, u("\\\\ALPHA"), u("ALPHA")};
    EXPECT_EQ(computer.parsingName(), AnsiString("\\\\ALPHA"));
    ShellItem workgroup{ItemKind::Workgroup, u("HOMELAB"), u("HOMELAB")};
    // rfind with start position 0 can only match at the very beginning, so a result of 0 means
    // that the name starts with "::{". The rest of the virtual name is left open.
    EXPECT_EQ(workgroup.parsingName().rfind("::{", 0), 0u);
    EXPECT_EQ(shell::networkItem().parsingName().rfind("::{", 0), 0u);
}

TEST(NetworkFolders, OnlyItemsInsideAShareCanBeRenamedOrDeleted)
{
    // The first four rows have the same kind and differ in depth: a name below the share is
    // needed. The folder flag does not decide, since "laser" is no folder and is refused just like
    // the share "docs".
    const struct {
        ShellItem item;
        bool changeable;
    } cases[] = {
        {smbItem("\\\\ALPHA\\docs\\a.txt", false), true},
        {smbItem("\\\\ALPHA\\docs\\dir"), true},
        {smbItem("\\\\ALPHA\\docs"), false},
        {smbItem("\\\\ALPHA\\laser", false), false}, // a print share
        {{ItemKind::Computer, u("\\\\ALPHA"), u("ALPHA")}, false},
        {{ItemKind::Workgroup, u("HOMELAB"), u("HOMELAB")}, false},
        {shell::networkItem(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.path.toStdString());
        EXPECT_EQ(shell::canRenameOrDelete(c.item), c.changeable);
    }
}

TEST(NetworkFoldersWithoutNetwork, MachineWithNoInterfaceUpGetsAnswersNotAnExit)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root for a network namespace";
    // In this style the child process starts the test program afresh instead of going on from a
    // bare fork, so it inherits no threads. The namespace is changed in that child only; the other
    // tests keep their network. Exit code 3 means that the namespace could not be made, 1 that an
    // answer was wrong.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // libsmbclient itself would end the process here.
    EXPECT_EXIT(
        {
            if (unshare(CLONE_NEWNET) != 0)
                _exit(3);
            ShellItem item;
            std::vector<ShellItem> items;
            const bool ok = !shell::resolveRoot("\\\\ALPHA\\docs", item) && !shell::resolveRoot("\\\\ALPHA", item) &&
                            shell::listFolder(shell::networkItem(), items) && items.empty() &&
                            smb::smbStat(u("\\\\ALPHA\\docs")).error == ENETDOWN;
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
