#include "platform/vcl/FormResourceParser.h"

#include <QString>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

// The kind counts as well as the text: the quoted string 'True' is not the identifier True.
bool FormValue::isIdentifier(const char* name) const
{
    return kind == Kind::Identifier && qstricmp(text.c_str(), name) == 0;
}

namespace {

class FormResourceParser {
public:
    FormResourceParser(const QByteArray& text, const AnsiString& resourceName)
        : m_text(text), m_resource(resourceName)
    {
    }

    // Spaces and comments may follow the root object's 'end'; anything else, such as a second
    // object, is an error.
    FormObject parseRoot()
    {
        skipSpace();
        FormObject root = parseObject();
        skipSpace();
        if (m_pos < m_text.size())
            fail("text after the last 'end'");
        return root;
    }

private:
    // Objects, lists and collections inside one another. Real forms stay far
    // below the limit; a text nested deeper is refused before the recursion can
    // run out of stack.
    static constexpr int kMaxNesting = 256;
    class Nested {
    public:
        explicit Nested(FormResourceParser& parser) : m_parser(parser)
        {
            if (++m_parser.m_nesting > kMaxNesting)
                m_parser.fail("nested too deeply (more than " + std::to_string(kMaxNesting) + " levels)");
        }
        ~Nested() { --m_parser.m_nesting; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

    private:
        FormResourceParser& m_parser;
    };

    [[noreturn]] void fail(const std::string& what) const
    {
        throw EReadError("Error reading " + m_resource + " at line " + std::to_string(m_line) + ": " +
                         what);
    }

    // Gives '\0' past the end, so callers can compare without a bounds check. A loop that waits
    // for a certain character must still test atEnd() or fail on the '\0'.
    char peek(qsizetype ahead = 0) const
    {
        return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0';
    }
    bool atEnd() const { return m_pos >= m_text.size(); }

    // Does not check for the end, so callers must know that a character is left. All reading goes
    // through here because this is where lines are counted.
    char take()
    {
        const char c = m_text[m_pos++];
        if (c == '\n')
            ++m_line;
        return c;
    }

    void skipSpace()
    {
        while (!atEnd()) {
            const char c = peek();
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
                take();
            else if (c == '/' && peek(1) == '/') {
                // Stops before the newline, which the outer loop then takes as ordinary space.
                while (!atEnd() && peek() != '\n')
                    take();
            } else
                break;
        }
    }

    // The cast is needed because bytes of UTF-8 text can be negative as char, which the <cctype>
    // functions do not allow.
    static bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
    static bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    AnsiString identifier()
    {
        skipSpace();
        if (!identStart(peek()))
            fail("identifier expected");
        AnsiString id;
        while (!atEnd() && identChar(peek()))
            id += take();
        return id;
    }

    // Reads names such as Font.Height as one name. A dot counts just when it directly follows the
    // part before it.
    AnsiString dottedName()
    {
        AnsiString name = identifier();
        while (peek() == '.') {
            take();
            name += '.';
            name += identifier();
        }
        return name;
    }

    // Consumes the word if it is next, in any case; otherwise only the space before it is gone and
    // the caller can try another word.
    bool keyword(const char* word)
    {
        skipSpace();
        const qsizetype len = qsizetype(std::strlen(word));
        if (m_text.size() - m_pos < len)
            return false;
        if (qstrnicmp(m_text.constData() + m_pos, word, size_t(len)) != 0)
            return false;
        // The word must end here, or a property called EndColor would be read as 'end' followed by
        // "Color".
        if (m_pos + len < m_text.size() && identChar(m_text[m_pos + len]))
            return false;
        for (qsizetype i = 0; i < len; ++i)
            take();
        return true;
    }

    void expect(char c, const std::string& what)
    {
        skipSpace();
        if (peek() != c)
            fail(std::string("'") + c + "' expected " + what);
        take();
    }

