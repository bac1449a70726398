#include "platform/shell/CopyWorkerPool.h"

#include "platform/shell/ShellFileOperation.h"
#include "platform/smb/SmbCredentials.h"

#include "platform/vcl/System.h"
#include "platform/win32/Win32.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace shell {
namespace {

using Clock = std::chrono::steady_clock;
using worker::Message;
using worker::Msg;

// Measured on one LAN with Samba 4.17 (bench/copy_bench.sh upload download tree,
// medians of 3 rounds, twice, helpers started beside the lead): 10 000 small
// files went up in 2.6-2.7 s over 12 workers, 2.1 s over 16 and 2.6 s over 24,
// where smbclient's mput took 6.4-6.6 s; 1 GiB went up in 0.44 s over 12 or 16
// and 0.50 s over 24, and came down in 0.34-0.36 s over any of them. 16
// workers and the GUI hold 80 MiB while a 4 GiB file goes up, 95 MiB while it
// comes down (bench/copy_bench.sh memory).
constexpr std::size_t kDefaultWorkers = 16;

struct Worker {
    pid_t pid = -1;
    int fd = -1;
    std::string buffer;   // what has come and is no whole message yet
    std::mutex sending;   // the router and the GUI thread both write
    bool broken = false;  // its channel closed or failed
    bool heard = false;   // it has spoken since it joined the job
    std::optional<std::uint64_t> task; // the task it is doing
    std::optional<Message> taskMessage;
    bool worked = false; // it was given work while lent out
    Clock::time_point idleSince = Clock::now(); // its own idle time runs from here

