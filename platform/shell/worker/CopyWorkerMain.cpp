// lanxfer-copyworker: does copies for the GUI process, with a libsmbclient
// context (and so connections) of its own. It speaks only over descriptor 3
// (CopyWorkerProtocol.h) and lives in the GUI's pool: it takes one job or task
// after another, keeping its connections from one to the next, and ends when it
// has been idle for a while or when the GUI goes away.
//
// A job makes this worker the lead of one copy: it walks the sources, makes the
// folders, asks the GUI its questions (replace a file? credentials for a
// server?), reports progress and ends with the result; files, and the ranges of
// a large file, it may hand out as tasks to the other workers through the GUI.
// A task is one file, or one range, copied here.

#include "platform/shell/ShellFileOperation.h"
#include "platform/shell/Temporaries.h"
#include "platform/shell/worker/CopyWorkerProtocol.h"
#include "platform/shell/worker/SmbFileSystem.h"
#include "platform/smb/SmbCredentials.h"
#include "platform/smb/SmbFiles.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/resource.h>

using namespace shell;
using namespace shell::worker;

namespace {

using Clock = std::chrono::steady_clock;

// Requests of a range: with many connections in flight at once, smaller ones keep
// as much on the wire and far less in each worker's memory.
constexpr std::size_t kRangeBlock = 1u << 20;

// The channel to the GUI process. A cancel is noted as it comes; every other
// message waits in order until someone takes it.
class Channel {
public:
    // The next message of one of `types`, waiting at most timeoutMs (-1: for
    // ever); nothing on time-out or when the GUI is gone. Credentials met on the
    // way, that nobody asked for, are taken into the store.
    std::optional<Message> take(std::initializer_list<Msg> types, int timeoutMs)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            for (auto it = m_pending.begin(); it != m_pending.end();) {
                const Msg type = it->type();
                if (std::find(types.begin(), types.end(), type) != types.end()) {
                    Message m = *it;
                    m_pending.erase(it);
                    return m;
                }
                if (type == Msg::Credentials || type == Msg::Forget) {
                    apply(*it);
                    it = m_pending.erase(it);
                } else {
                    ++it;
                }
            }
            if (m_gone)
                return std::nullopt;
            int wait = -1;
            if (timeoutMs >= 0) {
                wait = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
                if (wait < 0)
                    return std::nullopt;
            }
            pump(wait);
        }
    }
    // Reads what has come (waiting at most timeoutMs for the first message).
    void pump(int timeoutMs)
    {
        for (;;) {
            bool closed = false;
            auto m = receiveMessage(kChannelFd, m_buffer, timeoutMs, closed);
            if (closed && !m) {
                m_gone = true;
                m_cancel = true;
                return;
            }
            if (!m)
                return;
            if (m->type() == Msg::Cancel)
                m_cancel = true;
            else
                m_pending.push_back(*m);
            timeoutMs = 0;
        }
    }
    void send(const Message& m)
    {
        if (!sendMessage(kChannelFd, m)) {
            m_gone = true;
            m_cancel = true;
        }
    }
    bool gone() const { return m_gone; }
    // Whether this worker has just joined a job (its credentials came) and has not
    // said so yet.
    bool justJoined()
    {
        const bool joined = m_joined;
        m_joined = false;
        return joined;
    }
    bool cancelled() const { return m_cancel; }
    void clearCancel() { m_cancel = m_gone; }

private:
    void apply(const Message& m)
    {
        if (m.type() == Msg::Forget) {
            m_joined = true;
            for (const std::string& server : m_servers)
                smb::forgetCredentials(server);
            m_servers.clear();
            return;
        }
        std::string password = m.text(3);
        smb::rememberCredentials(m.text(0), smb::Credentials{m.text(1), m.text(2), smb::secretText(password)});
        smb::wipeSecret(password);
        m_servers.insert(m.text(0));
    }

    std::string m_buffer;
    std::deque<Message> m_pending;
    std::set<std::string> m_servers;
    bool m_gone = false;
    bool m_cancel = false;
    bool m_joined = false;
};

Channel g_channel;
// Set while this worker logs on ahead of its work: no one is asked then.
bool g_connectingAhead = false;

