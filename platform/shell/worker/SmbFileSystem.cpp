#include "platform/shell/worker/SmbFileSystem.h"

#include "platform/smb/SmbContext.h"
#include "platform/smb/SmbFiles.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Names.h"

#include <libsmbclient.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/time.h>

namespace shell::worker {
namespace {

QString uncOf(const FsPath& p) { return p.qtext(); }

DWORD win32Of(int err) { return err ? win32::errnoToWin32(err, win32::Addressed::ShareFile) : 0; }

// Whether every component can be named on a share as it is: a local name may
// hold a backslash or bytes that are no UTF-8, which a share cannot take, and
// which would otherwise land in another folder or under another name.
bool nameableOnShare(const FsPath& p)
{
    for (const std::string& part : p.parts)
        if (!win32::isShareName(part))
            return false;
    return true;
}

// A call of our own on the path's server with the logon SmbFiles uses.
int onServer(const FsPath& p, const std::function<int(SMBCCTX*)>& call)
{
    return smb::withServer(p.server, p.share, [&](const std::shared_ptr<smb::SmbContext>& context) {
        SMBCCTX* c = context->get();
        if (!c)
            return errno ? errno : ENOMEM;
        errno = 0;
        return call(c);
    });
}

class Reader final : public FsReader {
public:
    explicit Reader(const QString& unc) : m_reader(unc) {}
    smb::SmbReader m_reader;
    long long read(char* buffer, std::size_t size, DWORD& error) override
    {
        ssize_t n = m_reader.read(buffer, size);
        if (n < 0)
            error = win32Of(m_reader.error());
        return n;
    }
};

class Writer final : public FsWriter {
public:
    Writer(const FsPath& path) : m_path(path), m_writer(uncOf(path), smb::SmbWriter::Mode::CreateNew) {}
    FsPath m_path;
    smb::SmbWriter m_writer;
    std::optional<std::pair<std::int64_t, long>> m_times;

