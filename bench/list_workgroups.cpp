// How long listing the network's workgroups takes through WNetOpenEnumA and
// friends, beside `smbclient -L <master> -N` on the same network in the same run.
//
// Run it in the client namespace of a test LAN:
//   export LANXFER_LAN_ID=$(tests/lan/lanctl up) && tests/lan/lanctl wait
//   tests/lan/lanctl exec client build/bench/list_workgroups [rounds]
//   tests/lan/lanctl down
// The master browser is LANXFER_LAN_ALPHA_ADDR when set (lanctl env), else the
// first argument after the rounds. In a namespace without a network
// (`lanctl exec lonely …`) it shows how fast a network without SMB answers.

#include "platform/smb/NetworkProvider.h"
#include "platform/smb/SmbNetworkProvider.h"
#include "platform/win32/WNet.h"

#include <QCoreApplication>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One listing as the program makes it, with a provider as fresh as at start-up.
int listThroughWNet()
{
    smb::installNetworkProviders({std::make_shared<smb::SmbNetworkProvider>()});
    NETRESOURCEA provider;
    provider.lpProvider = const_cast<char*>(smb::SmbNetworkProvider::kName);
    HANDLE h = nullptr;
    if (WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_DISK, RESOURCEUSAGE_CONTAINER, &provider, &h))
        return -1;
    int total = 0;
    for (;;) {
        std::vector<char> buffer(8192);
        DWORD count = 0xFFFFFFFF, size = 8192;
        if (WNetEnumResourceA(h, &count, buffer.data(), &size))
            break;
        total += int(count);
    }
    WNetCloseEnum(h);
    return total;
}

int runSmbclient(const std::string& master)
{
    std::vector<std::string> args{"smbclient", "-L", master, "-N", "-g",
                                  "--option=client min protocol=NT1"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "smbclient", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // WS-Discovery runs an event loop
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const char* lanMaster = std::getenv("LANXFER_LAN_ALPHA_ADDR");
    std::string master = lanMaster ? lanMaster : (argc > 2 ? argv[2] : "");

    std::vector<double> wnet, smbclient;
    int workgroups = 0;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        workgroups = listThroughWNet();
        wnet.push_back(ms(Clock::now() - t0));
        if (!master.empty()) {
            t0 = Clock::now();
            int rc = runSmbclient(master);
            smbclient.push_back(ms(Clock::now() - t0));
            if (rc != 0)
                std::fprintf(stderr, "smbclient -L %s ended with %d\n", master.c_str(), rc);
        }
    }
    std::printf("workgroups listed: %d\n", workgroups);
    std::printf("WNet listing:      median %.1f ms over %d rounds\n", median(wnet), rounds);
    if (!smbclient.empty()) {
        std::printf("smbclient -L %s: median %.1f ms\n", master.c_str(), median(smbclient));
        std::printf("ratio WNet / smbclient: %.2f\n", median(wnet) / median(smbclient));
    }
    return 0;
}