// The lead's side of the tasks: files and ranges go to the GUI, which passes
// them on to free workers; at most a few per worker are on their way at once.
class TaskDispatcher final : public FileDispatcher {
public:
    TaskDispatcher(FileSystem& local, FileSystem& smbFs, std::size_t helpers, std::size_t blockSize,
                   Collision collision, std::function<void(std::uint64_t bytes, bool file)> onDone)
        : m_local(local), m_smb(smbFs), m_limit(2 * helpers), m_blockSize(blockSize), m_collision(collision),
          m_onDone(std::move(onDone))
    {
    }

    bool sendsWhole(const FsStat& st) const override { return st.size < kSplitFrom; }
    bool splits(const FsStat& st) const override { return st.size >= kSplitFrom; }

    DWORD sendWhole(const FsPath& source, const FsStat& st, const FsPath& folder, FsPath& failed) override
    {
        if (!room()) {
            failed = m_error ? m_failed : source;
            return m_error ? m_error : ERROR_CANCELLED;
        }
        // A folder is swept of stale temporaries once, here, rather than by every
        // worker that writes into it.
        sweepStaleTemporaries(folder.smb ? m_smb : m_local, folder);
        Message task(Msg::Task);
        task.add(m_nextId).add(std::uint64_t(TaskKind::CopyInto)).add(source.encode()).add(folder.encode())
            .add(st.size).add(std::uint64_t(st.mtimeSec)).add(std::uint64_t(st.mtimeNsec))
            .add(std::uint64_t(m_collision)).add(std::uint64_t(m_blockSize));
        m_pending.emplace(m_nextId++, Pending{source, st.size, false});
        g_channel.send(task);
        return 0;
    }

    DWORD copyRanges(const FsPath& source, const FsStat& st, const FsPath& temporary,
                     const std::function<void(std::uint64_t)>& done) override
    {
        m_rangeError = 0;
        m_rangeDone = done;
        for (std::uint64_t offset = 0; offset < st.size && !m_rangeError; offset += kRangeSize) {
            if (!room()) {
                m_rangeError = m_error ? m_error : ERROR_CANCELLED;
                break;
            }
            const std::uint64_t length = std::min(kRangeSize, st.size - offset);
            Message task(Msg::Task);
            task.add(m_nextId).add(std::uint64_t(TaskKind::Range)).add(source.encode())
                .add(temporary.encode()).add(offset).add(length).add(std::uint64_t(std::min(m_blockSize, kRangeBlock)));
            m_pending.emplace(m_nextId++, Pending{source, length, true});
            ++m_rangesOut;
            g_channel.send(task);
        }
        while (m_rangesOut > 0 && awaitOne()) {
        }
        m_rangeDone = nullptr;
        return m_rangeError;
    }

    DWORD drain(FsPath& failed) override
    {
        while (!m_pending.empty() && awaitOne()) {
        }
        failed = m_failed;
        return m_error;
    }

private:
    struct Pending {
        FsPath source;
        std::uint64_t bytes;
        bool range;
    };

    // Waits until another task may go out; false when none may (an error, a cancel).
    bool room()
    {
        while (!m_error && !g_channel.cancelled() && m_pending.size() >= m_limit)
            awaitOne();
        return !m_error && !g_channel.cancelled();
    }

    // One result; false when no more will come.
    bool awaitOne()
    {
        std::optional<Message> m;
        while (!m && !g_channel.gone())
            m = g_channel.take({Msg::TaskDone}, 200);
        if (!m) {
            if (!m_pending.empty())
                note(ERROR_UNEXP_NET_ERR, m_pending.begin()->second.source);
            m_rangeError = m_rangeError ? m_rangeError : ERROR_UNEXP_NET_ERR;
            m_pending.clear();
            m_rangesOut = 0;
            return false;
        }
        auto it = m_pending.find(m->number(0));
        if (it == m_pending.end())
            return true;
        const Pending p = it->second;
        m_pending.erase(it);
        const DWORD error = DWORD(m->number(1));
        if (p.range) {
            --m_rangesOut;
            if (error && !m_rangeError)
                m_rangeError = error;
            if (!error && m_rangeDone)
                m_rangeDone(p.bytes);
        } else if (error) {
            note(error, p.source);
        }
        if (!error && m_onDone)
            m_onDone(p.range ? 0 : p.bytes, !p.range);
        return true;
    }

    void note(DWORD error, const FsPath& source)
    {
        if (!m_error) {
            m_error = error;
            m_failed = source;
        }
    }

