#include "platform/win32/LastError.h"

#include <cerrno>
#include <cstring>

namespace {
// Each thread starts at 0 and sees only the codes set on that thread.
thread_local DWORD t_lastError = 0;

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
    case ERROR_TOO_MANY_OPEN_FILES: return "The system cannot open the file.";
    case ERROR_NOT_SAME_DEVICE: return "The system cannot move the file to a different disk drive.";
    case ERROR_GEN_FAILURE: return "A device attached to the system is not functioning.";
    case ERROR_BROKEN_PIPE: return "The pipe has been ended.";
    case ERROR_FILE_TOO_LARGE: return "The file size exceeds the limit allowed and cannot be saved.";
    case ERROR_IO_DEVICE: return "The request could not be performed because of an I/O device error.";
    case ERROR_CANT_RESOLVE_FILENAME: return "The name of the file cannot be resolved by the system.";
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
    case ERROR_FILE_INVALID: return "The volume for a file has been externally altered so that the opened file is no longer valid.";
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

namespace {
// One row per errno: the code for a path on this machine, for a file or folder on
// a share, and for a network name (a workgroup, a computer, a share itself).
struct ErrnoRow {
    int err;
    DWORD local;
    DWORD shareFile;
    DWORD networkName;
};

// On a network name, libsmbclient's ENOENT is an unknown workgroup, computer or
// share rather than a missing file; a name that resolves nowhere comes back as
// ECONNREFUSED, and a refused connection means the same to a user, as does a
// machine with no network up at all (ENETDOWN).
constexpr ErrnoRow kErrnoTable[] = {
    {0, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SUCCESS},
    {ENOENT, ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND, ERROR_BAD_NETPATH},
    {ENOTDIR, ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
    {EBADF, ERROR_INVALID_HANDLE, ERROR_INVALID_HANDLE, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY, ERROR_NOT_ENOUGH_MEMORY, ERROR_NOT_ENOUGH_MEMORY},
    {EROFS, ERROR_WRITE_PROTECT, ERROR_WRITE_PROTECT, ERROR_WRITE_PROTECT},
    {EBUSY, ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION},
    {ETXTBSY, ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION},
    {ENOSPC, ERROR_DISK_FULL, ERROR_DISK_FULL, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL, ERROR_DISK_FULL, ERROR_DISK_FULL},
    {EFBIG, ERROR_FILE_TOO_LARGE, ERROR_FILE_TOO_LARGE, ERROR_FILE_TOO_LARGE},
    {EEXIST, ERROR_FILE_EXISTS, ERROR_FILE_EXISTS, ERROR_FILE_EXISTS},
    {EINVAL, ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER, ERROR_BAD_NETPATH},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE, ERROR_FILENAME_EXCED_RANGE, ERROR_FILENAME_EXCED_RANGE},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY, ERROR_DIR_NOT_EMPTY, ERROR_DIR_NOT_EMPTY},
    {EISDIR, ERROR_DIRECTORY, ERROR_DIRECTORY, ERROR_DIRECTORY},
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME, ERROR_CANT_RESOLVE_FILENAME, ERROR_CANT_RESOLVE_FILENAME},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES, ERROR_TOO_MANY_OPEN_FILES, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES, ERROR_TOO_MANY_OPEN_FILES, ERROR_TOO_MANY_OPEN_FILES},
    {EXDEV, ERROR_NOT_SAME_DEVICE, ERROR_NOT_SAME_DEVICE, ERROR_NOT_SAME_DEVICE},
    {EIO, ERROR_IO_DEVICE, ERROR_UNEXP_NET_ERR, ERROR_UNEXP_NET_ERR},
    {ENOTSUP, ERROR_NOT_SUPPORTED, ERROR_NOT_SUPPORTED, ERROR_NOT_SUPPORTED},
    {ENOSYS, ERROR_NOT_SUPPORTED, ERROR_NOT_SUPPORTED, ERROR_NOT_SUPPORTED},
    {ETIMEDOUT, ERROR_SEM_TIMEOUT, ERROR_SEM_TIMEOUT, ERROR_SEM_TIMEOUT},
    {ECONNREFUSED, ERROR_CONNECTION_REFUSED, ERROR_CONNECTION_REFUSED, ERROR_BAD_NETPATH},
    {ENETDOWN, ERROR_NO_NETWORK, ERROR_UNEXP_NET_ERR, ERROR_BAD_NETPATH},
    {ENETUNREACH, ERROR_NETWORK_UNREACHABLE, ERROR_NETWORK_UNREACHABLE, ERROR_NETWORK_UNREACHABLE},
    {EHOSTUNREACH, ERROR_HOST_UNREACHABLE, ERROR_HOST_UNREACHABLE, ERROR_HOST_UNREACHABLE},
    {ENODEV, ERROR_NOT_READY, ERROR_BAD_NETPATH, ERROR_BAD_NETPATH},
    {ENXIO, ERROR_NOT_READY, ERROR_BAD_NETPATH, ERROR_BAD_NETPATH},
    {ECONNRESET, ERROR_NETNAME_DELETED, ERROR_NETNAME_DELETED, ERROR_NETNAME_DELETED},
    {EPIPE, ERROR_BROKEN_PIPE, ERROR_NETNAME_DELETED, ERROR_NETNAME_DELETED},
    {ECANCELED, ERROR_CANCELLED, ERROR_CANCELLED, ERROR_CANCELLED},
};
} // namespace

DWORD errnoToWin32(int err, Addressed where)
{
    for (const ErrnoRow& row : kErrnoTable) {
        if (row.err != err)
            continue;
        switch (where) {
        case Addressed::ThisMachine: return row.local;
        case Addressed::ShareFile: return row.shareFile;
        case Addressed::NetworkName: return row.networkName;
        }
    }
    // A cause without a row of its own: a device's failure here, the network's there.
    return where == Addressed::ThisMachine ? ERROR_GEN_FAILURE : ERROR_UNEXP_NET_ERR;
}
} // namespace win32
