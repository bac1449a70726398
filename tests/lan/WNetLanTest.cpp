// The enumeration API against real Samba hosts (tests/lan/lanctl). run-lan-tests
// brings the LAN up, waits until its browse lists have converged, and runs the
// suites in the namespace each expects: Lan in the client namespace, NoNetwork in
// one with nothing but loopback. Run alone, without a LAN, every test skips.

#include "platform/smb/NetworkProvider.h"
#include "platform/smb/SmbCredentials.h"
#include "platform/smb/SmbNetworkProvider.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WNet.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// One enumerated entry with its strings copied out, because the originals belong to a batch buffer
// that `list` frees. Each optional keeps a null pointer apart from an empty string, a difference
// the tests check.
struct Record {
    DWORD type = 0;
    DWORD displayType = 0;
    DWORD usage = 0;
    std::optional<std::string> remote;
    std::optional<std::string> comment;
    std::optional<std::string> provider;
};

std::optional<std::string> copy(const char* p) { return p ? std::optional<std::string>(p) : std::nullopt; }

// Outcome of one whole enumeration. If opening fails, openResult and lastError hold the codes and
// there are no records. Otherwise endResult is the nonzero code that stopped the loop, and
// lastError stays 0.
struct Listing {
    DWORD openResult = 0;
    DWORD endResult = 0;
    DWORD lastError = 0;
    std::vector<Record> records;

    std::vector<std::string> remotes() const
    {
        std::vector<std::string> out;
        // An entry without a remote name still takes its place in the list, so comparisons notice
        // it.
        for (const Record& r : records)
            out.push_back(r.remote.value_or("<null>"));
        return out;
    }
    // The pointer is valid while this Listing lives and its records are unchanged. An entry whose
    // remote name is null matches no text, not even an empty one.
    const Record* find(const std::string& remote) const
    {
        for (const Record& r : records)
            if (r.remote == remote)
                return &r;
        return nullptr;
    }
};

// The enumeration loop as the program runs it: 8192-byte batches until a result
// other than 0, then the close.
Listing list(NETRESOURCEA* container, DWORD type, DWORD usage)
{
    Listing l;
    HANDLE h = nullptr;
    l.openResult = WNetOpenEnumA(RESOURCE_GLOBALNET, type, usage, container, &h);
    if (l.openResult) {
        // Read straight after the failed call, before another call can change it.
        l.lastError = GetLastError();
        return l;
    }
    for (;;) {
        // Each batch gets a new buffer that ends with the iteration, so every string has to be
        // copied before the next round.
        std::vector<char> buffer(8192);
        // Count and size are both input and output, so they are set again for every batch. This
        // count asks for as many entries as fit into the buffer.
        DWORD count = 0xFFFFFFFF;
        DWORD size = DWORD(buffer.size());
        DWORD r = WNetEnumResourceA(h, &count, buffer.data(), &size);
        // Ending is the normal case here: ERROR_NO_MORE_ITEMS also arrives as a nonzero result.
        // The tests compare endResult with it to tell a finished list from a broken one.
        if (r) {
            l.endResult = r;
            break;
        }
        for (DWORD i = 0; i < count; ++i) {
            // The entries stand as an array at the start of the buffer, so entry i is found at i
            // times the structure size.
            auto* e = reinterpret_cast<NETRESOURCEA*>(buffer.data() + i * sizeof(NETRESOURCEA));
            l.records.push_back({e->dwType, e->dwDisplayType, e->dwUsage, copy(e->lpRemoteName),
                                 copy(e->lpComment), copy(e->lpProvider)});
        }
    }
    // Reached after an error in the loop as well, so an opened handle is closed in either case.
    EXPECT_EQ(WNetCloseEnum(h), 0u);
    return l;
}

// A null container asks for the top of the tree, where the providers are.
Listing listProviders() { return list(nullptr, RESOURCETYPE_DISK, RESOURCEUSAGE_CONTAINER); }

Listing listWorkgroups()
{
    NETRESOURCEA provider;
    provider.dwUsage = RESOURCEUSAGE_CONTAINER;
    // The field is a pointer to non-const char, hence the cast.
    provider.lpProvider = const_cast<char*>(smb::SmbNetworkProvider::kName);
    return list(&provider, RESOURCETYPE_DISK, RESOURCEUSAGE_CONTAINER);
}

