// The copy engine's file system over this machine's POSIX files.

#include "platform/shell/ShellFileOperation.h"

#include "platform/win32/LastError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

DWORD lastErrno() { return win32::errnoToWin32(errno, win32::Addressed::ThisMachine); }

// Bytes read, or -1 with `error` set; a read that a signal interrupted is tried again.
template <typename Read>
long long readRetrying(Read read, DWORD& error)
{
    for (;;) {
        ssize_t n = read();
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            error = lastErrno();
            return -1;
        }
    }
}

class LocalReader final : public FsReader {
public:
    explicit LocalReader(int fd) : m_fd(fd) {}
    ~LocalReader() override { ::close(m_fd); }
    long long read(char* buffer, std::size_t size, DWORD& error) override
    {
        return readRetrying([&] { return ::read(m_fd, buffer, size); }, error);
    }

private:
    int m_fd;
};

class LocalWriter final : public FsWriter {
public:
    explicit LocalWriter(int fd) : m_fd(fd) {}
    ~LocalWriter() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DWORD reserve(std::uint64_t size) override
    {
        // The blocks only, not the length: a file that ends early must not end
        // in zeros.
        if (size == 0 || ::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, 0, off_t(size)) == 0)
            return 0;
        return errno == ENOSPC || errno == EDQUOT ? ERROR_DISK_FULL : 0;
    }
    DWORD write(const char* data, std::size_t size) override
    {
        while (size > 0) {
            ssize_t n = ::write(m_fd, data, size);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return lastErrno();
            }
            data += n;
            size -= std::size_t(n);
        }
        return 0;
    }
    DWORD setTimes(std::int64_t sec, long nsec) override
    {
        m_times[0].tv_sec = sec; // access time: the same as the modification time
        m_times[0].tv_nsec = nsec;
        m_times[1] = m_times[0];
        m_haveTimes = true;
        return 0;
    }
    DWORD close() override
    {
        // No fsync: a full disk shows when the room is reserved or at the write,
        // and nobody else syncs what a copy writes either.
        DWORD error = 0;
        // After the data: writing moves the modification time again.
        if (!error && m_haveTimes && ::futimens(m_fd, m_times) != 0)
            error = lastErrno();
        if (::close(m_fd) != 0 && !error)
            error = lastErrno();
        m_fd = -1;
        return error;
    }

private:
    int m_fd;
    timespec m_times[2]{};
    bool m_haveTimes = false;
};

class LocalRangeFile final : public FsRangeFile {
public:
    explicit LocalRangeFile(int fd) : m_fd(fd) {}
    ~LocalRangeFile() override { close(); }
    long long readAt(char* buffer, std::size_t size, std::uint64_t offset, DWORD& error) override
    {
        return readRetrying([&] { return ::pread(m_fd, buffer, size, off_t(offset)); }, error);
    }
    DWORD writeAt(const char* data, std::size_t size, std::uint64_t offset) override
    {
        while (size > 0) {
            ssize_t n = ::pwrite(m_fd, data, size, off_t(offset));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno == ENOSPC ? ERROR_DISK_FULL : lastErrno();
            }
            data += n;
            size -= std::size_t(n);
            offset += std::uint64_t(n);
        }
        return 0;
    }
    DWORD close() override
    {
        if (m_fd < 0)
            return 0;
        const int rc = ::close(m_fd);
        m_fd = -1;
        return rc == 0 ? 0 : lastErrno();
    }

private:
    int m_fd;
};

class LocalFileSystem final : public FileSystem {
public:
    DWORD stat(const FsPath& path, FsStat& out) override
    {
        struct stat st {};
        struct stat own;
        if (::lstat(path.posix().c_str(), &own) != 0)
            return lastErrno();
        out.link = S_ISLNK(own.st_mode);
        if (::stat(path.posix().c_str(), &st) != 0)
            return lastErrno();
        out.directory = S_ISDIR(st.st_mode);
        out.regular = S_ISREG(st.st_mode);
        out.size = std::uint64_t(st.st_size);
        out.mtimeSec = st.st_mtim.tv_sec;
        out.mtimeNsec = st.st_mtim.tv_nsec;
        return 0;
    }
    DWORD list(const FsPath& folder, std::vector<std::string>& names) override
    {
        DIR* dir = ::opendir(folder.posix().c_str());
        if (!dir)
            return lastErrno();
        errno = 0;
        while (dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                names.emplace_back(e->d_name);
            errno = 0;
        }
        DWORD error = errno ? lastErrno() : 0;
        ::closedir(dir);
        return error;
    }
    DWORD makeFolder(const FsPath& path) override
    {
        if (::mkdir(path.posix().c_str(), 0777) == 0)
            return 0;
        return errno == EEXIST ? ERROR_ALREADY_EXISTS : lastErrno();
    }
    DWORD openRead(const FsPath& path, std::unique_ptr<FsReader>& out) override
    {
        int fd = ::open(path.posix().c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return lastErrno();
        // Non-blocking only for the open: a FIFO must not hang us there.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        out = std::make_unique<LocalReader>(fd);
        return 0;
    }
    DWORD createNew(const FsPath& path, std::unique_ptr<FsWriter>& out) override
    {
        int fd = ::open(path.posix().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0)
            return errno == EEXIST ? ERROR_FILE_EXISTS : lastErrno();
        out = std::make_unique<LocalWriter>(fd);
        return 0;
    }
    DWORD renameNoReplace(const FsPath& from, const FsPath& to) override
    {
        const std::string a = from.posix(), b = to.posix();
        if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        if (errno == EEXIST)
            return ERROR_ALREADY_EXISTS;
        if (errno != EINVAL && errno != ENOSYS)
            return lastErrno();
        // A file system without RENAME_NOREPLACE: a hard link fails just as surely
        // when the name is taken.
        if (::link(a.c_str(), b.c_str()) != 0)
            return errno == EEXIST ? ERROR_ALREADY_EXISTS : lastErrno();
        ::unlink(a.c_str());
        return 0;
    }
    DWORD renameReplace(const FsPath& from, const FsPath& to) override
    {
        return ::rename(from.posix().c_str(), to.posix().c_str()) == 0 ? 0 : lastErrno();
    }
    DWORD removeFile(const FsPath& path) override
    {
        return ::unlink(path.posix().c_str()) == 0 ? 0 : lastErrno();
    }
    DWORD setFolderTimes(const FsPath& path, std::int64_t sec, long nsec) override
    {
        timespec times[2] = {{sec, nsec}, {sec, nsec}};
        return ::utimensat(AT_FDCWD, path.posix().c_str(), times, 0) == 0 ? 0 : lastErrno();
    }
    DWORD openRange(const FsPath& path, bool write, std::unique_ptr<FsRangeFile>& out) override
    {
        // Only regular files that exist: a range never creates one.
        int fd = ::open(path.posix().c_str(), (write ? O_WRONLY : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return lastErrno();
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return ERROR_ACCESS_DENIED;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        out = std::make_unique<LocalRangeFile>(fd);
        return 0;
    }
    bool identity(const FsPath& path, std::pair<std::uint64_t, std::uint64_t>& id) override
    {
        struct stat st {};
        if (::stat(path.posix().c_str(), &st) != 0)
            return false;
        id = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
        return true;
    }
};

} // namespace

std::unique_ptr<FileSystem> makeLocalFileSystem() { return std::make_unique<LocalFileSystem>(); }

} // namespace shell
