#include "platform/shell/ShellFileOperation.h"

#include "platform/shell/Temporaries.h"

#include "platform/smb/SmbContext.h"
#include "platform/win32/LastError.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

// ---- paths ---------------------------------------------------------------

DWORD parseWin32Path(const AnsiString& text, FsPath& out)
{
    if (DWORD e = FsPath::parse(text, out))
        return e;
    return out.isComputer() ? ERROR_BAD_NETPATH : 0;
}

// For "a\0bc\0\0" this yields "a" and "bc". The list must end with an empty name, as that is what
// stops the loop; a null list gives no names.
std::vector<AnsiString> splitNameList(const char* list)
{
    std::vector<AnsiString> names;
    if (!list)
        return names;
    while (*list) {
        AnsiString name(list);
        // Steps over the name and its terminating zero. This has to come before the move, which
        // may leave `name` empty.
        list += name.size() + 1;
        names.push_back(std::move(name));
    }
    return names;
}

// Callers try the plain name themselves first and start here at n = 1.
std::string collisionName(const std::string& name, int n)
{
    return n <= 1 ? "Copy of " + name : "Copy (" + std::to_string(n) + ") of " + name;
}

namespace {
std::string causeText(DWORD error)
{
    std::string text = win32::systemMessageText(error);
    return text.empty() ? "Error " + std::to_string(error) + "." : text;
}

// A failure of the folder copied into, named by the text the caller gave for it.
void failOnTarget(CopyResult& result, DWORD error, const AnsiString& target)
{
    result.error = error;
    result.failedItem = target;
    result.message = "Cannot copy into " + target + ": " + causeText(error);
}
} // namespace

AnsiString copyErrorText(const AnsiString& item, DWORD error)
{
    if (error == ERROR_FILE_INVALID)
        return "Cannot copy " + item + ": it changed while it was being copied.";
    return "Cannot copy " + item + ": " + causeText(error);
}

void CopyProgress::setCurrent(const AnsiString& name)
{
    // The job's thread sets the name while the progress window reads it from another thread; the
    // string is not atomic like the counters, so both sides take the lock and the reader gets a
    // copy.
    std::lock_guard lock(m_mutex);
    m_current = name;
}

AnsiString CopyProgress::current() const
{
    std::lock_guard lock(m_mutex);
    return m_current;
}

// ---- copying one file ------------------------------------------------------

namespace {
constexpr std::uint64_t kLookFirstFrom = 1u << 20;
} // namespace

DWORD commitTemporary(FileSystem& fs, const FsPath& temporary, const FsPath& target)
{
    return fs.renameNoReplace(temporary, target);
}

DWORD commitIntoFolder(FileSystem& fs, const FsPath& temporary, const FsPath& folder, const std::string& name,
                       Collision rule, const std::function<bool(const AnsiString&)>& confirm,
                       FsPath& destination, bool& skipped)
{
    skipped = false;
    destination = folder.child(name);
    DWORD e = 0;
    switch (rule) {
    case Collision::Rename:
        for (int n = 0; n < 10000; ++n) {
            destination = folder.child(n == 0 ? name : collisionName(name, n));
            e = commitTemporary(fs, temporary, destination);
            if (e != ERROR_ALREADY_EXISTS)
                break;
        }
        break;
    case Collision::Ask:
    case Collision::Replace: {
        e = commitTemporary(fs, temporary, destination);
        if (e != ERROR_ALREADY_EXISTS)
            break;
        FsStat existing;
        if (fs.stat(destination, existing) == 0 && existing.directory)
            break; // a file never replaces a folder
        if (rule == Collision::Ask && !(confirm && confirm(destination.text()))) {
            removeTemporary(fs, temporary);
            skipped = true;
            return 0;
        }
        e = fs.renameReplace(temporary, destination);
        break;
    }
    }
    if (e)
        removeTemporary(fs, temporary);
    return e;
}

DWORD checkSourceUnchanged(FileSystem& fs, const FsPath& source, const FsStat& before, std::uint64_t bytesRead)
{
    if (bytesRead != before.size)
        return ERROR_FILE_INVALID;
    FsStat after;
    if (DWORD e = fs.stat(source, after))
        return e;
    if (after.size != before.size || after.mtimeSec != before.mtimeSec || after.mtimeNsec != before.mtimeNsec)
        return ERROR_FILE_INVALID;
    return 0;
}

