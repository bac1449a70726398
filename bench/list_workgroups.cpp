// How long listing the network's workgroups takes through WNetOpenEnumA and
// friends, beside a peer that reaches the same answer on the same network in the
// same run:
//
//   netbios  `nmblookup -M -- -` to find the master browsers, then
//            `smbclient -L <first master> -N` for its browse list;
//   wsd      `wsdd --discovery`, started afresh each round, until its log names
//            every workgroup we listed: timed from its start (as a user starts
//            it) and, apart, from its probe, past the random delay of up to 3 s
//            it waits first.
//
// Run it in the client namespace of a test LAN (bench/list_workgroups.sh does):
//   tests/lan/lanctl exec client build/bench/list_workgroups netbios|wsd [rounds]

#include "platform/smb/NetworkProvider.h"
#include "platform/smb/SmbNetworkProvider.h"
#include "platform/win32/WNet.h"

#include <QCoreApplication>

#include <spawn.h>
#include <poll.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <fcntl.h>
#include <set>
#include <signal.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Names = std::set<std::string>;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One listing as the program makes it, with a provider as fresh as at start-up.
Names listThroughWNet()
{
    smb::installNetworkProviders({std::make_shared<smb::SmbNetworkProvider>()});
    NETRESOURCEA provider;
    provider.lpProvider = const_cast<char*>(smb::SmbNetworkProvider::kName);
    HANDLE h = nullptr;
    Names names;
    if (WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_DISK, RESOURCEUSAGE_CONTAINER, &provider, &h))
        return names;
    for (;;) {
        std::vector<char> buffer(8192);
        DWORD count = 0xFFFFFFFF, size = 8192;
        if (WNetEnumResourceA(h, &count, buffer.data(), &size))
            break;
        for (DWORD i = 0; i < count; ++i) {
            auto* e = reinterpret_cast<NETRESOURCEA*>(buffer.data() + i * sizeof(NETRESOURCEA));
            if (e->lpRemoteName)
                names.insert(vcl::ansiToUtf8(e->lpRemoteName));
        }
    }
    WNetCloseEnum(h);
    return names;
}

// Starts a program with its output (1) and errors (2) going to `out` and `err`,
// or nowhere where they are -1.
pid_t spawn(std::vector<std::string> args, int out, int err = -1)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (auto [fd, to] : {std::pair{1, out}, std::pair{2, err}}) {
        if (to >= 0)
            posix_spawn_file_actions_adddup2(&actions, to, fd);
        else
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Runs a program to its end; its output.
std::string run(std::vector<std::string> args)
{
    int pipefd[2];
    if (pipe(pipefd))
        return {};
    pid_t pid = spawn(std::move(args), pipefd[1]);
    close(pipefd[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0)
        out.append(buf, size_t(n));
    close(pipefd[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return out;
}

// The NetBIOS peer: find the masters, then read the first one's browse list.
Names netbiosPeer()
{
    const std::string masters = run({"nmblookup", "-M", "--", "-"});
    const std::string master = masters.substr(0, masters.find(' '));
    Names names;
    if (master.empty() || master.find('.') == std::string::npos)
        return names;
    const std::string list = run({"smbclient", "-L", master, "-N", "-g", "--option=client min protocol=NT1",
                                  "--option=dos charset=CP936"});
    std::size_t at = 0;
    while ((at = list.find("Workgroup|", at)) != std::string::npos) {
        at += 10;
        names.insert(list.substr(at, list.find('|', at) - at));
    }
    return names;
}

bool holdsAll(const Names& have, const Names& want)
{
    return std::includes(have.begin(), have.end(), want.begin(), want.end());
}

// One `wsdd --discovery` from its start until its log names every workgroup in
// `want`: the time from the start, and from the moment it sends its probe (it
// waits a random 0 to 3 s before that, to spread a LAN's start-up traffic), or -1.
struct WsddRun {
    double fromStart = -1;
    double fromProbe = -1;
};

WsddRun runWsdd(const Names& want, int limitMs)
{
    int pipefd[2];
    WsddRun result;
    if (pipe(pipefd))
        return result;
    const auto t0 = Clock::now();
    const pid_t pid = spawn({"wsdd", "--discovery", "--no-host", "-4", "-i", "eth0", "-v"}, -1, pipefd[1]);
    close(pipefd[1]);
    if (pid <= 0) {
        close(pipefd[0]);
        return result;
    }
    Names found;
    std::optional<Clock::time_point> probed;
    std::string pending;
    while (ms(Clock::now() - t0) < limitMs && !holdsAll(found, want)) {
        pollfd p{pipefd[0], POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = read(pipefd[0], buf, sizeof buf);
        if (n <= 0)
            break;
        pending.append(buf, size_t(n));
        std::size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            if (!probed && line.find("scheduling Probe") != std::string::npos)
                probed = Clock::now();
            // "discovered NAME in Workgroup:WG on ADDR"
            const std::size_t in = line.find(" in Workgroup:");
            if (line.find("discovered ") != std::string::npos && in != std::string::npos) {
                const std::size_t from = in + 14;
                found.insert(line.substr(from, line.find(' ', from) - from));
            }
        }
    }
    const auto done = Clock::now();
    if (holdsAll(found, want)) {
        result.fromStart = ms(done - t0);
        if (probed)
            result.fromProbe = ms(done - *probed);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(pipefd[0]);
    return result;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::string joined(const Names& names)
{
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ",") + n;
    return out;
}

void report(const char* what, const std::vector<double>& ours, const char* peer, const std::vector<double>& theirs)
{
    std::printf("%-44s median %7.1f ms\n", peer, median(theirs));
    if (!theirs.empty() && median(theirs) > 0)
        std::printf("ratio %s / %s: %.2f\n", what, peer, median(ours) / median(theirs));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // WS-Discovery runs an event loop
    const std::string mode = argc > 1 ? argv[1] : "netbios";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;

    std::vector<double> wnet, peer, peerFromProbe;
    Names listed;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        listed = listThroughWNet();
        wnet.push_back(ms(Clock::now() - t0));
        if (mode == "netbios") {
            t0 = Clock::now();
            const Names theirs = netbiosPeer();
            peer.push_back(ms(Clock::now() - t0));
            if (!holdsAll(listed, theirs) || theirs.empty())
                std::fprintf(stderr, "the peer listed %s\n", joined(theirs).c_str());
        } else {
            const WsddRun r = runWsdd(listed, 10000);
            if (r.fromStart < 0) {
                std::fprintf(stderr, "wsdd --discovery did not list %s\n", joined(listed).c_str());
                continue;
            }
            peer.push_back(r.fromStart);
            if (r.fromProbe >= 0)
                peerFromProbe.push_back(r.fromProbe);
        }
    }

    std::printf("workgroups listed: %s\n", joined(listed).c_str());
    std::printf("%-44s median %7.1f ms over %d rounds\n", "WNet listing", median(wnet), rounds);
    if (mode == "netbios") {
        report("WNet", wnet, "nmblookup -M, then smbclient -L <master>", peer);
    } else {
        report("WNet", wnet, "wsdd --discovery, from its start", peer);
        report("WNet", wnet, "wsdd --discovery, from its probe", peerFromProbe);
    }
    return 0;
}