    FileSystem& m_local;
    FileSystem& m_smb;
    std::size_t m_limit;
    std::size_t m_blockSize;
    Collision m_collision;
    std::function<void(std::uint64_t, bool)> m_onDone;
    std::function<void(std::uint64_t)> m_rangeDone;
    std::map<std::uint64_t, Pending> m_pending;
    std::uint64_t m_nextId = 1;
    std::size_t m_rangesOut = 0;
    DWORD m_rangeError = 0;
    DWORD m_error = 0;
    FsPath m_failed;
};

void sendProgress(CopyJob& job)
{
    CopyProgress& p = job.progress();
    Message m(Msg::Progress);
    m.add(p.bytesDone.load()).add(p.bytesTotal.load()).add(std::uint64_t(p.filesDone.load()))
        .add(std::uint64_t(p.filesTotal.load())).add(p.current());
    g_channel.send(m);
}

std::size_t blockSizeOf(const Message& m, std::size_t index)
{
    const auto size = std::size_t(m.number(index));
    return size < 4096 || size > (64u << 20) ? std::size_t(1) << 20 : size;
}

void runJob(const Message& job, FileSystem& local, FileSystem& smbFs)
{
    CopyParams params;
    const auto mode = JobMode(job.number(0));
    params.collision = Collision(job.number(1));
    params.createTarget = job.number(2) != 0;
    const bool failIfExists = job.number(3) != 0;
    params.blockSize = blockSizeOf(job, 4);
    const auto helpers = std::size_t(job.number(5));
    params.target = job.text(6);
    for (std::size_t i = 7; i < job.count(); ++i)
        params.sources.push_back(job.text(i));

    CopyResult result;
    if (mode == JobMode::CopyFile) {
        TaskDispatcher dispatcher(local, smbFs, helpers, params.blockSize, Collision::Replace, {});
        FsPath source, target;
        DWORD e = params.sources.empty() ? ERROR_INVALID_PARAMETER : parseWin32Path(params.sources[0], source);
        if (!e)
            e = parseWin32Path(params.target, target);
        if (!e)
            e = copyOneFile(source.smb ? smbFs : local, source, target.smb ? smbFs : local, target, failIfExists,
                            params.blockSize, helpers ? &dispatcher : nullptr);
        result.error = e;
    } else {
        CopyJob copy(params);
        auto last = Clock::now();
        auto tick = [&] {
            g_channel.pump(0);
            if (g_channel.cancelled())
                copy.cancel();
            auto now = Clock::now();
            if (now - last > std::chrono::milliseconds(100)) {
                last = now;
                sendProgress(copy);
            }
        };
        copy.afterBlock = tick;
        // Files go to the other workers only where no question can come up.
        TaskDispatcher dispatcher(local, smbFs, helpers, params.blockSize, params.collision, [&](std::uint64_t bytes, bool file) {
            copy.progress().bytesDone += bytes;
            if (file)
                copy.progress().filesDone += 1;
            tick();
        });
        if (helpers && params.collision == Collision::Rename)
            copy.dispatcher = &dispatcher;
        copy.confirmReplace = [&](const AnsiString& target) {
            Message q(Msg::Question);
            q.add(target);
            g_channel.send(q);
            std::optional<Message> answer;
            while (!answer && !g_channel.gone() && !g_channel.cancelled())
                answer = g_channel.take({Msg::Answer}, 200);
            if (g_channel.cancelled())
                copy.cancel();
            return answer && answer->number(0) == 1;
        };
        result = copy.run(local, &smbFs);
        sendProgress(copy);
    }
    Message done(Msg::Done);
    done.add(std::uint64_t(result.error)).add(std::uint64_t(result.aborted ? 1 : 0)).add(result.failedItem)
        .add(result.message);
    g_channel.send(done);
}

