#pragma once
// The shell's file operation and the plain file copy. Path texts use Win32 syntax
// in the platform's code page: "\home\ann\x.txt" is the local /home/ann/x.txt,
// "\\server\share\dir" a folder on an SMB share, "/" separates as "\" does, and a
// relative path is taken from the current directory.

#include "platform/win32/Win32.h"

using FILEOP_FLAGS = WORD;

constexpr UINT FO_MOVE = 0x0001;
constexpr UINT FO_COPY = 0x0002;
constexpr UINT FO_DELETE = 0x0003;
constexpr UINT FO_RENAME = 0x0004;

constexpr FILEOP_FLAGS FOF_MULTIDESTFILES = 0x0001;
constexpr FILEOP_FLAGS FOF_SILENT = 0x0004;
constexpr FILEOP_FLAGS FOF_RENAMEONCOLLISION = 0x0008;
constexpr FILEOP_FLAGS FOF_NOCONFIRMATION = 0x0010;
constexpr FILEOP_FLAGS FOF_ALLOWUNDO = 0x0040;
constexpr FILEOP_FLAGS FOF_FILESONLY = 0x0080;
constexpr FILEOP_FLAGS FOF_SIMPLEPROGRESS = 0x0100;
constexpr FILEOP_FLAGS FOF_NOCONFIRMMKDIR = 0x0200;
constexpr FILEOP_FLAGS FOF_NOERRORUI = 0x0400;

struct SHFILEOPSTRUCTA {
    HWND hwnd = nullptr;
    UINT wFunc = 0;
    LPCSTR pFrom = nullptr; // names, each ended by a zero, the list by a second zero
    LPCSTR pTo = nullptr;   // the target folder, as a list of one name
    FILEOP_FLAGS fFlags = 0;
    BOOL fAnyOperationsAborted = FALSE;
    LPVOID hNameMappings = nullptr;
    LPCSTR lpszProgressTitle = nullptr;
};
using LPSHFILEOPSTRUCTA = SHFILEOPSTRUCTA*;

// FO_COPY: copies every name of pFrom (a file, or a folder with everything in it)
// into the folder pTo, with a progress window owned by hwnd's window and error
// boxes unless FOF_NOERRORUI. Returns 0 when everything was copied, otherwise
// non-zero with the thread's last error giving the cause (ERROR_CANCELLED when the
// user stopped it; fAnyOperationsAborted is then TRUE). Returns only when the
// work is over. Other operations are not supported (ERROR_NOT_SUPPORTED).
int SHFileOperationA(LPSHFILEOPSTRUCTA operation);

// Copies one file. With failIfExists the copy never replaces anything that is at
// newFileName (not even one made there while the copy runs). A folder cannot be
// copied. The data goes to a temporary name beside newFileName and is moved into
// place only when complete. Shows nothing; FALSE with the last error on failure.
BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists);
