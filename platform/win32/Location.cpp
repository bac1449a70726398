#include "platform/win32/Location.h"

#include "platform/win32/LastError.h"
#include "platform/win32/Names.h"

#include <QList>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace win32 {

namespace {

constexpr char32_t kMappedBackslash = 0xF05C;
constexpr char32_t kMappedBytes = 0xF000; // + a byte 0x80..0xFF

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isMappingCodePoint(char32_t cp) { return cp == kMappedBackslash || (cp >= 0xF080 && cp <= 0xF0FF); }

// The code point of the UTF-8 sequence at `s[i]` and its length; 0 when the
// bytes there are no valid UTF-8 (overlong forms and surrogates included).
std::size_t utf8Sequence(std::string_view s, std::size_t i, char32_t& cp)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    char32_t min;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        n = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char next = static_cast<unsigned char>(s[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

bool isPosixSeparator(char c) { return c == '/'; }

std::vector<std::string> splitNames(std::string_view text, bool (*separator)(char) = isSeparator)
{
    std::vector<std::string> names;
    std::string name;
    for (char c : text) {
        if (separator(c)) {
            if (!name.empty())
                names.push_back(std::move(name));
            name.clear();
        } else {
            name += c;
        }
    }
    if (!name.empty())
        names.push_back(std::move(name));
    return names;
}

// The dot rule: "." is dropped, ".." drops the name before it and stops at the root.
void appendResolved(std::vector<std::string>& out, std::vector<std::string> names)
{
    for (std::string& name : names) {
        if (name == ".")
            continue;
        if (name == "..") {
            if (!out.empty())
                out.pop_back();
            continue;
        }
        out.push_back(std::move(name));
    }
}

std::vector<std::string> localNames(const std::vector<std::string>& texts)
{
    std::vector<std::string> names;
    for (const std::string& t : texts)
        names.push_back(localNameBytes(QString::fromUtf8(t.data(), qsizetype(t.size()))));
    return names;
}

DWORD parseUtf8(const std::string& utf8, Location& out)
{
    out = Location();
    if (utf8.empty() || utf8.find('\0') != std::string::npos)
        return ERROR_INVALID_NAME;
    if (utf8.size() >= 2 && isSeparator(utf8[0]) && isSeparator(utf8[1])) {
        // Exactly two separators, then the server.
        if (utf8.size() > 2 && isSeparator(utf8[2]))
            return ERROR_INVALID_NAME;
        std::vector<std::string> names = splitNames(utf8);
        if (names.empty())
            return ERROR_BAD_NETPATH;
        if (names[0] == "." || names[0] == ".." || (names.size() > 1 && (names[1] == "." || names[1] == "..")))
            return ERROR_INVALID_NAME;
        out.smb = true;
        out.server = names[0];
        if (names.size() > 1)
            out.share = names[1];
        if (names.size() > 2)
            appendResolved(out.parts, std::vector<std::string>(names.begin() + 2, names.end()));
        return 0;
    }
    if (!isSeparator(utf8[0])) {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            return errnoToWin32(errno, Addressed::ThisMachine);
        out.parts = Location::fromPosix(cwd).parts;
    }
    // A mapped name never turns into a dot, so dots resolve on the names' bytes.
    appendResolved(out.parts, localNames(splitNames(utf8)));
    return 0;
}

bool sameName(bool smb, const std::string& x, const std::string& y)
{
    if (!smb)
        return x == y;
    return QString::fromUtf8(x.data(), qsizetype(x.size()))
               .compare(QString::fromUtf8(y.data(), qsizetype(y.size())), Qt::CaseInsensitive) == 0;
}

bool localNameOk(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\0", 2)) ==
                                                               std::string::npos;
}

} // namespace

QString localNameText(std::string_view bytes, bool mapBackslash)
{
    std::u32string out;
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const std::size_t n = utf8Sequence(bytes, i, cp);
        if (n == 0) {
            out += char32_t(kMappedBytes + static_cast<unsigned char>(bytes[i]));
            ++i;
            continue;
        }
        if (cp == U'\\' && mapBackslash)
            out += kMappedBackslash;
        else if (isMappingCodePoint(cp))
            for (std::size_t k = 0; k < n; ++k)
                out += char32_t(kMappedBytes + static_cast<unsigned char>(bytes[i + k]));
        else
            out += cp;
        i += n;
    }
    return QString::fromUcs4(out.data(), qsizetype(out.size()));
}

std::string localNameBytes(const QString& text)
{
    std::string out;
    for (char32_t cp : text.toUcs4()) {
        if (cp == kMappedBackslash)
            out += '\\';
        else if (cp >= 0xF080 && cp <= 0xF0FF)
            out += char(cp - kMappedBytes);
        else
            appendUtf8(out, cp);
    }
    return out;
}

std::string encodeUrlComponent(const std::string& utf8)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size() * 3);
    for (unsigned char c : utf8) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