    bool send(const Message& m)
    {
        std::lock_guard lock(sending);
        if (broken || !worker::sendMessage(fd, m))
            broken = true;
        return !broken;
    }
    // Ends the process: its channel closes, so it leaves its work and exits; one
    // that does not within a second is killed.
    ~Worker()
    {
        if (fd >= 0)
            ::close(fd);
        if (pid <= 0)
            return;
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid, nullptr, WNOHANG) != 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
};

// The worker gets its end of the channel as descriptor 3 and no other
// descriptor of this process (a logged-on connection, a file being written):
// everything from 4 on is closed in the child before the worker runs.
std::unique_ptr<Worker> spawnWorker(int idleMs, DWORD& error)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    int child = fds[1];
    if (child == worker::kChannelFd) {
        // dup2 onto itself would keep close-on-exec set.
        child = ::fcntl(fds[1], F_DUPFD_CLOEXEC, worker::kChannelFd + 1);
        ::close(fds[1]);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, child, worker::kChannelFd);
    posix_spawn_file_actions_addclosefrom_np(&actions, worker::kChannelFd + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    const std::string path = copyWorkerPath();
    std::string idle = "--idle-ms=" + std::to_string(idleMs);
    char* argv[] = {const_cast<char*>(path.c_str()), idle.data(), nullptr};
    auto w = std::make_unique<Worker>();
    const int rc = ::posix_spawn(&w->pid, path.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(child);
    w->fd = fds[0];
    if (rc != 0) {
        w->pid = -1;
        error = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    return w;
}

class Pool {
public:
    ~Pool()
    {
        std::lock_guard lock(m_mutex);
        m_idle.clear();
    }

    // An idle worker that will not end before it gets its work, or a new one.
    std::unique_ptr<Worker> take(DWORD& error)
    {
        std::lock_guard lock(m_mutex);
        reapLocked();
        const auto fresh = Clock::now() - std::chrono::milliseconds(m_idleMs * 3 / 4);
        while (!m_idle.empty()) {
            std::unique_ptr<Worker> w = std::move(m_idle.back());
            m_idle.pop_back();
            if (!w->broken && w->idleSince > fresh) {
                m_lent.push_back(w->pid);
                return w;
            }
        }
        std::unique_ptr<Worker> w = spawnWorker(m_idleMs, error);
        if (w)
            m_lent.push_back(w->pid);
        return w;
    }
    void give(std::unique_ptr<Worker> w)
    {
        std::lock_guard lock(m_mutex);
        m_lent.erase(std::remove(m_lent.begin(), m_lent.end(), w->pid), m_lent.end());
        if (w->broken || w->task)
            return; // ended by its destructor
        // One that was started or taken for a job but never given work has been
        // counting its idle time all along.
        if (w->worked)
            w->idleSince = Clock::now();
        w->worked = false;
        w->buffer.clear();
        m_idle.push_back(std::move(w));
    }
    void setIdleTimeout(int ms)
    {
        std::lock_guard lock(m_mutex);
        m_idleMs = std::max(1, ms);
        m_idle.clear(); // they were started with the old one
    }
    std::vector<pid_t> pids()
    {
        std::lock_guard lock(m_mutex);
        reapLocked();
        std::vector<pid_t> all = m_lent;
        for (const auto& w : m_idle)
            all.push_back(w->pid);
        return all;
    }

private:
    // Idle workers that ended on their own are let go of.
    void reapLocked()
    {
        m_idle.erase(std::remove_if(m_idle.begin(), m_idle.end(),
                                    [](const std::unique_ptr<Worker>& w) {
                                        if (::waitpid(w->pid, nullptr, WNOHANG) == 0)
                                            return false;
                                        w->pid = -1;
                                        return true;
                                    }),
                     m_idle.end());
    }

    std::mutex m_mutex;
    std::vector<std::unique_ptr<Worker>> m_idle;
    std::vector<pid_t> m_lent;
    int m_idleMs = 30000;
};

Pool& pool()
{
    static Pool instance;
    return instance;
}


// How many helpers a job will keep busy, as far as its sources tell before it
// starts: a local file one (a large one one per range, up to what the job may
// have), a folder or a file on a share all of them. CopyFileA hands out only the
// ranges of a large file. These are started at once, beside the lead, rather
// than one by one as its tasks come; but no more than there are processors
// beside the lead's, as a start that waits for a processor delays the lead's.
std::size_t helpersWanted(const Message& job, std::size_t maxHelpers)
{
    const bool copyFile = worker::JobMode(job.number(0)) == worker::JobMode::CopyFile;
    cpu_set_t cpus;
    const std::size_t processors = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? std::size_t(CPU_COUNT(&cpus)) : 1;
    const std::size_t offered =
        std::min({maxHelpers, std::size_t(job.number(5)), std::max<std::size_t>(processors, 2) - 1});
    const std::unique_ptr<FileSystem> local = makeLocalFileSystem();
    std::size_t wanted = 0;
    for (std::size_t i = 7; i < job.count() && wanted < offered; ++i) {
        FsPath path;
        FsStat st;
        if (parseWin32Path(job.text(i), path) != 0 || path.smb || local->stat(path, st) != 0 || !st.regular)
            return copyFile ? 0 : offered;
        if (st.size >= worker::kSplitFrom)
            wanted += std::size_t((st.size + worker::kRangeSize - 1) / worker::kRangeSize);
        else if (!copyFile)
            wanted += 1;
    }
    return std::min(wanted, offered);
}

// The share a job's helpers work on: the target's, else the first source's on
// the network.
std::string shareOf(const Message& job)
{
    for (std::size_t i = 6; i < job.count(); ++i) {
        FsPath path;
        if (parseWin32Path(job.text(i), path) == 0 && path.smb && !path.share.empty()) {
            path.parts.clear();
            return path.encode();
        }
    }
    return {};
}

} // namespace

std::size_t copyWorkerCount()
{
    static const std::size_t count = [] {
        const char* value = std::getenv("LANXFER_COPY_WORKERS");
        const long n = value ? std::atol(value) : 0;
        return n >= 1 && n <= 64 ? std::size_t(n) : kDefaultWorkers;
    }();
    return count;
}

void setCopyWorkerIdleTimeout(int milliseconds) { pool().setIdleTimeout(milliseconds); }

std::vector<pid_t> copyWorkerPids() { return pool().pids(); }

struct CopySession::Impl {
    std::unique_ptr<Worker> lead;
    std::mutex workersMutex; // guards the vector; the router alone adds to it
    std::vector<std::unique_ptr<Worker>> helpers;
    std::size_t maxHelpers = 0;
    std::size_t startEarly = 0; // helpers still to start before the lead asks
    std::string aheadShare;     // the share they log on to meanwhile (encoded), if any

    std::mutex mutex; // guards what follows
    std::condition_variable changed;
    std::deque<WorkerEvent> events;
    // The servers whose remembered credentials each worker that joins gets. The
    // passwords stay in the credential store: one copy in this process.
    std::vector<std::string> servers;
    bool doneQueued = false;
    bool over = false;

    std::atomic<bool> cancelRequested{false};
    std::atomic<bool> abandonRequested{false};
    std::atomic<bool> routed{false};
    bool cancelSent = false;
    int wake = -1;
    int arrived = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); // readable while events wait
    std::thread router;

    // Router-thread state.
    Message job;
    int leadRetries = 0;
    std::deque<Message> queued; // tasks waiting for a free worker
    bool leadDone = false;

    Worker* workerAt(std::size_t index)
    {
        std::lock_guard lock(workersMutex);
        if (index == 0)
            return lead.get();
        return index <= helpers.size() ? helpers[index - 1].get() : nullptr;
    }

    void push(std::size_t worker, const Message& m)
    {
        std::lock_guard lock(mutex);
        if (doneQueued)
            return;
        if (m.type() == Msg::Done)
            doneQueued = true;
        events.push_back({worker, m});
        changed.notify_all();
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t r = ::write(arrived, &one, sizeof one);
    }

    void answerTask(const Message& task, DWORD error)
    {
        Message done(Msg::TaskDone);
        done.add(task.number(0)).add(std::uint64_t(error));
        lead->send(done);
    }

    // A worker joins the job: it forgets earlier credentials and gets the job's,
    // as the store holds them now.
    void join(Worker& w)
    {
        std::vector<std::string> names;
        {
            std::lock_guard lock(mutex);
            names = servers;
        }
        w.send(Message(Msg::Forget));
        for (const std::string& server : names) {
            std::optional<Message> m; // wipes what it holds when it goes
            smb::useRememberedCredentials(server, [&](const smb::Credentials& c) {
                m.emplace(Msg::Credentials);
                m->add(server).add(c.user).add(c.domain).add(c.password);
            });
            if (m)
                w.send(*m);
        }
        w.heard = false;
    }

    // A free worker for a task: one that has nothing to do, or a new one while
    // the job may have more.
    Worker* freeHelper(DWORD& error)
    {
        for (auto& h : helpers)
            if (!h->broken && !h->task)
                return h.get();
        return addHelper(error);
    }

    // Another worker for the job, while it may have more.
    Worker* addHelper(DWORD& error)
    {
        if (std::size_t(std::count_if(helpers.begin(), helpers.end(), [](const auto& h) { return !h->broken; })) >=
            maxHelpers)
            return nullptr;
        std::unique_ptr<Worker> w = pool().take(error);
        if (!w)
            return nullptr;
        join(*w);
        Worker* raw = w.get();
        std::lock_guard lock(workersMutex);
        helpers.push_back(std::move(w));
        return raw;
    }

    void assign(const Message& task)
    {
        if (cancelRequested) {
            answerTask(task, ERROR_CANCELLED);
            return;
        }
        DWORD error = 0;
        if (Worker* h = freeHelper(error)) {
            h->task = task.number(0);
            h->taskMessage = task;
            h->worked = true;
            if (!h->send(task)) {
                h->task.reset();
                assign(task);
            }
            return;
        }
        if (error && std::none_of(helpers.begin(), helpers.end(), [](const auto& h) { return !h->broken; }))
            answerTask(task, error); // no worker can be started at all
        else
            queued.push_back(task);
    }

    void fromLead(const Message& m)
    {
        switch (m.type()) {
        case Msg::Task:
            assign(m);
            break;
        case Msg::Done:
            leadDone = true;
            push(0, m);
            break;
        default:
            push(0, m);
            break;
        }
    }

    // The next task that waits for a worker, to one that is free now.
    void assignQueued()
    {
        if (queued.empty())
            return;
        Message next = queued.front();
        queued.pop_front();
        assign(next);
    }

    // A failed task ends the job: the tasks still waiting for a worker are not
    // started (the lead stops at the first failure it hears of).
    void dropQueued()
    {
        while (!queued.empty()) {
            answerTask(queued.front(), ERROR_CANCELLED);
            queued.pop_front();
        }
    }

    void fromHelper(std::size_t index, Worker& h, const Message& m)
    {
        if (m.type() == Msg::TaskDone) {
            h.task.reset();
            if (!lead->broken)
                lead->send(m);
            if (m.number(1))
                dropQueued();
            else
                assignQueued();
        } else if (m.type() == Msg::NeedCredentials) {
            push(index, m);
        }
    }

    void helperLost(Worker& h)
    {
        h.broken = true;
        // A worker that ended before it took its first task (one from the pool that
        // was ending) did none of it: the task goes to another.
        if (h.task && !h.heard && h.taskMessage) {
            h.task.reset();
            assign(*h.taskMessage);
            return;
        }
        if (h.task) {
            Message done(Msg::TaskDone);
            done.add(*h.task).add(std::uint64_t(ERROR_UNEXP_NET_ERR));
            h.task.reset();
            if (!lead->broken)
                lead->send(done);
            dropQueued();
            return;
        }
        // An idle one: another takes its place for what waits.
        assignQueued();
    }

    // A lead that ended before it took the job (one from the pool that was
    // ending) did none of it: the job goes to another worker.
    bool leadReplaced()
    {
        if (lead->heard || leadRetries >= 2 || cancelRequested)
            return false;
        ++leadRetries;
        DWORD error = 0;
        std::unique_ptr<Worker> fresh = pool().take(error);
        if (!fresh)
            return false;
        join(*fresh);
        fresh->worked = true;
        fresh->send(job);
        std::unique_ptr<Worker> old;
        {
            std::lock_guard lock(workersMutex);
            old = std::move(lead);
            lead = std::move(fresh);
        }
        old->broken = true;
        pool().give(std::move(old));
        return true;
    }

    void leadLost()
    {
        lead->broken = true;
        leadDone = true;
        Message done(Msg::Done);
        done.add(std::uint64_t(ERROR_UNEXP_NET_ERR)).add(std::uint64_t(0)).add(std::string())
            .add(std::string("The copy helper ended unexpectedly."));
        push(0, done);
        cancelRequested = true;
    }

    void sendCancels()
    {
        cancelSent = true;
        lead->send(Message(Msg::Cancel));
        for (auto& h : helpers)
            if (h->task)
                h->send(Message(Msg::Cancel));
        dropQueued();
    }

    // Reads everything a worker has sent; false when its channel has closed.
    template <class Handle>
    bool drainWorker(Worker& w, Handle&& handle)
    {
        for (int wait = 0;; wait = 0) {
            bool closed = false;
            auto m = worker::receiveMessage(w.fd, w.buffer, wait, closed);
            if (m) {
                w.heard = true;
                handle(*m);
            }
            if (closed && !m)
                return false;
            if (!m)
                return true;
        }
    }

    void route()
    {
        for (;;) {
            if (abandonRequested) {
                ::kill(lead->pid, SIGKILL);
                for (auto& h : helpers)
                    if (h->task)
                        ::kill(h->pid, SIGKILL);
                lead->broken = true;
                for (auto& h : helpers)
                    h->broken = h->broken || h->task.has_value();
                return;
            }
            if (cancelRequested && !cancelSent)
                sendCancels();
            // A worker that a message could not reach has gone, though its end of
            // the channel may not have been seen closing: the lead's result, or a
            // helper's task, is answered for now.
            for (std::size_t i = 0; i < helpers.size(); ++i) // helperLost may start another
                if (helpers[i]->broken && helpers[i]->task)
                    helperLost(*helpers[i]);
            if (lead->broken && !leadDone && !leadReplaced())
                leadLost();
            // Helpers the job will want are started one a turn, so that the lead
            // is heard between them; their start overlaps the lead's.
            if (startEarly > 0) {
                DWORD error = 0;
                Worker* h = cancelRequested ? nullptr : addHelper(error);
                if (h && !aheadShare.empty())
                    h->send(Message(Msg::Connect).add(aheadShare));
                startEarly = h ? startEarly - 1 : 0;
            }
            const bool helpersBusy = std::any_of(helpers.begin(), helpers.end(),
                                                 [](const auto& h) { return !h->broken && h->task; });
            if (leadDone && !helpersBusy && queued.empty())
                break;
            std::vector<pollfd> fds;
            std::vector<Worker*> who;
            fds.push_back({wake, POLLIN, 0});
            who.push_back(nullptr);
            if (!lead->broken) {
                fds.push_back({lead->fd, POLLIN, 0});
                who.push_back(lead.get());
            }
            for (auto& h : helpers)
                if (!h->broken) {
                    fds.push_back({h->fd, POLLIN, 0});
                    who.push_back(h.get());
                }
            if (::poll(fds.data(), nfds_t(fds.size()), startEarly ? 0 : 200) < 0 && errno != EINTR)
                break;
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (!fds[i].revents)
                    continue;
                if (!who[i]) {
                    std::uint64_t n;
                    [[maybe_unused]] ssize_t r = ::read(wake, &n, sizeof n);
                    continue;
                }
                Worker& w = *who[i];
                if (&w == lead.get()) {
                    if (!drainWorker(w, [&](const Message& m) { fromLead(m); })) {
                        if (leadDone)
                            lead->broken = true;
                        else if (!leadReplaced())
                            leadLost();
                    }
                } else {
                    std::size_t index = 1;
                    while (helpers[index - 1].get() != &w)
                        ++index;
                    if (!drainWorker(w, [&](const Message& m) { fromHelper(index, w, m); }))
                        helperLost(w);
                }
            }
        }
        // Whatever the lead had not answered for is answered now.
        if (!lead->broken && !leadDone)
            leadLost();
    }
};

