// Reading form resources: every kind of value, and errors that name their line.

#include "platform/vcl/FormResourceParser.h"

#include <gtest/gtest.h>

namespace {

// Parses form text with parseFormResource and checks the resulting tree of FormObject values, then
// checks that broken text raises EReadError with a message naming the right line. The first test
// reads one form holding many kinds of value and fetches its properties through prop(), which
// throws on a missing name, so an absent property fails the test. The parameterized test runs once
// per BadResource row, and each row carries the text, the expected line and a piece of the
// expected wording.
const FormProperty& prop(const FormObject& o, const char* name)
{
    // Names are compared whole, so "Font.Style" is a single key. The returned reference points
    // into `o`, which must outlive it.
    for (const FormProperty& p : o.properties)
        if (p.name == name)
            return p;
    throw std::runtime_error(std::string("no property ") + name);
}

TEST(FormResourceParser, ReadsEveryKindOfValue)
{
    const QByteArray text = "object Form1: TForm1\n"
                            "  Left = -11\n"
                            "  Color = $00895A21\n"
                            "  Ratio = 1.5\n"
                            "  Caption = 'it''s '#20320#22909' ok'\n"
                            "  Long = 'first' +\n"
                            "    'second'\n"
                            "  Font.Style = [fsBold, fsItalic]\n"
                            "  Empty = []\n"
                            "  Cursor = crSQLWait\n"
                            "  Glyph.Data = {\n"
                            "    0A0b\n"
                            "    FF}\n"
                            "  Lines.Strings = (\n"
                            "    'a'\n"
                            "    'b')\n"
                            "  Panels = <\n"
                            "    item\n"
                            "      Width = 50\n"
                            "    end>\n"
                            "  object Child: TPanel\n"
                            "    object Inner: TButton\n"
                            "    end\n"
                            "  end\n"
                            "end\n";
    const FormObject root = parseFormResource(text, "test");
    EXPECT_EQ(root.name, "Form1");
    EXPECT_EQ(root.className, "TForm1");
    EXPECT_EQ(prop(root, "Left").value.integer, -11);
    EXPECT_EQ(prop(root, "Color").value.integer, 0x00895A21);
    EXPECT_DOUBLE_EQ(prop(root, "Ratio").value.real, 1.5);
    // Inside quotes '' stands for one quote, and #20320#22909 are decimal character codes that
    // join the quoted pieces without a gap.
    EXPECT_EQ(prop(root, "Caption").value.text, vcl::ansiFromUtf8("it's 你好 ok"));
    EXPECT_EQ(prop(root, "Long").value.text, "firstsecond");
    EXPECT_EQ(prop(root, "Font.Style").value.set, (std::vector<AnsiString>{"fsBold", "fsItalic"}));
    EXPECT_TRUE(prop(root, "Empty").value.set.empty());
    EXPECT_TRUE(prop(root, "Cursor").value.isIdentifier("crSQLWait"));
    // The digits span two lines and mix upper and lower case, yet give one run of three bytes.
    EXPECT_EQ(prop(root, "Glyph.Data").value.binary, QByteArray::fromHex("0A0BFF"));
    // The size is asserted, not just expected, because the next check indexes the list.
    ASSERT_EQ(prop(root, "Lines.Strings").value.list.size(), 2u);
    EXPECT_EQ(prop(root, "Lines.Strings").value.list[1].text, "b");
    ASSERT_EQ(prop(root, "Panels").value.items.size(), 1u);
    EXPECT_EQ(prop(root, "Panels").value.items[0].properties[0].value.integer, 50);
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].line, 21);
    ASSERT_EQ(root.children[0].children.size(), 1u);
    EXPECT_EQ(root.children[0].children[0].className, "TButton");
}

struct BadResource {
    const char* text;
    int line;
    const char* says;
};

class FormResourceErrors : public ::testing::TestWithParam<BadResource> {};

TEST_P(FormResourceErrors, NameTheLine)
{
    try {
        parseFormResource(GetParam().text, "form resource TForm1");
        // Reached only if parsing returned normally, which is itself the failure.
        FAIL() << "parsed";
    } catch (const EReadError& e) {
        EXPECT_NE(e.Message().find("form resource TForm1 at line " + std::to_string(GetParam().line)),
                  std::string::npos)
            << e.Message();
        EXPECT_NE(e.Message().find(GetParam().says), std::string::npos) << e.Message();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormResourceErrors,
    ::testing::Values(BadResource{"object A: TA\n  X = 'open\nend\n", 2, "unterminated string"},
                      BadResource{"object A: TA\n  X = 1\n", 3, "'end' expected"},
                      BadResource{"object A: TA\n  X = )\nend\n", 2, "property value expected"},
                      BadResource{"object A: TA\n  X = {0A1}\nend\n", 2, "odd number"},
                      BadResource{"object A: TA\n  X = {0G}\nend\n", 2, "hexadecimal"},
                      BadResource{"object A TA\nend\n", 1, "':' expected"},
                      BadResource{"object A: TA\n  X = [a b]\nend\n", 2, "',' or ']'"},
                      BadResource{"object A: TA\n  X = #99999999\nend\n", 2, "out of range"},
                      BadResource{"thing A: TA\nend\n", 1, "'object' expected"},
                      BadResource{"object A: TA\nend\nend\n", 3, "after the last"}));


// Nesting far past any real form, one level a line, of each kind that nests: the
// parser refuses it at the first level past its limit instead of running out of stack.
TEST(FormResourceParser, RefusesNestingTooDeepNamingTheLine)
{
    constexpr int levels = 30000;
    struct Kind {
        const char* name;
        std::string head, level;
    } kinds[] = {
        {"lists", "object A: TA\n  X = (\n", "(\n"},
        {"collections", "object A: TA\n  X = <item\n", "  Y = <item\n"},
        {"objects", "object A: TA\n", "object B: TB\n"},
    };
    for (const Kind& kind : kinds) {
        std::string text = kind.head;
        for (int i = 1; i < levels; ++i)
            text += kind.level;
        try {
            parseFormResource(QByteArray::fromStdString(text), "form resource TForm1");
            ADD_FAILURE() << kind.name << " parsed";
        } catch (const EReadError& e) {
            // The root is the first level, so the 257th begins on line 257.
            EXPECT_NE(e.Message().find("form resource TForm1 at line 257: nested too deeply"), std::string::npos)
                << kind.name << ": " << e.Message();
        }
    }
}

} // namespace
