#pragma once
// The copy engine behind SHFileOperationA(FO_COPY) and CopyFileA: Win32 path
// texts resolved to local or SMB locations, a small file-system interface over
// both, and CopyJob, which copies files and folders into a target folder.
//
// Every file is written under a temporary name in the target folder and moved to
// its real name only when complete, with a rename that never replaces what is
// there unless replacing was asked for. A failed or cancelled copy removes its
// temporary file, so no half file ever appears under a real name.

#include "platform/vcl/System.h"
#include "platform/win32/Location.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace shell {

// A location the copy reads or writes: a local path or a path below a share.
using FsPath = win32::Location;

// Win32 text → location (Location::parse); a computer without a share is no
// place to copy from or to (ERROR_BAD_NETPATH).
DWORD parseWin32Path(const AnsiString& text, FsPath& out);

// The names of a double-zero-terminated list.
std::vector<AnsiString> splitNameList(const char* list);

struct FsStat {
    bool directory = false;
    bool regular = false;
    bool link = false; // reached through a symbolic link
    std::uint64_t size = 0;
    std::int64_t mtimeSec = 0;
    long mtimeNsec = 0;
};

class FsReader {
public:
    virtual ~FsReader() = default;
    // Bytes read (0 at the end), or -1 with `error` set to a Win32 code.
    virtual long long read(char* buffer, std::size_t size, DWORD& error) = 0;
};

class FsWriter {
public:
    virtual ~FsWriter() = default;
    // Room for `size` bytes taken up front where the file system can, so that a
    // full disk shows before any data moves (ERROR_DISK_FULL).
    virtual DWORD reserve(std::uint64_t) { return 0; }
    virtual DWORD write(const char* data, std::size_t size) = 0;
    virtual DWORD setTimes(std::int64_t sec, long nsec) = 0;
    // Flushes and closes; a write error that shows only now (a full disk on a
    // network file system) is returned here.
    virtual DWORD close() = 0;
};

// An existing file opened for reading or writing at any offset, so that several
// processes can move the ranges of one file side by side.
class FsRangeFile {
public:
    virtual ~FsRangeFile() = default;
    // Bytes read (0 at the end), or -1 with `error` set to a Win32 code.
    virtual long long readAt(char* buffer, std::size_t size, std::uint64_t offset, DWORD& error) = 0;
    virtual DWORD writeAt(const char* data, std::size_t size, std::uint64_t offset) = 0;
    virtual DWORD close() = 0;
};

// Every operation returns 0 or a Win32 error code.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual DWORD stat(const FsPath& path, FsStat& out) = 0;
    virtual DWORD list(const FsPath& folder, std::vector<std::string>& names) = 0;
    // Fails with ERROR_ALREADY_EXISTS when anything has that name.
    virtual DWORD makeFolder(const FsPath& path) = 0;
    virtual DWORD openRead(const FsPath& path, std::unique_ptr<FsReader>& out) = 0;
    // Creates a new file; fails with ERROR_FILE_EXISTS when the name is taken.
    virtual DWORD createNew(const FsPath& path, std::unique_ptr<FsWriter>& out) = 0;
    // Fails with ERROR_ALREADY_EXISTS when `to` exists, also when it appears
    // between a check and the rename.
    virtual DWORD renameNoReplace(const FsPath& from, const FsPath& to) = 0;
    virtual DWORD renameReplace(const FsPath& from, const FsPath& to) = 0;
    virtual DWORD removeFile(const FsPath& path) = 0;
    // The modification time of a folder, or of a file that is closed.
    virtual DWORD setFolderTimes(const FsPath& path, std::int64_t sec, long nsec) = 0;
    virtual DWORD openRange(const FsPath&, bool /*write*/, std::unique_ptr<FsRangeFile>&) { return ERROR_NOT_SUPPORTED; }
    // The identity of a folder (device and inode here, the server's file number
    // on a share), to see loops through linked folders, which a copy follows.
    virtual bool identity(const FsPath&, std::pair<std::uint64_t, std::uint64_t>&) { return false; }
};