namespace {

// A block buffer for one file: no bigger than the file needs (a small file
// touches a page, not a whole block) and not zero-filled, since every byte used
// is read into first. Large blocks come from their own mapping and go back to
// the system when the file is done, so an idle process keeps none.
std::unique_ptr<char[]> blockFor(std::uint64_t fileSize, std::size_t blockSize, std::size_t& size)
{
    size = std::size_t(std::min<std::uint64_t>(blockSize, std::max<std::uint64_t>(fileSize + 1, 64 * 1024)));
    return std::unique_ptr<char[]>(new char[size]);
}

DWORD createTemporary(FileSystem& targetFs, const FsPath& folder, FsPath& temporary,
                      std::unique_ptr<FsWriter>& writer)
{
    sweepStaleTemporaries(targetFs, folder);
    DWORD e = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        temporary = folder.child(makeTemporaryName());
        e = targetFs.createNew(temporary, writer);
        if (e != ERROR_FILE_EXISTS)
            break;
    }
    return e;
}

// Data of one file into a new temporary file in the target folder; the
// temporary's location on success, nothing left behind on failure (as far as
// the target can still be reached). A large file goes by ranges through the
// dispatcher, when there is one.
DWORD copyToTemporary(FileSystem& sourceFs, const FsPath& source, const FsStat& st, FileSystem& targetFs,
                      const FsPath& folder, FsPath& temporary, std::size_t blockSize,
                      const std::function<bool(std::uint64_t)>& onBlock, FileDispatcher* dispatcher = nullptr)
{
    if (dispatcher && dispatcher->splits(st)) {
        std::unique_ptr<FsWriter> writer;
        if (DWORD e = createTemporary(targetFs, folder, temporary, writer))
            return e;
        DWORD e = writer->reserve(st.size);
        DWORD closeError = writer->close();
        if (!e)
            e = closeError;
        if (!e)
            e = dispatcher->copyRanges(source, st, temporary, [&](std::uint64_t n) {
                if (onBlock)
                    onBlock(n);
            });
        if (!e)
            e = checkSourceUnchanged(sourceFs, source, st, st.size);
        // A file system that keeps its own times still has the data: no failure.
        if (!e)
            targetFs.setFolderTimes(temporary, st.mtimeSec, st.mtimeNsec);
        if (e)
            removeTemporary(targetFs, temporary);
        return e;
    }
    std::unique_ptr<FsReader> reader;
    if (DWORD e = sourceFs.openRead(source, reader))
        return e;
    std::unique_ptr<FsWriter> writer;
    DWORD e = createTemporary(targetFs, folder, temporary, writer);
    if (e)
        return e;
    e = writer->reserve(st.size);
    std::size_t size = 0;
    std::unique_ptr<char[]> buffer = blockFor(st.size, blockSize, size);
    std::uint64_t total = 0;
    while (!e) {
        DWORD readError = 0;
        long long n = reader->read(buffer.get(), size, readError);
        if (n < 0) {
            e = readError;
            break;
        }
        if (n == 0)
            break;
        total += std::uint64_t(n);
        if ((e = writer->write(buffer.get(), std::size_t(n))))
            break;
        if (onBlock && !onBlock(std::uint64_t(n))) {
            e = ERROR_CANCELLED;
            break;
        }
    }
    if (!e)
        e = checkSourceUnchanged(sourceFs, source, st, total);
    if (!e)
        writer->setTimes(st.mtimeSec, st.mtimeNsec);
    DWORD closeError = writer->close();
    if (!e)
        e = closeError;
    if (e)
        removeTemporary(targetFs, temporary);
    return e;
}

} // namespace

