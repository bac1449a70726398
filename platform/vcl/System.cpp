#include "platform/vcl/System.h"

#include "platform/win32/LastError.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cctype>

namespace vcl {
QString toQString(const AnsiString& text)
{
    // A new decoder for each call, so no half-read character carries over from an earlier text.
    QStringDecoder decoder("GB18030");
    return decoder.decode(QByteArrayView(text.data(), qsizetype(text.size())));
}

AnsiString fromQString(const QString& text)
{
    QStringEncoder encoder("GB18030");
    const QByteArray bytes = encoder.encode(text);
    return AnsiString(bytes.constData(), size_t(bytes.size()));
}

AnsiString ansiFromUtf8(const char* utf8) { return fromQString(QString::fromUtf8(utf8)); }

std::string ansiToUtf8(const AnsiString& text) { return toQString(text).toStdString(); }

AnsiString utf8ToAnsi(const std::string& utf8)
{
    return fromQString(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}
} // namespace vcl

AnsiString ExtractFileName(const AnsiString& path)
{
    size_t nameStart = 0;
    size_t i = 0;
    while (i < path.size()) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (c >= 0x81 && c <= 0xFE && i + 1 < path.size()) {
            // GB18030: a digit as second byte starts a four-byte character,
            // anything else ends a two-byte one.
            const unsigned char next = static_cast<unsigned char>(path[i + 1]);
            i += (next >= 0x30 && next <= 0x39 && i + 3 < path.size()) ? 4 : 2;
            continue;
        }
        ++i;
        // A ":" ends the folder part only as a drive's ("C:x.txt"); elsewhere it
        // is a character of the name, as a Linux name may hold one.
        const bool drive = c == ':' && i == 2 && std::isalpha(static_cast<unsigned char>(path[0]));
        if (c == '\\' || drive)
            nameStart = i;
    }
    return path.substr(nameStart);
}

void Abort() { throw EAbort(); }

// Reads the last error before anything else can change it.
void RaiseLastOSError() { RaiseLastOSError(GetLastError()); }

void RaiseLastOSError(DWORD code)
{
    // Code 0 names no error, so a fixed text stands in for the system's.
    if (code == 0)
        throw EOSError("A call to an OS function failed", 0);
    std::string text = win32::systemMessageText(code);
    // The system's texts end in blanks, control characters or a full stop; the
    // message keeps none of them.
    while (!text.empty()) {
        const unsigned char last = static_cast<unsigned char>(text.back());
        if (last <= ' ' || last == '.')
            text.pop_back();
        else
            break;
    }
    // The code is kept in the exception as well as in the text, so handlers need not parse the
    // message.
    throw EOSError("System Error.  Code: " + std::to_string(code) + ".\r\n" + text, code);
}
