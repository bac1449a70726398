#pragma once
// Files and folders on SMB shares, addressed by UNC text ("\\ALPHA\docs\a.txt";
// '/' is accepted as a separator too). Every call goes over SMB2/3 with a
// User-logon context: the credentials remembered for the server (SmbCredentials.h),
// else a guest logon; when the server refuses the logon or the share (EACCES/EPERM
// at the share's root too) the credential prompt is asked, up to three times, and
// the answer that logged on is remembered. An operation refused on a connection
// that works (a read-only share, a denied folder) fails with EACCES and asks
// nothing. One
// context per server is kept for the process, so its connections are reused.
//
// Errors are errno values (0 = success): ENOENT for a missing file, share or
// server, EACCES when access stays refused (the prompt cancelled included),
// EINVAL for text that is no UNC path below a share, ENETDOWN when this machine
// has no network interface up, EEXIST, ENOTEMPTY, ….
// Calls take libraryMutex() themselves and must come from the one thread that
// uses libsmbclient in this process.

#include "platform/win32/Location.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

using SMBCFILE = struct _SMBCFILE;

namespace smb {

class SmbContext;

// A place on the network: a computer (no share), a share, or a name below it.
using UncPath = win32::Location;

// The location a UNC text names (Location::parse); nothing for a text that is
// not on the network or that the parser refuses.
std::optional<UncPath> parseUnc(const QString& text);

// How long one request may wait for its answer, for the connections made from
// now on. Listings and looks at files (what a window waits for) answer at once
// or not at all: kListingTimeoutMs, so that a computer that has gone holds the
// window only a few seconds. The copy worker takes longer, kDataTimeoutMs, as a
// busy server may take a while to write a large request.
constexpr int kListingTimeoutMs = 2000;
constexpr int kDataTimeoutMs = 5000;
void setRequestTimeout(int ms);

// Lets go of every kept context and so of its connections: the next call on a
// server connects afresh (a process that keeps its connections between copies
// does so when one of them has been closed by its server).
void dropConnections();

// Runs `op` against `server` with the credentials logic above (the prompt only
// when `askUser`; `answers`, when given, counts the answers the user gave). `op`
// returns 0 or an errno; the context it gets may be kept (a reader does) after
// the call.
int withServer(const std::string& server, const std::string& share,
               const std::function<int(const std::shared_ptr<SmbContext>&)>& op, bool askUser = true,
               int* answers = nullptr);

struct SmbStat {
    int error = 0; // 0, or why the item could not be looked at (ENOENT: it does not exist)
    bool exists = false;
    bool isDir = false;
    int64_t size = 0;
    int64_t mtime = 0; // seconds since the epoch
    // Which item it is: the share (as libsmbclient numbers it) and the server's
    // file number for it, the same for every path that leads to the item.
    uint64_t device = 0;
    uint64_t inode = 0;
};
SmbStat smbStat(const QString& unc);

// One entry of a folder listing ("." and ".." left out).
struct SmbDirItem {
    QString name;
    bool isDir = false;
    bool hidden = false; // the hidden attribute
    bool link = false;   // a reparse point (symbolic link, junction): never descend into it
    int64_t size = 0;
    int64_t mtime = 0;
};
int smbListDir(const QString& unc, std::vector<SmbDirItem>& items);

int smbMkdir(const QString& unc);
int smbRmdir(const QString& unc);  // an empty folder
int smbUnlink(const QString& unc); // a file
// Moves `from` to `to` on the same share; EEXIST when `to` is taken.
int smbRename(const QString& from, const QString& to);

// Reads one file from its start. RAII: the file is closed with the reader.
class SmbReader final {
public:
    explicit SmbReader(const QString& unc);
    ~SmbReader();
    SmbReader(const SmbReader&) = delete;
    SmbReader& operator=(const SmbReader&) = delete;

    bool isOpen() const { return m_file != nullptr; }
    int error() const { return m_error; }
    // Up to n bytes; 0 at the end of the file, -1 on an error (see error()).
    ssize_t read(void* buffer, size_t n);

private:
    std::shared_ptr<SmbContext> m_context;
    SMBCFILE* m_file = nullptr;
    int m_error = 0;
};

// Writes one file. CreateNew fails with EEXIST when the name is taken; Replace
// truncates an existing file. close() reports the last error; the destructor
// closes a file that is still open and ignores its result.
class SmbWriter final {
public:
    enum class Mode { CreateNew, Replace };
    SmbWriter(const QString& unc, Mode mode);
    ~SmbWriter();
    SmbWriter(const SmbWriter&) = delete;
    SmbWriter& operator=(const SmbWriter&) = delete;

    bool isOpen() const { return m_file != nullptr; }
    int error() const { return m_error; }
    // Writes all n bytes: n, or -1 on an error (see error()).
    ssize_t write(const void* buffer, size_t n);
    int close();

private:
    std::shared_ptr<SmbContext> m_context;
    SMBCFILE* m_file = nullptr;
    int m_error = 0;
};

} // namespace smb