DWORD copyRange(FileSystem& sourceFs, const FsPath& source, FileSystem& targetFs, const FsPath& target,
                std::uint64_t offset, std::uint64_t length, std::size_t blockSize,
                const std::function<bool(std::uint64_t)>& onBlock)
{
    std::unique_ptr<FsRangeFile> in, out;
    if (DWORD e = sourceFs.openRange(source, false, in))
        return e;
    if (DWORD e = targetFs.openRange(target, true, out))
        return e;
    std::size_t size = 0;
    std::unique_ptr<char[]> buffer = blockFor(length, blockSize, size);
    DWORD e = 0;
    for (std::uint64_t done = 0; done < length && !e;) {
        DWORD readError = 0;
        const std::size_t want = std::size_t(std::min<std::uint64_t>(size, length - done));
        long long n = in->readAt(buffer.get(), want, offset + done, readError);
        if (n < 0) {
            e = readError;
            break;
        }
        if (n == 0) {
            e = ERROR_FILE_INVALID; // the source is shorter than it was
            break;
        }
        if ((e = out->writeAt(buffer.get(), std::size_t(n), offset + done)))
            break;
        done += std::uint64_t(n);
        if (onBlock && !onBlock(std::uint64_t(n)))
            e = ERROR_CANCELLED;
    }
    in->close();
    DWORD closeError = out->close();
    return e ? e : closeError;
}

DWORD copyOneFile(FileSystem& sourceFs, const FsPath& source, FileSystem& targetFs, const FsPath& target,
                  bool failIfExists, std::size_t blockSize, FileDispatcher* dispatcher)
{
    FsStat st;
    if (DWORD e = sourceFs.stat(source, st))
        return e;
    if (st.directory)
        return ERROR_ACCESS_DENIED; // what the system answers for a folder
    if (!st.regular)
        return ERROR_ACCESS_DENIED; // a pipe or device would block or never end
    // A name that is taken ends the copy before any data moves; for a small file
    // the commit's own look at the name, which a copy that must not replace needs
    // anyway, comes soon enough.
    DWORD e = 0;
    if (!failIfExists || st.size >= kLookFirstFrom) {
        FsStat existing;
        e = targetFs.stat(target, existing);
        if (e == 0 && (failIfExists || existing.directory))
            return ERROR_FILE_EXISTS;
    }
    FsPath temporary;
    if ((e = copyToTemporary(sourceFs, source, st, targetFs, target.parent(), temporary, blockSize, {}, dispatcher)))
        return e;
    e = failIfExists ? commitTemporary(targetFs, temporary, target) : targetFs.renameReplace(temporary, target);
    if (e) {
        removeTemporary(targetFs, temporary);
        return e == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : e;
    }
    return 0;
}

// ---- the job ---------------------------------------------------------------

struct CopyJob::Context {
    FileSystem& local;
    FileSystem* smb;
    CopyResult result;
    // The folders this copy made, by identity: a linked folder in the source that
    // leads to one of them would copy the copy into itself.
    std::set<std::pair<std::uint64_t, std::uint64_t>> made;

    // Null for an SMB location when the job was given no SMB file system. run checks this for the
    // target and each source before anything dereferences it.
    FileSystem* fs(const FsPath& p) { return p.smb ? smb : &local; }
};

CopyJob::CopyJob(CopyParams params) : m_params(std::move(params)) {}

DWORD CopyJob::fail(Context& c, DWORD error, const FsPath& item)
{
    if (!c.result.error) {
        c.result.error = error;
        c.result.failedItem = item.text();
        if (error == ERROR_CANCELLED)
            c.result.aborted = true;
        else
            c.result.message = copyErrorText(item.text(), error);
    }
    return error;
}

void CopyJob::measure(Context& c, const FsPath& source, const FsStat& st, int depth,
                      std::vector<std::pair<std::uint64_t, std::uint64_t>>& chain)
{
    if (m_cancel || depth > kMaxDepth)
        return;
    if (!st.directory) {
        m_progress.bytesTotal += st.size;
        m_progress.filesTotal += 1;
        return;
    }
    FileSystem* fs = c.fs(source);
    std::pair<std::uint64_t, std::uint64_t> id;
    const bool known = fs->identity(source, id);
    if (known) {
        if (std::find(chain.begin(), chain.end(), id) != chain.end())
            return; // a loop: the copy stops there
        chain.push_back(id);
    }
    std::vector<std::string> names;
    fs->list(source, names);
    for (const std::string& name : names) {
        if (m_cancel)
            break;
        FsStat child;
        if (fs->stat(source.child(name), child) == 0 && (child.directory || child.regular))
            measure(c, source.child(name), child, depth + 1, chain);
    }
    if (known)
        chain.pop_back();
}