std::unique_ptr<FileSystem> makeLocalFileSystem();

// The local file system that SHFileOperationA's copies in this process use:
// makeLocalFileSystem() unless a test puts another in its place (an empty
// function restores it).
using FileSystemFactory = std::function<std::unique_ptr<FileSystem>()>;
void setLocalCopyFileSystem(FileSystemFactory factory);

// "Copy of name.ext" for n = 1, "Copy (n) of name.ext" after it.
std::string collisionName(const std::string& name, int n);

enum class Collision {
    Rename,  // a new name of the shell's choosing
    Ask,     // ask before replacing a file; "no" skips it
    Replace, // replace files, merge folders
};

struct CopyParams {
    std::vector<AnsiString> sources;
    AnsiString target;
    Collision collision = Collision::Rename;
    // A target folder that does not exist is made (otherwise ERROR_PATH_NOT_FOUND).
    bool createTarget = true;
    std::size_t blockSize = 1 << 20;
};

struct CopyResult {
    DWORD error = 0;
    bool aborted = false; // the user cancelled, or skipped a replacement
    AnsiString failedItem; // the Win32 text of the item that failed
    AnsiString message;    // the short text for an error box
};

// What a job in progress shows. Counters are read by the dialog while the job
// writes them.
struct CopyProgress {
    std::atomic<std::uint64_t> bytesDone{0};
    std::atomic<std::uint64_t> bytesTotal{0};
    std::atomic<std::uint32_t> filesDone{0};
    std::atomic<std::uint32_t> filesTotal{0};

    void setCurrent(const AnsiString& name);
    AnsiString current() const;

private:
    mutable std::mutex m_mutex;
    AnsiString m_current;
};

// Hands files, or the ranges of a large file, to other copy processes, so that
// several connections move data side by side.
class FileDispatcher {
public:
    virtual ~FileDispatcher() = default;
    // Whether a file of this size is copied whole elsewhere, or split in ranges.
    virtual bool sendsWhole(const FsStat& st) const = 0;
    virtual bool splits(const FsStat& st) const = 0;
    // Starts copying `source` into `folder` elsewhere and returns without waiting
    // for it (only for a free hand). An error of a file sent earlier, or a
    // cancel, comes back here or from drain(), with the item it concerns.
    virtual DWORD sendWhole(const FsPath& source, const FsStat& st, const FsPath& folder, FsPath& failed) = 0;
    // Fills the existing `temporary` with the data of `source` (st.size bytes), range
    // by range elsewhere, and returns when all are there; `done` counts bytes.
    virtual DWORD copyRanges(const FsPath& source, const FsStat& st, const FsPath& temporary,
                             const std::function<void(std::uint64_t)>& done) = 0;
    // Waits for every file sent; the first failure.
    virtual DWORD drain(FsPath& failed) = 0;
};

// One range of `source` into the same range of the existing file `target`.
// Fails when the source ends before the range does (it has shrunk).
DWORD copyRange(FileSystem& sourceFs, const FsPath& source, FileSystem& targetFs, const FsPath& target,
                std::uint64_t offset, std::uint64_t length, std::size_t blockSize,
                const std::function<bool(std::uint64_t)>& onBlock);

class CopyJob final {
public:
    explicit CopyJob(CopyParams params);

    // Does the work on the calling thread; local and SMB locations are served by
    // the file systems given (smb may be null: SMB locations then fail).
    CopyResult run(FileSystem& local, FileSystem* smb);

    void cancel() { m_cancel = true; }
    bool cancelled() const { return m_cancel; }
    CopyProgress& progress() { return m_progress; }
    const CopyParams& params() const { return m_params; }

    // Asked (from the job's thread) before a file is replaced when the collision
    // rule is Ask. No answer means no.
    std::function<bool(const AnsiString& target)> confirmReplace;
    // Called after each block of data; a test can cancel from here.
    std::function<void()> afterBlock;
    // Where files go to be copied side by side; none: all here, one after another.
    FileDispatcher* dispatcher = nullptr;

