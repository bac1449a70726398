// Path texts and the places they name: one parser for the folder views, the
// shell copy and the SMB files, one dot rule, and local names that map back to
// exactly the file they came from.

#include "platform/shell/ShellFileOperation.h"
#include "platform/smb/SmbFiles.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Location.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <set>

namespace {

using win32::Location;

Location local(std::vector<std::string> parts)
{
    Location l;
    l.parts = std::move(parts);
    return l;
}

Location onNetwork(std::string server, std::string share, std::vector<std::string> parts = {})
{
    Location l;
    l.smb = true;
    l.server = std::move(server);
    l.share = std::move(share);
    l.parts = std::move(parts);
    return l;
}

std::vector<std::string> cwdParts()
{
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) ? Location::fromPosix(cwd).parts : std::vector<std::string>{};
}

TEST(Location, OneParserForEveryPathText)
{
    using namespace std::string_literals;
    std::vector<std::string> docs = cwdParts();
    docs.insert(docs.end(), {"docs", "a.txt"});
    struct Case {
        std::string text; // UTF-8
        DWORD error;
        Location where;
    } cases[] = {
        {"\\home\\ann\\x.txt", 0, local({"home", "ann", "x.txt"})},
        {"/home/ann/x.txt", 0, local({"home", "ann", "x.txt"})},
        {"\\", 0, local({})},
        {"docs\\a.txt", 0, local(docs)},
        {"\\tmp\\嘰\\b", 0, local({"tmp", "嘰", "b"})},
        // The dot rule: "." is dropped, ".." goes up one name, never above the root.
        {"\\home\\\\ann\\.\\tmp\\..\\x.txt\\", 0, local({"home", "ann", "x.txt"})},
        {"\\..\\..\\etc", 0, local({"etc"})},
        {"\\\\ALPHA\\docs\\..\\x", 0, onNetwork("ALPHA", "docs", {"x"})},
        {"\\\\ALPHA\\docs\\.\\x", 0, onNetwork("ALPHA", "docs", {"x"})},
        {"\\\\ALPHA\\docs\\a\\..\\b", 0, onNetwork("ALPHA", "docs", {"b"})},
        {"\\\\ALPHA\\docs\\..\\..\\x", 0, onNetwork("ALPHA", "docs", {"x"})},
        {"\\\\PC\\..\\x", ERROR_INVALID_NAME, {}},
        {"\\\\..\\share", ERROR_INVALID_NAME, {}},
        {"\\\\PC\\.", ERROR_INVALID_NAME, {}},
        // A local name's "\" and bytes that are no UTF-8 come back as they were.
        {"\\tmp\\a\xEF\x81\x9C" "b.txt", 0, local({"tmp", "a\\b.txt"})},
        {"\\tmp\\a\xEF\x81\x9C..\xEF\x81\x9C..\xEF\x81\x9Cv.txt", 0, local({"tmp", "a\\..\\..\\v.txt"})},
        {"\\tmp\\\xEF\x82\xBF\xEF\x83\xBE", 0, local({"tmp", "\xBF\xFE"})},
        // On the network names are what they say.
        {"\\\\ALPHA\\docs\\a\xEF\x81\x9C" "b", 0, onNetwork("ALPHA", "docs", {"a\xEF\x81\x9C" "b"})},
        {"\\\\ALPHA\\docs\\sub dir\\a#b?.txt", 0, onNetwork("ALPHA", "docs", {"sub dir", "a#b?.txt"})},
        {"//ALPHA/docs", 0, onNetwork("ALPHA", "docs")},
        {"\\\\PC/share\\\\dir/", 0, onNetwork("PC", "share", {"dir"})},
        {"\\\\ALPHA\\资料\\说明.txt", 0, onNetwork("ALPHA", "资料", {"说明.txt"})},
        {"\\\\PC", 0, onNetwork("PC", "")},
        {"\\\\PC\\", 0, onNetwork("PC", "")},
        {"\\\\", ERROR_BAD_NETPATH, {}},
        {"\\\\\\PC\\share", ERROR_INVALID_NAME, {}},
        {"", ERROR_INVALID_NAME, {}},
        {"\\tmp\\a\0b"s, ERROR_INVALID_NAME, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const AnsiString text = vcl::utf8ToAnsi(c.text);
        Location l;
        ASSERT_EQ(Location::parse(text, l), c.error);
        if (!c.error) {
            EXPECT_EQ(l, c.where);
            Location back;
            ASSERT_EQ(Location::parse(l.text(), back), 0u) << l.text();
            EXPECT_EQ(back, l);
        }
        // The shell copy and the SMB files read the text the same way.
        shell::FsPath copyPath;
        const DWORD copyError = shell::parseWin32Path(text, copyPath);
        EXPECT_EQ(copyError, c.error ? c.error : l.isComputer() ? ERROR_BAD_NETPATH : 0u);
        if (!copyError) {
            EXPECT_EQ(copyPath, l);
        }
        const std::optional<smb::UncPath> unc = smb::parseUnc(QString::fromStdString(c.text));
        EXPECT_EQ(unc.has_value(), !c.error && l.smb);
        if (unc) {
            EXPECT_EQ(*unc, l);
        }
    }
}

TEST(Location, EveryLocalNameMapsBackExactly)
{
    const std::string names[] = {
        "x.txt", "a\\b.txt", "a\\..\\..\\..\\victim.txt", "\xff\xfe", "caf\xe9.txt", "\xe5\xb2\xab",
        "a\xEF\x81\x9C" "b",  // a real U+F05C
        "\xEF\x82\x80",       // a real U+F080
        "\xEF\x81\x9B", "...", ". x", "meeting 10:30.txt",
    };
    std::set<std::string> texts;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Location l = Location::fromPosix("/tmp/" + name);
        ASSERT_EQ(l.parts, (std::vector<std::string>{"tmp", name}));
        EXPECT_EQ(l.posix(), "/tmp/" + name);
        Location back;
        ASSERT_EQ(Location::parse(l.text(), back), 0u);
        EXPECT_EQ(back, l);
        EXPECT_EQ(Location::fromPosixText(l.posixText()), l);
        EXPECT_EQ(win32::localNameBytes(win32::localNameText(name)), name);
        // One text, one name: the text holds no separator of its own.
        EXPECT_EQ(win32::localNameText(name).indexOf(QLatin1Char('\\')), -1);
        EXPECT_TRUE(texts.insert(l.text()).second);
    }
}