    FormObject parseObject()
    {
        FormObject object;
        object.line = m_line;
        const Nested nested(*this);
        if (!keyword("object") && !keyword("inherited") && !keyword("inline"))
            fail("'object' expected");
        object.name = identifier();
        expect(':', "after the object's name");
        object.className = identifier();
        skipSpace();
        if (peek() == '[') { // creation order index, not used
            while (!atEnd() && peek() != ']')
                take();
            expect(']', "after the order index");
        }
        for (;;) {
            skipSpace();
            if (atEnd())
                fail("'end' expected for object " + object.name);
            if (keyword("end"))
                break;
            const qsizetype save = m_pos;
            const int saveLine = m_line;
            if (keyword("object") || keyword("inherited") || keyword("inline")) {
                m_pos = save;
                m_line = saveLine;
                object.children.push_back(parseObject());
                continue;
            }
            object.properties.push_back(parseProperty());
        }
        return object;
    }

    FormProperty parseProperty()
    {
        FormProperty property;
        skipSpace();
        property.line = m_line;
        property.name = dottedName();
        expect('=', "after property " + property.name);
        property.value = parseValue();
        return property;
    }

    FormValue parseValue()
    {
        skipSpace();
        FormValue value;
        value.line = m_line;
        const char c = peek();
        if (c == '\'' || c == '#') {
            value.kind = FormValue::Kind::String;
            value.text = parseString();
        } else if (c == '-' || c == '+' || c == '$' || std::isdigit(static_cast<unsigned char>(c))) {
            parseNumber(value);
        } else if (c == '[') {
            value.kind = FormValue::Kind::Set;
            take();
            skipSpace();
            while (peek() != ']') {
                value.set.push_back(identifier());
                skipSpace();
                if (peek() == ',')
                    take();
                else if (peek() != ']')
                    fail("',' or ']' expected in a set");
                skipSpace();
            }
            take();
        } else if (c == '{') {
            value.kind = FormValue::Kind::Binary;
            take();
            QByteArray hex;
            for (;;) {
                skipSpace();
                if (atEnd())
                    fail("'}' expected to end binary data");
                const char h = take();
                if (h == '}')
                    break;
                if (!std::isxdigit(static_cast<unsigned char>(h)))
                    fail("hexadecimal digit expected in binary data");
                hex += h;
            }
            if (hex.size() % 2 != 0)
                fail("odd number of hexadecimal digits in binary data");
            value.binary = QByteArray::fromHex(hex);
        } else if (c == '(') {
            const Nested nested(*this);
            value.kind = FormValue::Kind::List;
            take();
            for (;;) {
                skipSpace();
                if (atEnd())
                    fail("')' expected to end a list");
                if (peek() == ')') {
                    take();
                    break;
                }
                value.list.push_back(parseValue());
            }
        } else if (c == '<') {
            const Nested nested(*this);
            value.kind = FormValue::Kind::Collection;
            take();
            for (;;) {
                skipSpace();
                if (atEnd())
                    fail("'>' expected to end a collection");
                if (peek() == '>') {
                    take();
                    break;
                }
                if (!keyword("item"))
                    fail("'item' expected in a collection");
                FormCollectionItem item;
                while (!keyword("end")) {
                    if (atEnd())
                        fail("'end' expected for a collection item");
                    item.properties.push_back(parseProperty());
                }
                value.items.push_back(std::move(item));
            }
        } else if (identStart(c)) {
            value.kind = FormValue::Kind::Identifier;
            value.text = dottedName();
        } else {
            fail("property value expected");
        }
        return value;
    }

    void parseNumber(FormValue& value)
    {
        // Holds just the sign when a '$' follows, which is how the hexadecimal branch knows to
        // negate: -$10 gives -16.
        std::string digits;
        if (peek() == '-' || peek() == '+')
            digits += take();
        if (peek() == '$') {
            take();
            std::string hex;
            while (std::isxdigit(static_cast<unsigned char>(peek())))
                hex += take();
            if (hex.empty())
                fail("hexadecimal number expected");
            value.kind = FormValue::Kind::Integer;
            const long long magnitude = std::strtoll(hex.c_str(), nullptr, 16);
            value.integer = digits == "-" ? -magnitude : magnitude;
            return;
        }
        bool isFloat = false;
        // A sign inside the number is taken only right after an exponent letter, as in 1.5e-3.
        // digits.back() is valid there, because a leading sign or a digit has been stored by then.
        while (std::isdigit(static_cast<unsigned char>(peek())) || peek() == '.' || peek() == 'e' ||
               peek() == 'E' || ((peek() == '-' || peek() == '+') && (digits.back() == 'e' || digits.back() == 'E'))) {
            if (peek() == '.' || peek() == 'e' || peek() == 'E')
                isFloat = true;
            digits += take();
        }
        if (digits.empty() || digits == "-" || digits == "+")
            fail("number expected");
        // The conversion functions set errno on failure but do not clear it, so an old value would
        // look like an error.
        errno = 0;
        char* end = nullptr;
        if (isFloat) {
            value.kind = FormValue::Kind::Float;
            value.real = std::strtod(digits.c_str(), &end);
        } else {
            value.kind = FormValue::Kind::Integer;
            value.integer = std::strtoll(digits.c_str(), &end, 10);
        }
        // errno catches a whole number too large for long long; `end` catches leftovers, as in
        // 1.2.3, where strtod() stops before ".3".
        if (errno != 0 || !end || *end != '\0')
            fail("malformed number '" + digits + "'");
    }

