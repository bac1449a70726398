#include "platform/shell/Temporaries.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <cctype>
#include <functional>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace shell {

namespace {

constexpr const char* kPrefix = ".~lanxfer-";
constexpr const char* kSuffix = ".part";
constexpr std::chrono::seconds kSweepAgainAfter{60};

std::string firstHex(std::string text)
{
    std::string hex;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)) && hex.size() < 8)
            hex += char(std::tolower(static_cast<unsigned char>(c)));
    return hex.size() == 8 ? hex : std::string();
}

std::string fileText(const char* path)
{
    std::ifstream f(path);
    std::string text;
    std::getline(f, text);
    return text;
}

// Field 22 of /proc/<pid>/stat: when the process started. 0 when it does not run.
unsigned long long startTimeOf(long pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string all;
    std::getline(f, all);
    const std::size_t close = all.rfind(')'); // the name in parentheses may hold blanks
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    for (int i = 3; i < 22 && rest >> field; ++i) {
    }
    unsigned long long started = 0;
    rest >> started;
    return started;
}

struct State {
    std::mutex mutex;
    // Folders listed lately (by their text): a process that lives long (a pool
    // worker) looks again now and then, for what copies that ended since left.
    std::map<std::string, std::chrono::steady_clock::time_point> swept;
    std::vector<FsPath> leftovers;         // temporaries of ours that could not be removed
};

State& state()
{
    static State s;
    return s;
}

std::string keyOf(const FsPath& folder) { return folder.text(); }

} // namespace

TemporaryOwner TemporaryOwner::thisProcess()
{
    static const TemporaryOwner self = [] {
        TemporaryOwner o;
        o.host = firstHex(fileText("/etc/machine-id"));
        if (o.host.empty()) {
            char name[256] = {};
            ::gethostname(name, sizeof name - 1);
            char hash[16];
            std::snprintf(hash, sizeof hash, "%08zx", std::hash<std::string>{}(name) & 0xffffffffu);
            o.host = hash;
        }
        o.boot = firstHex(fileText("/proc/sys/kernel/random/boot_id"));
        o.pid = long(::getpid());
        o.started = startTimeOf(o.pid);
        return o;
    }();
    return self;
}

TemporaryOwner TemporaryOwner::ofProcess(long pid)
{
    TemporaryOwner o = thisProcess();
    o.pid = pid;
    o.started = startTimeOf(pid);
    return o;
}

std::string makeTemporaryName(const TemporaryOwner& owner)
{
    static std::atomic<unsigned> counter{0};
    std::random_device device;
    char text[128];
    std::snprintf(text, sizeof text, "%s%s-%s-%ld-%llu-%u-%08x%s", kPrefix, owner.host.c_str(), owner.boot.c_str(),
                  owner.pid, owner.started, counter++, unsigned(device()), kSuffix);
    return text;
}

std::string makeTemporaryName() { return makeTemporaryName(TemporaryOwner::thisProcess()); }

std::optional<TemporaryOwner> TemporaryOwner::ofName(const std::string& name)
{
    const std::string prefix = kPrefix, suffix = kSuffix;
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    char host[9] = {}, boot[9] = {};
    long pid = 0;
    unsigned long long started = 0;
    unsigned counter = 0, random = 0;
    int used = 0;
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (std::sscanf(middle.c_str(), "%8[0-9a-f]-%8[0-9a-f]-%ld-%llu-%u-%8x%n", host, boot, &pid, &started, &counter,
                    &random, &used) != 6 ||
        used != int(middle.size()) || std::string(host).size() != 8 || std::string(boot).size() != 8 || pid <= 0)
        return std::nullopt;
    TemporaryOwner o;
    o.host = host;
    o.boot = boot;
    o.pid = pid;
    o.started = started;
    return o;
}

bool isStaleTemporary(const std::string& name)
{
    const std::optional<TemporaryOwner> owner = TemporaryOwner::ofName(name);
    const TemporaryOwner& self = TemporaryOwner::thisProcess();
    if (!owner || owner->host != self.host || self.boot.empty())
        return false;
    if (owner->boot != self.boot)
        return true;
    if (owner->pid == self.pid)
        return false; // ours: what is ours and left over is known by name (removeTemporary)
    const unsigned long long started = startTimeOf(owner->pid);
    return started == 0 || started != owner->started;
}

void removeTemporary(FileSystem& fs, const FsPath& temporary)
{
    DWORD e = fs.removeFile(temporary);
    // A writer that has just died may still hold it open on the server for a
    // moment, until the server sees that connection close.
    for (int i = 0; i < 10 && e == ERROR_SHARING_VIOLATION; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        e = fs.removeFile(temporary);
    }
    if (e == 0 || e == ERROR_FILE_NOT_FOUND)
        return;
    std::lock_guard lock(state().mutex);
    state().leftovers.push_back(temporary);
}

void noteFreshFolder(const FsPath& folder)
{
    std::lock_guard lock(state().mutex);
    state().swept[keyOf(folder)] = std::chrono::steady_clock::now();
}

void sweepStaleTemporaries(FileSystem& fs, const FsPath& folder)
{
    const std::string key = keyOf(folder);
    bool list = false;
    std::vector<FsPath> retry;
    {
        std::lock_guard lock(state().mutex);
        const auto now = std::chrono::steady_clock::now();
        auto it = state().swept.find(key);
        list = it == state().swept.end() || now - it->second > kSweepAgainAfter;
        if (list)
            state().swept[key] = now;
        for (const FsPath& leftover : state().leftovers)
            if (leftover.parent() == folder)
                retry.push_back(leftover);
    }
    for (const FsPath& leftover : retry) {
        const DWORD e = fs.removeFile(leftover);
        if (e == 0 || e == ERROR_FILE_NOT_FOUND) {
            std::lock_guard lock(state().mutex);
            auto& all = state().leftovers;
            all.erase(std::remove(all.begin(), all.end(), leftover), all.end());
        }
    }
    if (!list)
        return;
    std::vector<std::string> names;
    if (fs.list(folder, names) != 0) {
        std::lock_guard lock(state().mutex);
        state().swept.erase(key); // try again next time
        return;
    }
    for (const std::string& name : names)
        if (isStaleTemporary(name))
            fs.removeFile(folder.child(name)); // one its writer holds open stays
}

} // namespace shell
