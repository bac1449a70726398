/*
 * Keeps one last-error code per thread and turns codes into English texts. messageFor is the
 * single table behind both FormatMessageA, which copies into a caller's buffer, and
 * systemMessageText, which returns a string. errnoToWin32 maps C library errors to the same set of
 * codes; it only returns the result, so a caller that wants it as the last error passes it to
 * SetLastError.
 */
#include "platform/win32/LastError.h"

#include <cerrno>
#include <cstring>

namespace {
// Each thread starts at 0 and sees only the codes set on that thread.
thread_local DWORD t_lastError = 0;

// Returns a string literal that nobody frees, or null for a code without a text. Both callers test
// for null, so a new code needs just a case here.
const char* messageFor(DWORD code)
{
    switch (code) {
    case ERROR_SUCCESS: return "The operation completed successfully.";
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_INVALID_HANDLE: return "The handle is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY: return "Not enough memory resources are available to process this command.";
    case ERROR_OUTOFMEMORY: return "Not enough memory resources are available to complete this operation.";
    case ERROR_WRITE_PROTECT: return "The media is write protected.";
    case ERROR_NOT_READY: return "The device is not ready.";
    case ERROR_SHARING_VIOLATION: return "The process cannot access the file because it is being used by another process.";
    case ERROR_HANDLE_DISK_FULL: return "The disk is full.";
    case ERROR_NOT_SUPPORTED: return "The request is not supported.";
    case ERROR_REM_NOT_LIST: return "Windows cannot find the network path.";
    case ERROR_BAD_NETPATH: return "The network path was not found.";
    case ERROR_NETWORK_BUSY: return "The network is busy.";
    case ERROR_BAD_NET_RESP: return "The specified server cannot perform the requested operation.";
    case ERROR_UNEXP_NET_ERR: return "An unexpected network error occurred.";
    case ERROR_NETNAME_DELETED: return "The specified network name is no longer available.";
    case ERROR_NETWORK_ACCESS_DENIED: return "Network access is denied.";
    case ERROR_BAD_NET_NAME: return "The network name cannot be found.";
    case ERROR_FILE_EXISTS: return "The file exists.";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
    case ERROR_SEM_TIMEOUT: return "The semaphore timeout period has expired.";
    case ERROR_DISK_FULL: return "There is not enough space on the disk.";
    case ERROR_INVALID_NAME: return "The filename, directory name, or volume label syntax is incorrect.";
    case ERROR_DIR_NOT_EMPTY: return "The directory is not empty.";
    case ERROR_ALREADY_EXISTS: return "Cannot create a file when that file already exists.";
    case ERROR_FILENAME_EXCED_RANGE: return "The filename or extension is too long.";
    case ERROR_MORE_DATA: return "More data is available.";
    case ERROR_NO_MORE_ITEMS: return "No more data is available.";
    case ERROR_DIRECTORY: return "The directory name is invalid.";
    case ERROR_INVALID_ADDRESS: return "Attempt to access invalid address.";
    case ERROR_BAD_PROVIDER: return "The specified network provider name is invalid.";
    case ERROR_NOT_CONTAINER: return "Cannot enumerate a noncontainer.";
    case ERROR_NO_NETWORK: return "The network is not present or not started.";
    case ERROR_CANCELLED: return "The operation was canceled by the user.";
    case ERROR_CONNECTION_REFUSED: return "The remote computer refused the network connection.";
    case ERROR_NETWORK_UNREACHABLE: return "The network location cannot be reached.";
    case ERROR_HOST_UNREACHABLE: return "The remote system is not reachable by the transport.";
    case ERROR_LOGON_FAILURE: return "The user name or password is incorrect.";
    case ERROR_NO_BROWSER_SERVERS_FOUND: return "The list of servers for this workgroup is not currently available";
    default: return nullptr;
    }
}
} // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }

// Looks only at the code, buffer and size; flags, source, language and arguments are ignored. A
// failure replaces the thread's last error, so a caller that still needs the old code must keep
// its own copy; success leaves it alone.
DWORD FormatMessageA(DWORD, const void*, DWORD code, DWORD, LPSTR buffer, DWORD size, void*)
{
    const char* text = messageFor(code);
    if (!text || !buffer || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string full = std::string(text) + "\r\n";
    // The text has to fit whole, with its line break and terminating zero; it is never cut.
    // "Access is denied." has 17 characters, so 20 bytes are needed: a size of 20 returns 19, a
    // size of 19 fails and leaves the buffer untouched.
    if (full.size() + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    return static_cast<DWORD>(full.size());
}

namespace win32 {
// An unknown code gives an empty string and, unlike FormatMessageA, does not touch the last error.
std::string systemMessageText(DWORD code)
{
    const char* text = messageFor(code);
    return text ? std::string(text) : std::string();
}

// Several errno values may share one code, so the mapping cannot be turned back: EACCES and EPERM
// both become ERROR_ACCESS_DENIED.
DWORD errnoToWin32(int err)
{
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EBUSY: return ERROR_SHARING_VIOLATION;
    // A used-up quota is reported as a full disk.
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EISDIR: return ERROR_DIRECTORY;
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    case ETIMEDOUT: return ERROR_SEM_TIMEOUT;
    case ECONNREFUSED: return ERROR_CONNECTION_REFUSED;
    case ENETUNREACH: return ERROR_NETWORK_UNREACHABLE;
    case EHOSTUNREACH: return ERROR_HOST_UNREACHABLE;
    // A missing device is reported as a network path that was not found.
    case ENODEV:
    case ENXIO: return ERROR_BAD_NETPATH;
    case ECONNRESET:
    case EPIPE: return ERROR_NETNAME_DELETED;
    case ECANCELED: return ERROR_CANCELLED;
    // Any errno not listed ends here, so a failure never comes out as ERROR_SUCCESS.
    default: return ERROR_UNEXP_NET_ERR;
    }
}
} // namespace win32
