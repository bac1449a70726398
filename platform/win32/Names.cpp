#include "platform/win32/Names.h"

namespace win32 {

bool isSingleName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("\\/\0", 3)) ==
                                                               std::string_view::npos;
}

bool isSingleName(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    return isSingleName(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

bool isShareName(std::string_view name)
{
    if (!isSingleName(name))
        return false;
    // What a Windows name cannot hold; a ":" would name a stream of another file.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos)
            return false;
    const QString text = QString::fromUtf8(name.data(), qsizetype(name.size()));
    const QByteArray back = text.toUtf8();
    if (std::string_view(back.constData(), std::size_t(back.size())) != name)
        return false;
    // The code points that stand for a local name's "\\" and bytes that are no UTF-8.
    for (QChar c : text)
        if (c.unicode() == 0xF05C || (c.unicode() >= 0xF080 && c.unicode() <= 0xF0FF))
            return false;
    return true;
}

std::string serverKey(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toUpper().toStdString();
}

bool isListedShare(std::string_view name) { return isSingleName(name) && name.back() != '$'; }

} // namespace win32