CopySession::CopySession(const Message& job, std::vector<std::string> servers) : m_impl(std::make_unique<Impl>())
{
    Impl& s = *m_impl;
    s.maxHelpers = copyWorkerCount() - 1;
    s.servers = std::move(servers);
    DWORD error = 0;
    s.lead = pool().take(error);
    if (!s.lead) {
        Message done(Msg::Done);
        done.add(std::uint64_t(error)).add(std::uint64_t(0)).add(std::string())
            .add(std::string("Cannot start the copy helper ") + copyWorkerPath() + ".");
        s.push(0, done);
        return;
    }
    s.job = job;
    s.join(*s.lead);
    s.lead->worked = true;
    s.lead->send(job);
    s.startEarly = helpersWanted(job, s.maxHelpers);
    s.aheadShare = shareOf(job);
    s.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    s.router = std::thread([&s] {
        s.route();
        s.routed = true;
    });
}

CopySession::~CopySession()
{
    Impl& s = *m_impl;
    if (s.router.joinable()) {
        // Workers that do not stop within a few seconds of a cancel are ended.
        cancel();
        for (int i = 0; i < 500 && !s.routed; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!s.routed)
            abandon();
        s.router.join();
    }
    if (s.wake >= 0)
        ::close(s.wake);
    if (s.arrived >= 0)
        ::close(s.arrived);
    if (s.lead)
        pool().give(std::move(s.lead));
    for (auto& h : s.helpers)
        pool().give(std::move(h));
}

std::optional<WorkerEvent> CopySession::next(int waitMs)
{
    Impl& s = *m_impl;
    std::unique_lock lock(s.mutex);
    if (waitMs > 0)
        s.changed.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return !s.events.empty(); });
    if (s.events.empty())
        return std::nullopt;
    WorkerEvent e = s.events.front();
    s.events.pop_front();
    return e;
}

int CopySession::eventDescriptor() const { return m_impl->arrived; }

void CopySession::reply(std::size_t worker, const Message& message)
{
    if (Worker* w = m_impl->workerAt(worker))
        w->send(message);
}

void CopySession::addServer(const std::string& server)
{
    std::lock_guard lock(m_impl->mutex);
    if (std::find(m_impl->servers.begin(), m_impl->servers.end(), server) == m_impl->servers.end())
        m_impl->servers.push_back(server);
}

void CopySession::abandon()
{
    m_impl->abandonRequested = true;
    cancel();
}

void CopySession::cancel()
{
    Impl& s = *m_impl;
    s.cancelRequested = true;
    if (s.wake >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t r = ::write(s.wake, &one, sizeof one);
    }
}

} // namespace shell