// Taken by value because lpRemoteName needs writable text. The parameter lives until `list`
// returns, which is as long as the pointer is used.
Listing listComputers(std::string workgroup)
{
    NETRESOURCEA r;
    r.dwScope = RESOURCE_CONNECTED;
    r.dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
    r.dwUsage = RESOURCEUSAGE_CONTAINER;
    r.lpRemoteName = workgroup.data();
    return list(&r, RESOURCETYPE_DISK, RESOURCEUSAGE_CONTAINER);
}

// Asks for connectable entries where the other helpers ask for containers, since shares are the
// leaves of the tree. The default type lets disks and printers through together.
Listing listShares(std::string computer, DWORD type = RESOURCETYPE_ANY)
{
    NETRESOURCEA r;
    r.lpRemoteName = computer.data();
    return list(&r, type, RESOURCEUSAGE_CONNECTABLE);
}

// Works like a chain of requirements: the first one missing fills `why`, which has to be empty on
// entry, and the result is whether it stayed empty.
bool canRunLan(const char* role, std::string& why)
{
    if (geteuid() != 0)
        why = "needs root";
    else if (access("/usr/sbin/smbd", X_OK) != 0)
        why = "needs smbd";
    else if (env("LANXFER_LAN_ID").empty())
        why = "no LAN: run through tests/lan/run-lan-tests";
    else if (env("LANXFER_LAN_ROLE") != role)
        why = std::string("runs in the ") + role + " namespace";
    return why.empty();
}

// Installs the providers and clears prompt and passwords before each test. Without the last step a
// password given in one test would let BRAVO answer in the next, and the refusal expected there
// would not come.
class Lan : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (!canRunLan("client", why))
            GTEST_SKIP() << why;
        smb::installNetworkProviders({});
        smb::setCredentialPrompt({});
        smb::forgetCredentials("BRAVO");
    }
    void TearDown() override
    {
        smb::setCredentialPrompt({});
        smb::forgetCredentials("BRAVO");
    }
};

TEST_F(Lan, TopLevelGivesTheProviderAndItGivesTheWorkgroups)
{
    Listing top = listProviders();
    ASSERT_EQ(top.openResult, 0u);
    EXPECT_EQ(top.endResult, ERROR_NO_MORE_ITEMS);
    ASSERT_EQ(top.records.size(), 1u);
    // A provider has no remote name; only its provider field identifies it, and that is what
    // listWorkgroups passes down.
    EXPECT_EQ(top.records[0].remote, std::nullopt);
    EXPECT_EQ(top.records[0].provider, smb::SmbNetworkProvider::kName);
    EXPECT_EQ(top.records[0].usage, RESOURCEUSAGE_CONTAINER);
    EXPECT_EQ(top.records[0].displayType, RESOURCEDISPLAYTYPE_NETWORK);

    Listing workgroups = listWorkgroups();
    ASSERT_EQ(workgroups.openResult, 0u);
    EXPECT_EQ(workgroups.endResult, ERROR_NO_MORE_ITEMS);
    // Looks for the two names and leaves the number of workgroups open.
    for (const char* name : {"HOMELAB", "OFFICE"}) {
        const Record* wg = workgroups.find(name);
        ASSERT_TRUE(wg) << name;
        EXPECT_EQ(wg->displayType, RESOURCEDISPLAYTYPE_DOMAIN);
        EXPECT_EQ(wg->usage, RESOURCEUSAGE_CONTAINER);
    }
}

TEST_F(Lan, WorkgroupGivesItsComputersWithComments)
{
    Listing homelab = listComputers("HOMELAB");
    ASSERT_EQ(homelab.openResult, 0u);
    EXPECT_EQ(homelab.endResult, ERROR_NO_MORE_ITEMS);
    ASSERT_TRUE(homelab.find("\\\\ALPHA")) << ::testing::PrintToString(homelab.remotes());
    ASSERT_TRUE(homelab.find("\\\\BRAVO")) << ::testing::PrintToString(homelab.remotes());
    // CHARLIE is in OFFICE, so its appearance here would mean that the listing is not limited to
    // the workgroup asked for.
    EXPECT_EQ(homelab.find("\\\\CHARLIE"), nullptr);
    EXPECT_EQ(homelab.find("\\\\ALPHA")->comment, "Alpha file server");
    EXPECT_EQ(homelab.find("\\\\ALPHA")->displayType, RESOURCEDISPLAYTYPE_SERVER);

    Listing office = listComputers("OFFICE");
    ASSERT_EQ(office.openResult, 0u);
    EXPECT_EQ(office.remotes(), std::vector<std::string>{"\\\\CHARLIE"});
    EXPECT_EQ(office.records[0].comment, "Charlie office server");
}

