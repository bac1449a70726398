// The shell's network folders against the real Samba LAN (tests/lan/lanctl):
// shares opened by UNC text, their files, the way up to the desktop, a share
// that wants a password, and changes made on a writable share.

#include "platform/shell/ShellListView.h"
#include "platform/shell/ShellNamespace.h"
#include "platform/smb/SmbContext.h"
#include "platform/smb/SmbCredentials.h"
#include "platform/smb/SmbFiles.h"
#include "tests/support/PlatformTest.h"

#include <QString>
#include <gtest/gtest.h>
#include <libsmbclient.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using shell::ItemKind;
using shell::ShellItem;

// An unset variable reads as an empty string, so callers can treat unset and empty alike.
std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

QString u(const char* utf8) { return QString::fromUtf8(utf8); }
// Goes through QString, so a name such as 资料 reaches the shell in the encoding that fromQString
// produces and not as the UTF-8 of the source. Plain ASCII texts below are passed without it.
AnsiString ansi(const char* utf8) { return vcl::fromQString(u(utf8)); }

// The result is simply whether `why` is still empty, so the caller must pass in an empty string.
// The first condition that fails supplies the text, which the fixtures print as the reason for the
// skip.
bool canRun(const char* role, std::string& why)
{
    if (geteuid() != 0)
        why = "needs root";
    else if (env("LANXFER_LAN_ID").empty())
        why = "no LAN: run through tests/lan/run-lan-tests";
    else if (env("LANXFER_LAN_ROLE") != role)
        why = std::string("runs in the ") + role + " namespace";
    return why.empty();
}

// Gives a pointer into `items`, or nullptr when no display name is exactly equal. The vector must
// outlive the pointer and must not be assigned to while the pointer is in use.
const ShellItem* find(const std::vector<ShellItem>& items, const QString& name)
{
    for (const ShellItem& item : items)
        if (item.displayName == name)
            return &item;
    return nullptr;
}

// A failed listing is recorded but does not stop the test, so the result may be empty. Callers
// must check what find gives them before they dereference it.
std::vector<ShellItem> listed(const ShellItem& folder)
{
    std::vector<ShellItem> items;
    EXPECT_TRUE(shell::listFolder(folder, items)) << folder.path.toStdString();
    return items;
}

std::string readAll(const QString& unc)
{
    smb::SmbReader reader(unc);
    EXPECT_TRUE(reader.isOpen()) << reader.error();
    std::string data;
    char buffer[4096];
    ssize_t n;
    // A result of 0 or less ends the loop and the check after it accepts only 0, so a read that
    // fails halfway is not taken for a short file.
    while ((n = reader.read(buffer, sizeof buffer)) > 0)
        data.append(buffer, size_t(n));
    EXPECT_EQ(n, 0) << reader.error();
    return data;
}

// Prompt and remembered passwords outlive a single test, so they are cleared on both sides of each
// one. The prompts installed below hold references to locals of the test body; one left in place
// would refer to variables that no longer exist.
class LanShell : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (!canRun("client", why))
            GTEST_SKIP() << why;
        smb::setCredentialPrompt({});
        smb::forgetCredentials("BRAVO");
    }
    // GoogleTest calls this even when SetUp skipped, so it must not depend on anything SetUp
    // prepared.
    void TearDown() override
    {
        smb::setCredentialPrompt({});
        smb::forgetCredentials("BRAVO");
    }
};

TEST_F(LanShell, ShareOpensByUncTextAndListsItsFiles)
{
    // Backslashes, forward slashes with one at the end, and a share name in the wrong case must
    // all give the same item.
    for (const char* text : {"\\\\ALPHA\\docs", "//ALPHA/docs/", "\\\\ALPHA\\DOCS"}) {
        SCOPED_TRACE(text);
        ShellItem share;
        ASSERT_TRUE(shell::resolveRoot(ansi(text), share));
        EXPECT_EQ(share.kind, ItemKind::SmbPath);
        EXPECT_EQ(share.path, u("\\\\ALPHA\\docs")); // as the server spells it
        EXPECT_EQ(share.parsingName(), AnsiString("\\\\ALPHA\\docs"));
        EXPECT_TRUE(share.folder);

        const std::vector<ShellItem> items = listed(share);
        const ShellItem* readme = find(items, u("readme.txt"));
        ASSERT_TRUE(readme);
        EXPECT_EQ(readme->kind, ItemKind::SmbPath);
        EXPECT_FALSE(readme->folder);
        // sizeof counts the terminating zero of the literal: 28 - 1 = 27 bytes in the file.
        EXPECT_EQ(readme->size, qint64(sizeof "Shared documents of ALPHA.\n" - 1));
        EXPECT_GT(readme->modified, 0);
        EXPECT_EQ(readme->parsingName(), AnsiString("\\\\ALPHA\\docs\\readme.txt"));
    }

    // A server name with no share resolves too, but to a Computer item and not to an SmbPath.
    ShellItem computer;
    ASSERT_TRUE(shell::resolveRoot("\\\\ALPHA", computer));
    EXPECT_EQ(computer.kind, ItemKind::Computer);
    EXPECT_EQ(computer.parsingName(), AnsiString("\\\\ALPHA"));
}

