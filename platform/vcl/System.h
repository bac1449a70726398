#pragma once
// The class library's basic types: 8-bit strings in the platform's code page and
// the exception classes that handlers raise and the default display shows.

#include "platform/win32/Win32.h"

#include <QString>
#include <exception>
#include <string>

// A byte string in the platform's code page, GB18030 (a lossless superset of GBK).
using AnsiString = std::string;

namespace vcl {
// Conversions at the platform's edge. Both are lossless for every text GB18030 can
// hold, which is all of Unicode.
QString toQString(const AnsiString& text);
AnsiString fromQString(const QString& text);
// The program's own literals are UTF-8 in the source; this turns one into the
// platform's code page.
AnsiString ansiFromUtf8(const char* utf8);
// File names and SMB URLs are UTF-8.
std::string ansiToUtf8(const AnsiString& text);
AnsiString utf8ToAnsi(const std::string& utf8);
} // namespace vcl

// The name part of a path: what follows its last "\\", or a drive's ":" ("C:x"),
// the whole path when it has neither; any other ":" belongs to the name. A byte 0x5C inside a double-byte character of the platform's
// code page is part of that character, not a separator.
AnsiString ExtractFileName(const AnsiString& path);

class Exception : public std::exception {
public:
    explicit Exception(AnsiString message) : m_message(std::move(message)) {}
    ~Exception() override = default;

    const AnsiString& Message() const { return m_message; }
    void SetMessage(AnsiString message) { m_message = std::move(message); }
    // The class name the fatal error box names.
    virtual const char* ClassName() const { return "Exception"; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    AnsiString m_message;
};

// The silent abort: the default exception display shows nothing for it.
class EAbort : public Exception {
public:
    using Exception::Exception;
    EAbort() : Exception("Operation aborted") {}
    const char* ClassName() const override { return "EAbort"; }
};

[[noreturn]] void Abort();

class EOSError : public Exception {
public:
    EOSError(AnsiString message, DWORD code) : Exception(std::move(message)), ErrorCode(code) {}
    const char* ClassName() const override { return "EOSError"; }
    DWORD ErrorCode;
};

// Builds the operating-system error exception from the calling thread's last error.
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(DWORD code);

class EOutOfResources : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EOutOfResources"; }
};

class EOutOfMemory : public Exception {
public:
    EOutOfMemory() : Exception("Out of memory") {}
    const char* ClassName() const override { return "EOutOfMemory"; }
};

class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EInvalidOperation"; }
};

// Raised while a form resource is read: the message names the resource and line.
class EReadError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EReadError"; }
};