    // One file into `folder` by the job's collision rule, here: what a process
    // that takes files from a dispatcher does.
    CopyResult copyFileHere(FileSystem& local, FileSystem* smb, const FsPath& source, const FsStat& st,
                            const FsPath& folder);

private:
    struct Context;
    DWORD copyItem(Context& c, const FsPath& source, const FsStat& st, const FsPath& folder,
                   std::vector<std::pair<std::uint64_t, std::uint64_t>>& chain);
    DWORD copyFileInto(Context& c, const FsPath& source, const FsStat& st, const FsPath& folder);
    DWORD copyFolderInto(Context& c, const FsPath& source, const FsStat& st, const FsPath& folder,
                         std::vector<std::pair<std::uint64_t, std::uint64_t>>& chain);
    void measure(Context& c, const FsPath& source, const FsStat& st, int depth,
                 std::vector<std::pair<std::uint64_t, std::uint64_t>>& chain);
    // Folders nested deeper than this, where no identity shows a loop, are one; so
    // are they on a share, where a server may number items by their paths.
    static constexpr int kMaxDepth = 256;
    DWORD fail(Context& c, DWORD error, const FsPath& item);

    CopyParams m_params;
    CopyProgress m_progress;
    // Folder times set once every file sent elsewhere is in: a file that lands
    // in a folder moves its time.
    std::vector<std::pair<FsPath, FsStat>> m_folderTimes;
    std::atomic<bool> m_cancel{false};
};

// ---- committing a finished file ----------------------------------------------
//
// Data is written under a temporary name in the target folder (Temporaries.h:
// makeTemporaryName, sweepStaleTemporaries before the first one in a folder,
// removeTemporary) and shows under its real name only when it is whole, by one
// rename that never replaces what holds that name. Whoever writes the temporary
// (one writer, or several writing ranges of it) ends with these.

// Moves the finished `temporary` to `target`, never replacing anything there.
// 0; ERROR_ALREADY_EXISTS when the name is taken (the temporary stays, so the
// caller may try another name); any other code is the real cause of a failed
// rename (a lost connection, a refusal), and the temporary may still be there.
DWORD commitTemporary(FileSystem& fs, const FsPath& temporary, const FsPath& target);

// Commits a finished temporary into `folder` under `name` by the collision rule:
// Rename tries "Copy of name", "Copy (2) of name", …; Ask and Replace replace a
// file of that name (Ask only after `confirm` said yes; no answer means no).
// `destination` is where the data went. On every outcome but success the
// temporary has been removed; `skipped` tells that the user kept the old file.
DWORD commitIntoFolder(FileSystem& fs, const FsPath& temporary, const FsPath& folder, const std::string& name,
                       Collision rule, const std::function<bool(const AnsiString&)>& confirm,
                       FsPath& destination, bool& skipped);

// Whether a source still is what it was when its copy began (size and time). A
// copy whose source changed under it holds data of neither version.
DWORD checkSourceUnchanged(FileSystem& fs, const FsPath& source, const FsStat& before,
                           std::uint64_t bytesRead);

// Copies one file to `target` (its full new name) through temp-and-rename; with
// failIfExists it never replaces anything. Used by CopyFileA and by the worker.
// A large file goes by ranges through `dispatcher` when one is given.
DWORD copyOneFile(FileSystem& sourceFs, const FsPath& source, FileSystem& targetFs,
                  const FsPath& target, bool failIfExists, std::size_t blockSize = 1 << 20,
                  FileDispatcher* dispatcher = nullptr);

// The copy worker's executable: beside the program (a build tree), where an
// installation puts it relative to the program, in the build tree, else under the
// configured prefix.
std::string copyWorkerPath();

// The text of an error box for a failed item: names the file and gives the
// system's message for the code.
AnsiString copyErrorText(const AnsiString& item, DWORD error);

} // namespace shell