CopyResult CopyJob::run(FileSystem& local, FileSystem* smbFs)
{
    Context c{local, smbFs, {}, {}};
    FsPath target;
    if (DWORD e = parseWin32Path(m_params.target, target)) {
        failOnTarget(c.result, e, m_params.target);
        return c.result;
    }
    if (!c.fs(target)) {
        failOnTarget(c.result, ERROR_BAD_NETPATH, m_params.target);
        return c.result;
    }
    struct Item {
        FsPath path;
        FsStat st;
    };
    std::vector<Item> items;
    for (const AnsiString& text : m_params.sources) {
        Item item;
        if (DWORD e = parseWin32Path(text, item.path)) {
            c.result.error = e;
            c.result.failedItem = text;
            c.result.message = copyErrorText(text, e);
            return c.result;
        }
        FileSystem* fs = c.fs(item.path);
        DWORD e = fs ? fs->stat(item.path, item.st) : ERROR_BAD_NETPATH;
        if (e) {
            fail(c, e, item.path);
            return c.result;
        }
        items.push_back(std::move(item));
    }

    FsStat targetSt;
    DWORD e = c.fs(target)->stat(target, targetSt);
    if (e == ERROR_FILE_NOT_FOUND && m_params.createTarget) {
        // Make the missing folders from the top down.
        FsPath made = target;
        made.parts.clear();
        for (const std::string& part : target.parts) {
            made = made.child(part);
            DWORD m = c.fs(target)->makeFolder(made);
            if (m && m != ERROR_ALREADY_EXISTS) {
                fail(c, m, made);
                return c.result;
            }
        }
        e = c.fs(target)->stat(target, targetSt);
    }
    if (e) {
        failOnTarget(c.result, e == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : e, m_params.target);
        return c.result;
    }
    if (!targetSt.directory) {
        failOnTarget(c.result, ERROR_DIRECTORY, m_params.target);
        return c.result;
    }

    // A folder into itself or below itself would never end.
    for (const Item& item : items) {
        bool inside = item.st.directory && item.path.containsOrEquals(target);
        if (!inside && item.st.directory && !item.path.smb && !target.smb) {
            char* a = ::realpath(item.path.posix().c_str(), nullptr);
            char* b = ::realpath(target.posix().c_str(), nullptr);
            if (a && b) {
                std::string sa(a), sb(b);
                inside = sb == sa || sb.rfind(sa == "/" ? sa : sa + "/", 0) == 0;
            }
            std::free(a);
            std::free(b);
        }
        if (inside) {
            c.result.error = ERROR_INVALID_PARAMETER;
            c.result.failedItem = item.path.text();
            c.result.message = "Cannot copy " + item.path.text() +
                               ": the target folder is inside the folder being copied.";
            return c.result;
        }
    }

    for (const Item& item : items) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> chain;
        measure(c, item.path, item.st, 0, chain);
    }
    for (const Item& item : items) {
        if (m_cancel) {
            fail(c, ERROR_CANCELLED, item.path);
            break;
        }
        std::vector<std::pair<std::uint64_t, std::uint64_t>> chain;
        if (copyItem(c, item.path, item.st, target, chain))
            break;
    }
    if (dispatcher) {
        FsPath failed;
        if (DWORD e = dispatcher->drain(failed))
            fail(c, e, failed);
        for (const auto& [folder, st] : m_folderTimes)
            c.fs(folder)->setFolderTimes(folder, st.mtimeSec, st.mtimeNsec);
        m_folderTimes.clear();
    }
    return c.result;
}

CopyResult CopyJob::copyFileHere(FileSystem& local, FileSystem* smbFs, const FsPath& source, const FsStat& st,
                                 const FsPath& folder)
{
    Context c{local, smbFs, {}, {}};
    if (!c.fs(source) || !c.fs(folder))
        fail(c, ERROR_BAD_NETPATH, source);
    else
        copyFileInto(c, source, st, folder);
    return c.result;
}

DWORD CopyJob::copyItem(Context& c, const FsPath& source, const FsStat& st, const FsPath& folder,
                        std::vector<std::pair<std::uint64_t, std::uint64_t>>& chain)
{
    if (m_cancel)
        return fail(c, ERROR_CANCELLED, source);
    if (st.directory)
        return copyFolderInto(c, source, st, folder, chain);
    if (st.regular)
        return copyFileInto(c, source, st, folder);
    return 0; // devices, pipes and sockets hold no data to copy
}