void runTask(const Message& task, FileSystem& local, FileSystem& smbFs)
{
    auto fs = [&](const FsPath& p) -> FileSystem& { return p.smb ? smbFs : local; };
    auto goOn = [](std::uint64_t) {
        g_channel.pump(0);
        return !g_channel.cancelled();
    };
    DWORD e = 0;
    const std::optional<FsPath> first = FsPath::decode(task.text(2)), second = FsPath::decode(task.text(3));
    const FsPath a = first.value_or(FsPath()), b = second.value_or(FsPath());
    if (!first || !second) {
        e = ERROR_INVALID_PARAMETER;
    } else if (TaskKind(task.number(1)) == TaskKind::CopyInto) {
        FsStat st;
        st.regular = true;
        st.size = task.number(4);
        st.mtimeSec = std::int64_t(task.number(5));
        st.mtimeNsec = long(task.number(6));
        CopyParams params;
        params.collision = Collision(task.number(7));
        params.blockSize = blockSizeOf(task, 8);
        CopyJob copy(params);
        copy.afterBlock = [&] {
            if (!goOn(0))
                copy.cancel();
        };
        noteFreshFolder(b); // the lead has swept it
        e = copy.copyFileHere(local, &smbFs, a, st, b).error;
    } else if (TaskKind(task.number(1)) == TaskKind::Range) {
        e = copyRange(fs(a), a, fs(b), b, task.number(4), task.number(5), blockSizeOf(task, 6), goOn);
    } else {
        e = ERROR_INVALID_PARAMETER;
    }
    Message done(Msg::TaskDone);
    done.add(task.number(0)).add(std::uint64_t(e));
    g_channel.send(done);
}

// Logs on to a share while this worker waits for its first task, so that the
// connection (the server starts a process for each) is there when the task
// comes. A share that wants credentials nobody has given yet is left for the
// task, which asks.
void connectAhead(const Message& m, FileSystem& smbFs)
{
    const std::optional<FsPath> share = FsPath::decode(m.text(0));
    if (!share || !share->smb || share->share.empty())
        return;
    g_connectingAhead = true;
    FsStat st;
    smbFs.stat(*share, st);
    g_connectingAhead = false;
}

// Whether a connection kept from earlier work has been closed by its server (a
// server restarted, say): an idle SMB connection has nothing to read, so a
// socket that is readable or hung up is one libsmbclient would fail on.
bool connectionClosedMeanwhile()
{
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return false;
    bool closed = false;
    while (dirent* e = ::readdir(dir)) {
        const int fd = std::atoi(e->d_name);
        struct stat st {};
        if (fd <= kChannelFd || fd == ::dirfd(dir) || ::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        pollfd p{fd, POLLIN | POLLRDHUP, 0};
        if (::poll(&p, 1, 0) > 0 && p.revents)
            closed = true;
    }
    ::closedir(dir);
    return closed;
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    smb::setRequestTimeout(smb::kDataTimeoutMs);
    // What this process holds (a password among it) never lands in a core file,
    // and no other process of the user may read its memory.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    if (::fcntl(kChannelFd, F_GETFD) < 0) {
        std::fputs("lanxfer-copyworker: started by lanxfer for its copies; not for use on its own\n", stderr);
        return 2;
    }
    int idleMs = 30000;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--idle-ms=", 10) == 0)
            idleMs = std::max(1, std::atoi(argv[i] + 10));

    // A server that wants a logon: the GUI asks its user.
    smb::setCredentialPrompt([](const std::string& server, const std::string& share) -> std::optional<smb::Credentials> {
        if (g_connectingAhead)
            return std::nullopt;
        Message ask(Msg::NeedCredentials);
        ask.add(server).add(share);
        g_channel.send(ask);
        std::optional<Message> answer;
        while (!answer && !g_channel.gone())
            answer = g_channel.take({Msg::Credentials, Msg::NoCredentials}, 200);
        if (!answer || answer->type() != Msg::Credentials)
            return std::nullopt;
        return smb::Credentials{answer->text(1), answer->text(2), answer->text(3)};
    });

    auto local = makeLocalFileSystem();
    auto smbFs = makeSmbFileSystem();
    for (;;) {
        std::optional<Message> work = g_channel.take({Msg::Job, Msg::Task, Msg::Connect}, idleMs);
        if (!work)
            return 0; // idle long enough, or the GUI has gone
        if (work->type() == Msg::Connect) {
            if (connectionClosedMeanwhile())
                smb::dropConnections();
            connectAhead(*work, *smbFs);
            continue;
        }
        // A cancel meant for earlier work has come before this work.
        g_channel.clearCancel();
        // The first word to a job that this worker has taken its work: a worker
        // that ends before it has said so did none of it.
        if (g_channel.justJoined())
            g_channel.send(Message(Msg::Progress));
        if (connectionClosedMeanwhile())
            smb::dropConnections();
        if (work->type() == Msg::Job)
            runJob(*work, *local, *smbFs);
        else
            runTask(*work, *local, *smbFs);
    }
}