TEST_F(LanShell, ChineseShareAndFileNamesRoundTrip)
{
    ShellItem share;
    ASSERT_TRUE(shell::resolveRoot(ansi("\\\\ALPHA\\资料"), share));
    EXPECT_EQ(share.displayName, u("资料"));
    const std::vector<ShellItem> items = listed(share);
    const ShellItem* note = find(items, u("说明.txt"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->parsingName(), ansi("\\\\ALPHA\\资料\\说明.txt"));
    EXPECT_EQ(readAll(note->path), std::string("这是一个共享文件夹。\n"));
    const smb::SmbStat st = smb::smbStat(note->path);
    EXPECT_TRUE(st.exists);
    EXPECT_FALSE(st.isDir);
    // The size is in bytes, not characters: ten characters of three UTF-8 bytes each and the
    // newline make 31.
    EXPECT_EQ(st.size, qint64(std::string("这是一个共享文件夹。\n").size()));
}

TEST_F(LanShell, UpFromAShareClimbsThroughComputerAndWorkgroupToTheDesktop)
{
    // The lower view as the user meets it: Root set to a share, then "up" to the top.
    TShellListView view(nullptr);
    view.SetRoot("\\\\ALPHA\\docs");
    // Reads the view afresh on each call, so `has` reflects the folder shown after the latest
    // Back.
    auto shown = [&view] {
        std::vector<QString> names;
        for (int i = 0; i < view.FolderCount(); ++i)
            names.push_back(view.Folders(i)->item().displayName);
        return names;
    };
    auto has = [&](const char* name) {
        // The names are kept in a local because begin and end must come from the same vector; two
        // calls of shown() would give iterators of two different ones.
        const std::vector<QString> names = shown();
        return std::find(names.begin(), names.end(), u(name)) != names.end();
    };
    EXPECT_TRUE(has("readme.txt"));

    view.Back(); // the computer with its shares
    EXPECT_EQ(view.RootFolder()->item().kind, ItemKind::Computer);
    EXPECT_EQ(view.RootFolder()->PathName(), AnsiString("\\\\ALPHA"));
    EXPECT_TRUE(has("docs"));
    EXPECT_TRUE(has("资料"));
    EXPECT_TRUE(has("laser"));
    // Shares whose names end in $ exist on the server but are left out of the computer's list.
    EXPECT_FALSE(has("hidden$"));
    EXPECT_FALSE(has("IPC$"));
    // The printer is the one entry that is not a folder; the expected value is false for "laser"
    // and true for the other names.
    for (int i = 0; i < view.FolderCount(); ++i)
        EXPECT_EQ(view.Folders(i)->IsFolder(), view.Folders(i)->item().displayName != u("laser"));

    // ALPHA's workgroup is known here only when some listing has named it; the
    // view climbs through it then, else straight to Network.
    view.Back();
    if (view.RootFolder()->item().kind == ItemKind::Workgroup) {
        EXPECT_EQ(view.RootFolder()->PathName(), AnsiString("HOMELAB"));
        EXPECT_TRUE(has("ALPHA"));
        EXPECT_TRUE(has("BRAVO"));
        view.Back();
    }
    EXPECT_EQ(view.RootFolder()->item().kind, ItemKind::Network);
    EXPECT_TRUE(has("HOMELAB"));
    EXPECT_TRUE(has("OFFICE"));

    view.Back();
    EXPECT_EQ(view.RootFolder()->item().kind, ItemKind::Desktop);
    // Going up from the desktop is allowed and changes nothing.
    view.Back();
    EXPECT_EQ(view.RootFolder()->item().kind, ItemKind::Desktop);
    // Climbing moves RootFolder only. Root keeps the text that was set at the start.
    EXPECT_EQ(view.Root(), AnsiString("\\\\ALPHA\\docs"));
}

TEST_F(LanShell, ComputerListedByItsWorkgroupGoesUpToThatWorkgroup)
{
    std::vector<ShellItem> workgroups = listed(shell::networkItem());
    const ShellItem* office = find(workgroups, u("OFFICE"));
    ASSERT_TRUE(office);
    // This listing has to come before the share is opened below, because it is what ties CHARLIE
    // to OFFICE. The final part of the test shows the other case, where the name used was in no
    // listing.
    const std::vector<ShellItem> computers = listed(*office);
    const ShellItem* charlie = find(computers, u("CHARLIE"));
    ASSERT_TRUE(charlie);
    EXPECT_EQ(charlie->kind, ItemKind::Computer);

    // Opened later by its UNC text, the share still knows where it was listed.
    ShellItem reports, up;
    ASSERT_TRUE(shell::resolveRoot("\\\\CHARLIE\\reports", reports));
    ASSERT_TRUE(shell::parentFolder(reports, up));
    EXPECT_EQ(up.path, u("\\\\CHARLIE"));
    // The same object is the input and the output, so parentFolder has to finish with the item
    // before it overwrites it.
    ASSERT_TRUE(shell::parentFolder(up, up));
    EXPECT_EQ(up.kind, ItemKind::Workgroup);
    EXPECT_EQ(up.displayName, u("OFFICE"));

    // By address no listing names the computer: up goes to Network.
    const std::string addr = "\\\\" + env("LANXFER_LAN_CHARLIE_ADDR");
    ShellItem byAddress;
    ASSERT_TRUE(shell::resolveRoot(AnsiString(addr + "\\reports"), byAddress));
    ASSERT_TRUE(shell::parentFolder(byAddress, up));
    ASSERT_TRUE(shell::parentFolder(up, up));
    EXPECT_EQ(up.kind, ItemKind::Network);
}

TEST_F(LanShell, PasswordShareAsksTheUserAndRemembersTheAnswer)
{
    // No prompt: the default cancels, and the share cannot be opened.
    ShellItem share;
    EXPECT_FALSE(shell::resolveRoot("\\\\BRAVO\\private", share));

    std::vector<std::string> asked;
    std::string password = "wrong";
    // `password` is captured by reference, so assigning to it later changes the answer without
    // installing a new prompt. `asked` gathers one "server/share" entry for each question.
    smb::setCredentialPrompt([&](const std::string& server, const std::string& shareName) {
        asked.push_back(server + "/" + shareName);
        return std::optional<smb::Credentials>(smb::Credentials{env("LANXFER_LAN_USER"), "", password});
    });
    EXPECT_FALSE(shell::resolveRoot("\\\\BRAVO\\private", share));
    // A wrong answer is not kept: the user is asked again, and the third failure ends the attempt.
    EXPECT_EQ(asked.size(), 3u);

    asked.clear();
    password = env("LANXFER_LAN_PASSWORD");
    ASSERT_TRUE(shell::resolveRoot("\\\\BRAVO\\private", share));
    // One question is enough when the password is right, and it names both the server and the
    // share.
    EXPECT_EQ(asked, std::vector<std::string>{"BRAVO/private"});
    // Emptied once more, so the last check covers just the listing and the read, which have to
    // reuse the password without asking.
    asked.clear();
    EXPECT_TRUE(find(listed(share), u("notes.txt")));
    EXPECT_EQ(readAll(u("\\\\BRAVO\\private\\notes.txt")), "For alice only.\n");
    EXPECT_TRUE(asked.empty());
}

TEST_F(LanShell, TextsThatNameNoFolderDoNotResolve)
{
    // The cases are unknown servers, an unknown share, a file, a missing directory, a path that
    // leaves its share through "..", and a printer. A file or printer exists but is no folder, so
    // it is refused as well.
    for (const char* text : {"\\\\NOSUCHHOST\\docs", "\\\\NOSUCHHOST", "\\\\ALPHA\\nosuchshare",
                             "\\\\ALPHA\\docs\\readme.txt", "\\\\ALPHA\\docs\\nosuchdir", "\\\\ALPHA\\docs\\..\\资料",
                             "\\\\ALPHA\\laser"}) {
        SCOPED_TRACE(text);
        ShellItem item;
        EXPECT_FALSE(shell::resolveRoot(ansi(text), item));
    }
    TShellListView view(nullptr);
    // The view reports by exception what resolveRoot reports by returning false.
    EXPECT_THROW(view.SetRoot("\\\\NOSUCHHOST\\docs"), Exception);
}

TEST_F(LanShell, FilesAndFoldersOnAWritableShareAreMadeRenamedAndDeleted)
{
    // The process id keeps this run's directory apart from those of other runs on the same share.
    const QString scratch = u("\\\\ALPHA\\docs\\shell-") + QString::number(getpid());
    ASSERT_EQ(smb::smbMkdir(scratch), 0);
    ASSERT_EQ(smb::smbMkdir(scratch + u("\\子目录")), 0);
    // smbMkdir returns an errno value as its result, 0 for success, and does not accept a
    // directory that is already there.
    EXPECT_EQ(smb::smbMkdir(scratch), EEXIST);
    for (const char* name : {"\\a.txt", "\\b.txt", "\\子目录\\c.txt"}) {
        smb::SmbWriter writer(scratch + u(name), smb::SmbWriter::Mode::CreateNew);
        ASSERT_TRUE(writer.isOpen()) << writer.error();
        // Each file holds the first six bytes of its own name, so a.txt contains "\a.txt" and
        // b.txt "\b.txt". The later reads use this to tell which file they have in hand.
        EXPECT_EQ(writer.write(name, 6), 6);
        EXPECT_EQ(writer.close(), 0);
    }
    {
        // CreateNew must not open, let alone empty, a file that exists; a.txt is read again
        // further down and must still have its text.
        smb::SmbWriter taken(scratch + u("\\a.txt"), smb::SmbWriter::Mode::CreateNew);
        EXPECT_FALSE(taken.isOpen());
        EXPECT_EQ(taken.error(), EEXIST);
    }

    // The hidden attribute, set as a Windows user would set it.
    const std::string hiddenUrl = smb::parseUnc(scratch + u("\\b.txt"))->url();
    ASSERT_EQ(smb::withServer("ALPHA", "docs",
                              [&](const std::shared_ptr<smb::SmbContext>& context) {
                                  SMBCCTX* c = context->get();
                                  // The attribute travels as text: the four characters 0x02, sent
                                  // without the terminating zero.
                                  const char mode[] = "0x02";
                                  return smbc_getFunctionSetxattr(c)(c, hiddenUrl.c_str(), "system.dos_attr.mode",
                                                                     mode, sizeof mode - 1, 0) < 0
                                             ? errno
                                             : 0;
                              }),
              0);

    ShellItem folder;
    ASSERT_TRUE(shell::resolveRoot(vcl::fromQString(scratch), folder));
    std::vector<ShellItem> items = listed(folder);
    ASSERT_TRUE(find(items, u("a.txt")));
    ASSERT_TRUE(find(items, u("b.txt")));
    EXPECT_TRUE(find(items, u("b.txt"))->hidden);
    EXPECT_FALSE(find(items, u("a.txt"))->hidden);
    // A copy, not a pointer: `items` is assigned a new listing after the rename, which would leave
    // a pointer dangling.
    const ShellItem a = *find(items, u("a.txt"));
    ASSERT_TRUE(shell::canRenameOrDelete(a));

    // Names that would move the item, or take another's name, are refused.
    for (const char* bad : {"", ".", "..", "x/y", "x\\y", "b.txt"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(shell::renameItem(a, u(bad)));
    }
    // The refused rename to b.txt must not have replaced that file, so its own text has to be
    // there still.
    EXPECT_EQ(readAll(scratch + u("\\b.txt")), std::string("\\b.txt"));

    ShellItem renamed;
    ASSERT_TRUE(shell::renameItem(a, u("新名字.txt"), &renamed));
    EXPECT_EQ(renamed.path, scratch + u("\\新名字.txt"));
    // The earlier listing still holds the old name, so the folder is listed again to see the
    // rename.
    items = listed(folder);
    EXPECT_FALSE(find(items, u("a.txt")));
    EXPECT_EQ(readAll(renamed.path), std::string("\\a.txt"));
    // The name is taken only by the item itself, so this must not be refused in the way "b.txt"
    // was.
    ASSERT_TRUE(shell::renameItem(renamed, u("新名字.TXT"))); // only the case changes

    const ShellItem* sub = find(items, u("子目录"));
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->folder);
    ASSERT_TRUE(shell::deleteItem(*sub)); // a folder with a file in it
    // ENOENT is checked, and not merely a failed stat, so that a connection error does not pass as
    // a deletion.
    EXPECT_EQ(smb::smbStat(scratch + u("\\子目录")).error, ENOENT);

    // The scratch folder still holds the two remaining files, so this deletes a filled folder
    // again and also cleans up the share.
    ASSERT_TRUE(shell::deleteItem(folder));
    EXPECT_FALSE(smb::smbStat(scratch).exists);
    EXPECT_FALSE(shell::resolveRoot(vcl::fromQString(scratch), folder));
}

// Unlike LanShell this leaves the credentials alone, as its test installs no prompt.
class NoNetworkShell : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (!canRun("lonely", why))
            GTEST_SKIP() << why;
    }
};

TEST_F(NoNetworkShell, NetworkIsEmptyAndSharesDoNotResolve)
{
    std::vector<ShellItem> items;
    // With no network the listing succeeds and is empty; it is not an error.
    EXPECT_TRUE(shell::listFolder(shell::networkItem(), items));
    EXPECT_TRUE(items.empty());
    ShellItem share;
    EXPECT_FALSE(shell::resolveRoot("\\\\ALPHA\\docs", share));
}

} // namespace