// ECHO is in HOMELAB with SMB1 off: NetBIOS may list it (it announces itself to
// ALPHA), WS-Discovery does; FOXTROT's workgroup LAB only WS-Discovery knows.
TEST_F(Lan, EveryWorkgroupAndComputerAppearsOnceWhicheverWayItWasFound)
{
    auto sortedRemotes = [](const Listing& l) {
        std::vector<std::string> r = l.remotes();
        std::sort(r.begin(), r.end());
        return r;
    };
    Listing workgroups = listWorkgroups();
    ASSERT_EQ(workgroups.openResult, 0u);
    EXPECT_EQ(sortedRemotes(workgroups),
              (std::vector<std::string>{"HOMELAB", "LAB", "OFFICE", vcl::ansiFromUtf8("财务部")}));
    // The NetBIOS ones first, as their browse list has them.
    ASSERT_EQ(workgroups.records.size(), 4u);
    EXPECT_EQ(workgroups.records.back().remote, "LAB");

    Listing homelab = listComputers("HOMELAB");
    ASSERT_EQ(homelab.openResult, 0u);
    EXPECT_EQ(sortedRemotes(homelab), (std::vector<std::string>{"\\\\ALPHA", "\\\\BRAVO", "\\\\ECHO"}));
    EXPECT_EQ(homelab.find("\\\\ALPHA")->comment, "Alpha file server");
    Listing lab = listComputers("LAB");
    ASSERT_EQ(lab.openResult, 0u);
    EXPECT_EQ(lab.remotes(), std::vector<std::string>{"\\\\FOXTROT"});
    EXPECT_EQ(lab.records[0].displayType, RESOURCEDISPLAYTYPE_SERVER);

    EXPECT_EQ(listShares("\\\\ECHO").remotes(), std::vector<std::string>{"\\\\ECHO\\media"});
    EXPECT_EQ(listShares("\\\\FOXTROT").remotes(), std::vector<std::string>{"\\\\FOXTROT\\projects"});
}

TEST_F(Lan, ComputerGivesItsDiskAndPrintSharesOnly)
{
    // The API delivers names in the ANSI encoding, so the expected text is converted from the
    // UTF-8 of the source first.
    const std::string chinese = "\\\\ALPHA\\" + vcl::utf8ToAnsi("资料");
    Listing alpha = listShares("\\\\ALPHA");
    ASSERT_EQ(alpha.openResult, 0u);
    EXPECT_EQ(alpha.endResult, ERROR_NO_MORE_ITEMS);
    std::vector<std::string> remotes = alpha.remotes();
    // Both sides are sorted because the order of the shares is not part of what is tested.
    std::sort(remotes.begin(), remotes.end());
    std::vector<std::string> expected{"\\\\ALPHA\\docs", "\\\\ALPHA\\laser", chinese};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(remotes, expected); // no IPC$, no hidden$
    EXPECT_EQ(alpha.find("\\\\ALPHA\\laser")->type, RESOURCETYPE_PRINT);
    EXPECT_EQ(alpha.find("\\\\ALPHA\\docs")->type, RESOURCETYPE_DISK);
    EXPECT_EQ(alpha.find("\\\\ALPHA\\docs")->usage, RESOURCEUSAGE_CONNECTABLE);
    EXPECT_EQ(alpha.find(chinese)->comment, vcl::utf8ToAnsi("共享资料"));

    // The type filter removes the printer and leaves docs and 资料, hence two records.
    Listing disks = listShares("\\\\ALPHA", RESOURCETYPE_DISK);
    EXPECT_EQ(disks.find("\\\\ALPHA\\laser"), nullptr);
    EXPECT_EQ(disks.records.size(), 2u);
}

TEST_F(Lan, RefusedShareListAsksForCredentialsAndRemembersThem)
{
    // No prompt installed: the default cancels, and the refusal is the result.
    Listing refused = listShares("\\\\BRAVO");
    EXPECT_EQ(refused.openResult, ERROR_ACCESS_DENIED);
    EXPECT_EQ(refused.lastError, ERROR_ACCESS_DENIED);

    std::vector<std::string> asked;
    std::string password = "wrong";
    smb::setCredentialPrompt([&](const std::string& server, const std::string& share) {
        asked.push_back(server + "/" + share);
        return std::optional<smb::Credentials>(smb::Credentials{env("LANXFER_LAN_USER"), "", password});
    });
    Listing wrong = listShares("\\\\BRAVO");
    // The code differs from the one above: with no answer the refusal stands, with a wrong
    // password the failed logon is reported.
    EXPECT_EQ(wrong.openResult, ERROR_LOGON_FAILURE);
    EXPECT_EQ(asked.size(), 3u); // a bounded number of tries

    asked.clear();
    password = env("LANXFER_LAN_PASSWORD");
    Listing bravo = listShares("\\\\BRAVO");
    ASSERT_EQ(bravo.openResult, 0u);
    EXPECT_EQ(bravo.remotes(), std::vector<std::string>{"\\\\BRAVO\\private"});
    // Nothing follows the slash, because the question is about the server's share list and not
    // about one share.
    EXPECT_EQ(asked, std::vector<std::string>{"BRAVO/"});

    // The answer is kept for this process: no second question.
    asked.clear();
    EXPECT_EQ(listShares("\\\\BRAVO").openResult, 0u);
    EXPECT_TRUE(asked.empty());
}

