#pragma once
// The calling thread's last error and the short texts that FormatMessageA gives
// for the codes the platform sets.

#include "platform/win32/Win32.h"

#include <string>

DWORD GetLastError();
void SetLastError(DWORD code);

constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;

// Writes the system's text for `code` into `buffer` (at most `size` bytes with
// its terminating zero) and returns the number of bytes written, 0 when there is
// no text for the code. The text ends in a full stop and a line break, as the
// system's own do.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD code, DWORD languageId,
                     LPSTR buffer, DWORD size, void* arguments);

namespace win32 {
// The same text as a string, without its line break.
std::string systemMessageText(DWORD code);
// What a failed call addressed: a path on this machine, a file or folder on a
// share, or a network name (a workgroup, a computer, a share itself). One errno
// means different things there: ENOENT is a missing file on a share but an
// unknown computer when the computer was the name asked for.
enum class Addressed { ThisMachine, ShareFile, NetworkName };

// errno → Win32 code, one table for the whole platform.
DWORD errnoToWin32(int err, Addressed where);
} // namespace win32