TEST(Location, EncodesForAnotherProcessAndRefusesWhatNoParseMakes)
{
    for (const Location& l : {local({"tmp", "a\\b", "\xff"}), local({}), onNetwork("ALPHA", "docs", {"a b", "x"}),
                              onNetwork("ALPHA", "")}) {
        SCOPED_TRACE(l.text());
        const std::optional<Location> back = Location::decode(l.encode());
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, l);
    }
    for (const char* bad : {"", "X", "L2:..", "L1:.", "L3:a/b", "L5:ab", "Lx:ab", "S5:ALPHA", "S5:ALPHA0:1:x",
                            "S5:ALPHA4:docs2:..", "S3:a\\b4:docs", "S0:4:docs"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Location::decode(bad));
    }
}

TEST(Location, UrlsAndContainment)
{
    EXPECT_EQ(onNetwork("ALPHA", "docs", {"a b#", "c"}).url(), "smb://ALPHA/docs/a%20b%23/c");
    EXPECT_EQ(onNetwork("ALPHA", "").url(), "smb://ALPHA/");
    EXPECT_TRUE(onNetwork("alpha", "DOCS").containsOrEquals(onNetwork("ALPHA", "docs", {"x"})));
    EXPECT_FALSE(local({"tmp", "A"}).containsOrEquals(local({"tmp", "a", "x"})));
    EXPECT_FALSE(local({"tmp"}).containsOrEquals(onNetwork("tmp", "x")));
}

} // namespace