    // 'quoted'#nnn runs, joined by '+' across lines. '#nnn' is a character code
    // (Unicode), quoted text is UTF-8 in the file.
    AnsiString parseString()
    {
        // Collected as Unicode, because character codes and UTF-8 runs are mixed, and converted
        // once at the end.
        QString result;
        for (;;) {
            // Runs join only when they touch, or across a '+'.
            if (peek() == ' ' || peek() == '\t' || peek() == '\r' || peek() == '\n') {
                // Looks past the space for a '+'. Without one the string is over and the space is
                // given back, so 'ab' and 'cd' on two lines of a list stay two entries, while 'ab'
                // + 'cd' becomes abcd.
                const qsizetype save = m_pos;
                const int saveLine = m_line;
                skipSpace();
                if (peek() != '+') {
                    m_pos = save;
                    m_line = saveLine;
                    break;
                }
            }
            if (peek() == '\'') {
                take();
                QByteArray run;
                for (;;) {
                    // A quoted run must close on its own line, so a missing quote is reported
                    // there and does not swallow the rest of the resource.
                    if (atEnd() || peek() == '\n')
                        fail("unterminated string");
                    const char c = take();
                    if (c == '\'') {
                        // A doubled quote stands for one quote character: 'it''s' reads as it's.
                        if (peek() == '\'') {
                            take();
                            run += '\'';
                            continue;
                        }
                        break;
                    }
                    run += c;
                }
                // Decoded as a whole run, so the bytes of one character stay together.
                result += QString::fromUtf8(run);
            } else if (peek() == '#') {
                take();
                std::string digits;
                if (peek() == '$') {
                    take();
                    while (std::isxdigit(static_cast<unsigned char>(peek())))
                        digits += take();
                    if (digits.empty())
                        fail("character code expected after '#$'");
                    appendCode(result, std::strtoul(digits.c_str(), nullptr, 16));
                } else {
                    while (std::isdigit(static_cast<unsigned char>(peek())))
                        digits += take();
                    if (digits.empty())
                        fail("character code expected after '#'");
                    // A number too large for strtoul() comes back as the largest unsigned long,
                    // which appendCode() refuses.
                    appendCode(result, std::strtoul(digits.c_str(), nullptr, 10));
                }
            } else if (peek() == '+') {
                take();
                skipSpace();
                // A '+' must lead to another run; a string cannot end with one.
                if (peek() != '\'' && peek() != '#')
                    fail("string expected after '+'");
            } else {
                break;
            }
        }
        return vcl::fromQString(result);
    }

    void appendCode(QString& result, unsigned long code)
    {
        // The surrogate range is refused because those codes are halves of UTF-16 pairs, not
        // characters. Higher characters are written as one code: #$1F600 passes and becomes a pair
        // in the QString.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            fail("character code out of range");
        const char32_t c = char32_t(code);
        result += QString::fromUcs4(&c, 1);
    }

    const QByteArray& m_text;
    AnsiString m_resource;
    qsizetype m_pos = 0;
    int m_line = 1;
    int m_nesting = 0;
};

} // namespace

FormObject parseFormResource(const QByteArray& text, const AnsiString& resourceName)
{
    return FormResourceParser(text, resourceName).parseRoot();
}
