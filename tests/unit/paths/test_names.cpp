// The name rules every part of the platform uses.

#include "platform/vcl/System.h"
#include "platform/win32/Names.h"

#include <gtest/gtest.h>

namespace {

TEST(Names, SingleShareAndListedNames)
{
    using namespace std::string_literals;
    struct Case {
        std::string name;
        bool single, onShare, listed;
    } cases[] = {
        {"docs", true, true, true},
        {"...", true, true, true},
        {"a b.txt", true, true, true},
        {"C$", true, true, false},
        {"$x", true, true, true},
        {"", false, false, false},
        {".", false, false, false},
        {"..", false, false, false},
        {"a\\b", false, false, false},
        {"a/b", false, false, false},
        {"a\0b"s, false, false, false},
        {"\xff\xfe", true, false, true},
        {"\xe5\xb2\xab", true, true, true}, // a CJK character in UTF-8
        {"a\xEF\x81\x9C" "b", true, false, true}, // a local name's "\\" in its text
        {"\xEF\x82\xBF", true, false, true},      // a local byte that is no UTF-8
        {"meeting 10:30.txt", true, false, true},   // a stream of "meeting 10" on a share
        {"a*b?", true, false, true},
        {"tab\there", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(win32::isSingleName(c.name), c.single);
        if (c.onShare || !c.single) { // text holds what valid UTF-8 holds
            EXPECT_EQ(win32::isSingleName(QString::fromUtf8(c.name.data(), qsizetype(c.name.size()))), c.single);
        }
        EXPECT_EQ(win32::isShareName(c.name), c.onShare);
        EXPECT_EQ(win32::isListedShare(c.name), c.listed);
    }
}

TEST(Names, ServersAreKeyedWithoutRegardToCase)
{
    EXPECT_EQ(win32::serverKey("alpha"), win32::serverKey("ALPHA"));
    EXPECT_EQ(win32::serverKey("Alpha-2"), "ALPHA-2");
    EXPECT_NE(win32::serverKey("alpha"), win32::serverKey("alpha2"));
}

} // namespace

namespace {

TEST(Names, TheNamePartEndsAtABackslashOrADrivesColon)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"\\tmp\\meeting 10:30.txt", "meeting 10:30.txt"},
        {"C:x.txt", "x.txt"},
        {"C:\\dir\\x.txt", "x.txt"},
        {"10:30.txt", "10:30.txt"},
        {"\\\\ALPHA\\docs\\a.txt", "a.txt"},
        {"plain.txt", "plain.txt"},
        {"\\tmp\\dir\\", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
}

} // namespace