    DWORD write(const char* data, std::size_t size) override
    {
        return m_writer.write(data, size) < 0 ? win32Of(m_writer.error()) : 0;
    }
    DWORD setTimes(std::int64_t sec, long nsec) override
    {
        m_times = std::make_pair(sec, nsec);
        return 0;
    }
    DWORD close() override
    {
        if (int err = m_writer.close())
            return win32Of(err);
        if (!m_times)
            return 0;
        const std::string url = m_path.url();
        timeval tv[2];
        tv[0].tv_sec = m_times->first;
        tv[0].tv_usec = m_times->second / 1000;
        tv[1] = tv[0];
        // A server that keeps its own times still has the data: not a failure.
        onServer(m_path, [&](SMBCCTX* c) {
            return smbc_getFunctionUtimes(c)(c, url.c_str(), tv) < 0 ? (errno ? errno : EIO) : 0;
        });
        return 0;
    }
};

// One open file on a share, read or written at any offset over this process's
// connection to its server.
class RangeFile final : public FsRangeFile {
public:
    ~RangeFile() override { close(); }
    DWORD open(const FsPath& path, bool write)
    {
        const std::string url = path.url();
        return win32Of(smb::withServer(path.server, path.share, [&](const std::shared_ptr<smb::SmbContext>& context) {
            SMBCCTX* c = context->get();
            if (!c)
                return errno ? errno : ENOMEM;
            errno = 0;
            SMBCFILE* file = smbc_getFunctionOpen(c)(c, url.c_str(), write ? O_WRONLY : O_RDONLY, 0);
            if (!file)
                return errno ? errno : EIO;
            m_context = context;
            m_file = file;
            return 0;
        }));
    }
    long long readAt(char* buffer, std::size_t size, std::uint64_t offset, DWORD& error) override
    {
        std::lock_guard lock(smb::libraryMutex());
        SMBCCTX* c = m_context->get();
        errno = 0;
        if (smbc_getFunctionLseek(c)(c, m_file, off_t(offset), SEEK_SET) < 0) {
            error = win32Of(errno ? errno : EIO);
            return -1;
        }
        ssize_t n = smbc_getFunctionRead(c)(c, m_file, buffer, size);
        if (n < 0)
            error = win32Of(errno ? errno : EIO);
        return n;
    }
    DWORD writeAt(const char* data, std::size_t size, std::uint64_t offset) override
    {
        std::lock_guard lock(smb::libraryMutex());
        SMBCCTX* c = m_context->get();
        errno = 0;
        if (smbc_getFunctionLseek(c)(c, m_file, off_t(offset), SEEK_SET) < 0)
            return win32Of(errno ? errno : EIO);
        while (size > 0) {
            ssize_t put = smbc_getFunctionWrite(c)(c, m_file, data, size);
            if (put <= 0)
                return win32Of(errno ? errno : EIO);
            data += put;
            size -= std::size_t(put);
        }
        return 0;
    }
    DWORD close() override
    {
        if (!m_file)
            return 0;
        std::lock_guard lock(smb::libraryMutex());
        SMBCCTX* c = m_context->get();
        errno = 0;
        const int rc = smbc_getFunctionClose(c)(c, m_file);
        m_file = nullptr;
        return rc < 0 ? win32Of(errno ? errno : EIO) : 0;
    }

private:
    std::shared_ptr<smb::SmbContext> m_context;
    SMBCFILE* m_file = nullptr;
};

class SmbFileSystem final : public FileSystem {
public:
    DWORD stat(const FsPath& path, FsStat& out) override
    {
        smb::SmbStat st = smb::smbStat(uncOf(path));
        if (st.error) {
            // A share (or its server) that is not there is a network path not found.
            if (path.parts.empty() && st.error == ENOENT)
                return ERROR_BAD_NETPATH;
            return win32Of(st.error);
        }
        out.directory = st.isDir;
        out.regular = !st.isDir;
        out.size = std::uint64_t(st.size);
        out.mtimeSec = st.mtime;
        out.mtimeNsec = 0;
        return 0;
    }
    DWORD list(const FsPath& folder, std::vector<std::string>& names) override
    {
        std::vector<smb::SmbDirItem> items;
        if (int err = smb::smbListDir(uncOf(folder), items))
            return win32Of(err);
        // Reparse points (links on the server) are listed too: the server follows
        // them or answers why not, and a copy never leaves them out unseen.
        for (const smb::SmbDirItem& item : items)
            names.push_back(item.name.toStdString());
        return 0;
    }
    DWORD makeFolder(const FsPath& path) override
    {
        if (!nameableOnShare(path))
            return ERROR_INVALID_NAME;
        int err = smb::smbMkdir(uncOf(path));
        return err == EEXIST ? ERROR_ALREADY_EXISTS : win32Of(err);
    }
    DWORD openRead(const FsPath& path, std::unique_ptr<FsReader>& out) override
    {
        auto reader = std::make_unique<Reader>(uncOf(path));
        if (!reader->m_reader.isOpen())
            return win32Of(reader->m_reader.error() ? reader->m_reader.error() : EIO);
        out = std::move(reader);
        return 0;
    }
    DWORD createNew(const FsPath& path, std::unique_ptr<FsWriter>& out) override
    {
        if (!nameableOnShare(path))
            return ERROR_INVALID_NAME;
        auto writer = std::make_unique<Writer>(path);
        if (!writer->m_writer.isOpen()) {
            int err = writer->m_writer.error();
            return err == EEXIST ? ERROR_FILE_EXISTS : win32Of(err ? err : EIO);
        }
        out = std::move(writer);
        return 0;
    }
    DWORD renameNoReplace(const FsPath& from, const FsPath& to) override
    {
        // The server is asked not to replace, but on a clash libsmbclient deletes
        // what holds the new name and renames again. So the name is looked at
        // right before the rename: what can still slip in is a file made and
        // closed by someone else in the one round trip between the two. An open
        // file cannot be deleted that way, and the rename then reports the clash.
        if (!nameableOnShare(to))
            return ERROR_INVALID_NAME;
        for (int attempt = 0; attempt < 2; ++attempt) {
            FsStat st;
            DWORD e = stat(to, st);
            if (e == 0)
                return ERROR_ALREADY_EXISTS;
            if (e != ERROR_FILE_NOT_FOUND)
                return e;
            const int err = rename(from, to);
            if (!err)
                return 0;
            // Whether it happened, and why not: a reply lost with the connection
            // may hide a rename that went through, and a clash or a lost
            // connection both end libsmbclient's retry with "exists".
            FsStat target, source;
            const DWORD targetState = stat(to, target);
            const DWORD sourceState = stat(from, source);
            if (targetState == 0 && sourceState == ERROR_FILE_NOT_FOUND)
                return 0; // nobody else knows the temporary's name
            if (targetState && targetState != ERROR_FILE_NOT_FOUND)
                return targetState;
            if (sourceState && sourceState != ERROR_FILE_NOT_FOUND)
                return sourceState;
            if (targetState == 0)
                return ERROR_ALREADY_EXISTS;
            if (err != EEXIST)
                return win32Of(err);
        }
        return ERROR_ALREADY_EXISTS;
    }
    DWORD renameReplace(const FsPath& from, const FsPath& to) override
    {
        if (!nameableOnShare(to))
            return ERROR_INVALID_NAME;
        return win32Of(rename(from, to));
    }

private:
    // libsmbclient's rename: an errno.
    static int rename(const FsPath& from, const FsPath& to)
    {
        const std::string a = from.url(), b = to.url();
        return onServer(from, [&](SMBCCTX* c) {
            return smbc_getFunctionRename(c)(c, a.c_str(), c, b.c_str()) < 0 ? (errno ? errno : EIO) : 0;
        });
    }

public:
    DWORD removeFile(const FsPath& path) override { return win32Of(smb::smbUnlink(uncOf(path))); }
    DWORD openRange(const FsPath& path, bool write, std::unique_ptr<FsRangeFile>& out) override
    {
        auto file = std::make_unique<RangeFile>();
        if (DWORD e = file->open(path, write))
            return e;
        out = std::move(file);
        return 0;
    }
    bool identity(const FsPath& path, std::pair<std::uint64_t, std::uint64_t>& id) override
    {
        const smb::SmbStat st = smb::smbStat(uncOf(path));
        if (st.error || !st.inode)
            return false;
        // Apart from every local (device, inode): the two never name one item.
        id = {st.device | (std::uint64_t(1) << 63), st.inode};
        return true;
    }
    DWORD setFolderTimes(const FsPath& path, std::int64_t sec, long nsec) override
    {
        const std::string url = path.url();
        timeval tv[2];
        tv[0].tv_sec = sec;
        tv[0].tv_usec = nsec / 1000;
        tv[1] = tv[0];
        return win32Of(onServer(path, [&](SMBCCTX* c) {
            return smbc_getFunctionUtimes(c)(c, url.c_str(), tv) < 0 ? (errno ? errno : EIO) : 0;
        }));
    }
};

} // namespace

std::unique_ptr<FileSystem> makeSmbFileSystem() { return std::make_unique<SmbFileSystem>(); }

} // namespace shell::worker