// Runs one of this binary's tests in a process of its own: none of this
// process's connections or learnt names stand in.
int runAlone(const std::string& test)
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return -1;
    self[n] = 0;
    std::string command = "'" + std::string(self) + "' --gtest_filter=" + test + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The machine's Samba tools keep the names they learn in a cache of theirs for
// minutes, from whatever network they were on. Here that cache says ALPHA is at
// BRAVO's address (where anonymous share lists are refused): a stale entry of
// that kind must not send the program to the wrong computer.
TEST_F(Lan, NamesCachedByOtherProgramsDoNotMislead)
{
    const std::string key = "'NBT/ALPHA#20'";
    const std::string poison = "net cache add " + key + " '" + env("LANXFER_LAN_BRAVO_ADDR") + ":0' 600";
    ASSERT_EQ(std::system((poison + " >/dev/null 2>&1").c_str()), 0);
    struct Cleanup {
        std::string command;
        ~Cleanup() { (void)std::system(command.c_str()); }
    } cleanup{"net cache del " + key + " >/dev/null 2>&1"};
    ASSERT_EQ(std::system(("net cache get " + key + " | grep -qF '" + env("LANXFER_LAN_BRAVO_ADDR") + "'").c_str()), 0);

    EXPECT_EQ(runAlone("Lan.ComputerGivesItsDiskAndPrintSharesOnly"), 0);
}

TEST_F(Lan, NamesThatAddressNothing)
{
    struct Case {
        const char* computer;
        DWORD expected;
    } cases[] = {
        {"\\\\NOSUCHHOST", ERROR_BAD_NETPATH},
        // A name is one URL component: a slash in it must not reach ALPHA's docs.
        {"\\\\ALPHA/docs", ERROR_BAD_NETPATH},
        {"\\\\ALPHA\\docs", ERROR_NOT_CONTAINER},
    };
    for (const Case& c : cases) {
        // The share list is refused on opening, with the same code as result and as last error. A
        // name with a forward slash counts as an unknown host, while a share that exists is
        // reported as not being a container.
        Listing l = listShares(c.computer);
        EXPECT_EQ(l.openResult, c.expected) << c.computer;
        EXPECT_EQ(l.lastError, c.expected) << c.computer;
        EXPECT_TRUE(l.records.empty());
    }
    // Just failure is required here, not a particular code.
    Listing unknown = listComputers("NOSUCHGROUP");
    EXPECT_NE(unknown.openResult, 0u);
    EXPECT_TRUE(unknown.records.empty());
}

// Needs no reset of prompt or passwords: its test installs none.
class NoNetwork : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (!canRunLan("lonely", why))
            GTEST_SKIP() << why;
        smb::installNetworkProviders({});
    }
};

TEST_F(NoNetwork, AnswersQuicklyAndQuietly)
{
    using Clock = std::chrono::steady_clock;
    // Generous bounds: the real figures belong to the benchmark.
    auto started = Clock::now();
    // With only loopback the search for workgroups succeeds and finds nothing, whereas asking for
    // a named workgroup or computer below has to fail.
    Listing workgroups = listWorkgroups();
    EXPECT_EQ(workgroups.openResult, 0u);
    EXPECT_EQ(workgroups.endResult, ERROR_NO_MORE_ITEMS);
    EXPECT_TRUE(workgroups.records.empty());
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));

    // The clock starts again for each call, so every one has its own five seconds and a slow one
    // cannot hide behind the others.
    started = Clock::now();
    Listing computers = listComputers("HOMELAB");
    EXPECT_NE(computers.openResult, 0u);
    EXPECT_EQ(computers.lastError, computers.openResult);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));

    started = Clock::now();
    Listing shares = listShares("\\\\ALPHA");
    EXPECT_NE(shares.openResult, 0u);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
}

} // namespace