DWORD Location::parse(const AnsiString& text, Location& out)
{
    // In UTF-8 a separator byte is always a separator; in GB18030 it may be the
    // second byte of a character.
    return parseUtf8(vcl::ansiToUtf8(text), out);
}

DWORD Location::parse(const QString& text, Location& out) { return parseUtf8(text.toStdString(), out); }

Location Location::fromPosix(std::string_view bytes)
{
    Location l;
    appendResolved(l.parts, splitNames(bytes, isPosixSeparator));
    return l;
}

Location Location::fromPosixText(const QString& text)
{
    Location l;
    std::vector<std::string> names;
    for (const QString& name : text.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        names.push_back(localNameBytes(name));
    appendResolved(l.parts, std::move(names));
    return l;
}

Location Location::child(const std::string& name) const
{
    Location l = *this;
    l.parts.push_back(name);
    return l;
}

Location Location::parent() const
{
    Location l = *this;
    if (!l.parts.empty())
        l.parts.pop_back();
    return l;
}

QString Location::qtext() const
{
    QString out;
    if (smb) {
        out = QStringLiteral("\\\\") + QString::fromStdString(server);
        if (!share.empty())
            out += QLatin1Char('\\') + QString::fromStdString(share);
        for (const std::string& p : parts)
            out += QLatin1Char('\\') + QString::fromStdString(p);
        return out;
    }
    for (const std::string& p : parts)
        out += QLatin1Char('\\') + localNameText(p);
    return out.isEmpty() ? QStringLiteral("\\") : out;
}

AnsiString Location::text() const { return vcl::fromQString(qtext()); }

std::string Location::posix() const
{
    std::string out;
    for (const std::string& p : parts)
        out += "/" + p;
    return out.empty() ? std::string("/") : out;
}

QString Location::posixText() const
{
    QString out;
    for (const std::string& p : parts)
        out += QLatin1Char('/') + localNameText(p, false);
    return out.isEmpty() ? QStringLiteral("/") : out;
}

std::string Location::url() const
{
    std::string out = "smb://" + encodeUrlComponent(server) + "/";
    if (share.empty())
        return out;
    out += encodeUrlComponent(share);
    for (const std::string& p : parts)
        out += "/" + encodeUrlComponent(p);
    return out;
}

bool Location::containsOrEquals(const Location& other) const
{
    if (smb != other.smb || other.parts.size() < parts.size())
        return false;
    if (smb && (!sameName(true, server, other.server) || !sameName(true, share, other.share)))
        return false;
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (!sameName(smb, parts[i], other.parts[i]))
            return false;
    return true;
}

std::string Location::encode() const
{
    std::string out(1, smb ? 'S' : 'L');
    auto field = [&out](const std::string& f) { out += std::to_string(f.size()) + ':' + f; };
    if (smb) {
        field(server);
        field(share);
    }
    for (const std::string& p : parts)
        field(p);
    return out;
}

std::optional<Location> Location::decode(std::string_view data)
{
    if (data.empty() || (data[0] != 'S' && data[0] != 'L'))
        return std::nullopt;
    std::vector<std::string> fields;
    for (std::size_t i = 1; i < data.size();) {
        const std::size_t colon = data.find(':', i);
        if (colon == std::string_view::npos || colon == i || colon - i > 9)
            return std::nullopt;
        std::size_t size = 0;
        for (std::size_t k = i; k < colon; ++k) {
            if (data[k] < '0' || data[k] > '9')
                return std::nullopt;
            size = size * 10 + std::size_t(data[k] - '0');
        }
        if (size > data.size() - colon - 1)
            return std::nullopt;
        fields.emplace_back(data.substr(colon + 1, size));
        i = colon + 1 + size;
    }
    Location l;
    l.smb = data[0] == 'S';
    std::size_t first = 0;
    if (l.smb) {
        if (fields.size() < 2 || !isSingleName(fields[0]) || (!fields[1].empty() && !isSingleName(fields[1])) ||
            (fields[1].empty() && fields.size() > 2))
            return std::nullopt;
        l.server = fields[0];
        l.share = fields[1];
        first = 2;
    }
    for (std::size_t k = first; k < fields.size(); ++k) {
        if (l.smb ? !isSingleName(fields[k]) : !localNameOk(fields[k]))
            return std::nullopt;
        l.parts.push_back(fields[k]);
    }
    return l;
}

} // namespace win32