DWORD CopyJob::copyFileInto(Context& c, const FsPath& source, const FsStat& st, const FsPath& folder)
{
    FileSystem& sourceFs = *c.fs(source);
    FileSystem& targetFs = *c.fs(folder);
    m_progress.setCurrent(source.text());
    if (dispatcher && dispatcher->sendsWhole(st)) {
        FsPath failed;
        if (DWORD e = dispatcher->sendWhole(source, st, folder, failed))
            return fail(c, e, failed);
        return 0;
    }
    FsPath temporary;
    DWORD e = copyToTemporary(sourceFs, source, st, targetFs, folder, temporary, m_params.blockSize,
                              [this](std::uint64_t n) {
                                  m_progress.bytesDone += n;
                                  if (afterBlock)
                                      afterBlock();
                                  return !m_cancel.load();
                              },
                              dispatcher);
    if (e)
        return fail(c, e, source);

    FsPath destination;
    bool skipped = false;
    if ((e = commitIntoFolder(targetFs, temporary, folder, source.name(), m_params.collision, confirmReplace,
                              destination, skipped)))
        return fail(c, e, source);
    if (skipped)
        c.result.aborted = true; // the user kept the file that was there
    m_progress.filesDone += 1;
    return 0;
}

DWORD CopyJob::copyFolderInto(Context& c, const FsPath& source, const FsStat& st, const FsPath& folder,
                              std::vector<std::pair<std::uint64_t, std::uint64_t>>& chain)
{
    FileSystem& sourceFs = *c.fs(source);
    FileSystem& targetFs = *c.fs(folder);
    // Linked folders are followed, so a link that leads back up the tree, or into
    // the copy being made, is a loop: the copy fails there, naming the link.
    std::pair<std::uint64_t, std::uint64_t> id;
    const bool known = sourceFs.identity(source, id);
    if (known) {
        if (std::find(chain.begin(), chain.end(), id) != chain.end() || c.made.count(id))
            return fail(c, ERROR_CANT_RESOLVE_FILENAME, source);
        chain.push_back(id);
    }
    if ((!known || source.smb) && source.parts.size() > std::size_t(kMaxDepth))
        return fail(c, ERROR_CANT_RESOLVE_FILENAME, source); // no identity to see a loop by
    m_progress.setCurrent(source.text());

    const std::string name = source.name();
    FsPath destination = folder.child(name);
    DWORD e = 0;
    bool merged = false;
    for (int n = 0; n < 10000; ++n) {
        destination = folder.child(n == 0 ? name : collisionName(name, n));
        e = targetFs.makeFolder(destination);
        if (e != ERROR_ALREADY_EXISTS)
            break;
        if (m_params.collision != Collision::Rename) {
            FsStat existing;
            e = targetFs.stat(destination, existing) == 0 && existing.directory ? 0 : ERROR_ALREADY_EXISTS;
            merged = true;
            break; // merge into the folder that is there
        }
    }
    if (e)
        return fail(c, e, source);
    // Only a source on the same file system can lead into what this copy makes.
    std::pair<std::uint64_t, std::uint64_t> madeId;
    if (&sourceFs == &targetFs && targetFs.identity(destination, madeId))
        c.made.insert(madeId);
    if (!merged)
        noteFreshFolder(destination);

    std::vector<std::string> names;
    if ((e = sourceFs.list(source, names)))
        return fail(c, e, source);
    std::sort(names.begin(), names.end()); // in name order, whatever order the folder keeps
    for (const std::string& child : names) {
        FsPath childPath = source.child(child);
        FsStat childSt;
        if ((e = sourceFs.stat(childPath, childSt))) {
            if (e == ERROR_FILE_NOT_FOUND)
                continue; // gone since the listing, or a dangling link
            return fail(c, e, childPath);
        }
        if ((e = copyItem(c, childPath, childSt, destination, chain)))
            return e;
    }
    if (dispatcher)
        m_folderTimes.emplace_back(destination, st);
    else
        targetFs.setFolderTimes(destination, st.mtimeSec, st.mtimeNsec);
    if (known)
        chain.pop_back();
    return 0;
}

} // namespace shell
