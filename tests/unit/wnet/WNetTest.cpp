// The enumeration API over a scripted provider: buffer packing, handles, and every
// way an open, a batch or a close can end.

#include "tests/support/ScriptedNetwork.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WNet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using smb::NetEntry;
using smb::ScriptedNetwork;

namespace {

// Drives WNetOpenEnumA, WNetEnumResourceA and WNetCloseEnum against ScriptedNetwork providers,
// which answer from the entries, batch sizes and errors a test sets. A test scripts the network,
// opens a handle, reads it through fetch or drain, and closes it; TearDown then fails if the
// provider still has a live enumeration. Records and their texts share the caller's buffer, so
// fetch copies the remote names out, while tests that want other fields read the buffer
// themselves. Where a stale last error could hide a missing one, it is set to 0 before the call.
constexpr DWORD kAll = 0xFFFFFFFF;

// count and size hold what the call left in them, not what was asked for. names is filled only
// when result is 0.
struct Batch {
    DWORD result = 0;
    DWORD count = 0;
    DWORD size = 0;
    std::vector<std::string> names; // lpRemoteName of each record, "<null>" for null
};

// Lets a null name be compared and printed, where building a std::string from it would be
// undefined.
std::string text(const char* p) { return p ? std::string(p) : std::string("<null>"); }

// Records lie back to back at the start of the buffer, so with 48-byte records number 1 starts at
// byte 48. The reference points into the buffer and i must be below the count of the last batch.
const NETRESOURCEA& recordAt(const std::vector<char>& buffer, DWORD i)
{
    return *reinterpret_cast<const NETRESOURCEA*>(buffer.data() + i * sizeof(NETRESOURCEA));
}

// Both count and size go in as limits and come back as results. The default count asks for as many
// entries as fit; after ERROR_MORE_DATA, size holds the bytes the next entry needs.
Batch fetch(HANDLE h, std::vector<char>& buffer, DWORD count = kAll)
{
    Batch b;
    b.count = count;
    b.size = DWORD(buffer.size());
    b.result = WNetEnumResourceA(h, &b.count, buffer.data(), &b.size);
    if (b.result == 0)
        for (DWORD i = 0; i < b.count; ++i)
            b.names.push_back(text(recordAt(buffer, i).lpRemoteName));
    return b;
}

// Every remote name the handle gives, batch after batch, until a result other than 0.
std::vector<std::vector<std::string>> drain(HANDLE h, DWORD& last, std::size_t bufferSize = 8192)
{
    std::vector<std::vector<std::string>> batches;
    for (;;) {
        // A new buffer each round is fine because fetch has already copied the names into the
        // batch.
        std::vector<char> buffer(bufferSize);
        Batch b = fetch(h, buffer);
        // Every nonzero result ends the loop, ERROR_MORE_DATA included, so bufferSize must hold
        // the largest single entry. The handle stays open for the caller to close.
        if (b.result != 0) {
            last = b.result;
            return batches;
        }
        batches.push_back(b.names);
    }
}

// The entry's remote name gains two leading backslashes: PC01 is listed as \\PC01. The comment is
// empty but present, so it still takes one byte in a buffer.
NetEntry computer(const std::string& name) { return ScriptedNetwork::computerEntry(name, "", "Net"); }

std::vector<NetEntry> computers(int n, std::size_t nameLength = 6)
{
    std::vector<NetEntry> out;
    for (int i = 0; i < n; ++i) {
        std::string name = "PC" + std::to_string(i);
        // Pads with X to a common length, so PC0 becomes PC0XXX at length 6 and each entry needs
        // the same space. The max keeps a name that is already longer from being cut.
        name.resize(std::max(name.size(), nameLength), 'X');
        out.push_back(computer(name));
    }
    return out;
}

// Opening this record lists a workgroup's computers although it claims to be a connected server,
// so the name decides the level, not these fields. It keeps the caller's pointer, and name must
// outlive it.
NETRESOURCEA workgroupRecord(const char* name)
{
    NETRESOURCEA r;
    r.dwScope = RESOURCE_CONNECTED;
    r.dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
    r.dwUsage = RESOURCEUSAGE_CONTAINER;
    r.lpRemoteName = const_cast<char*>(name);
    return r;
}

class WNetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        net = std::make_shared<ScriptedNetwork>("Net");
        smb::installNetworkProviders({net});
    }
    void TearDown() override
    {
        // Each successful open in a test needs its own close, or this count is above zero.
        EXPECT_EQ(net->counters().live(), 0) << "an enumeration was left open";
        // Puts an empty network in place so that the entries scripted here do not reach later
        // tests.
        smb::installNetworkProviders({std::make_shared<ScriptedNetwork>("idle")});
    }

    // A failed open is reported but does not stop the test, which then goes on with whatever
    // handle it got. The caller closes the handle.
    HANDLE openWorkgroup(const char* name)
    {
        NETRESOURCEA r = workgroupRecord(name);
        HANDLE h = nullptr;
        EXPECT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_DISK, RESOURCEUSAGE_CONTAINER, &r, &h), 0u);
        return h;
    }

    std::shared_ptr<ScriptedNetwork> net;
};

TEST_F(WNetTest, RecordsAtStrideWithTextsInBufferValidAfterClose)
{
    NetEntry full{RESOURCE_GLOBALNET, RESOURCETYPE_DISK, RESOURCEDISPLAYTYPE_SHARE,
                  RESOURCEUSAGE_CONNECTABLE, "Z:", "\\\\PC01\\docs", "Documents", "Net"};
    NetEntry sparse = computer("PC02");
    // An absent comment, as opposed to the empty one computer gives; it must come back as a null
    // pointer.
    sparse.comment.reset();
    net->workgroup("WG").entries = {full, sparse};

    HANDLE h = openWorkgroup("WG");
    std::vector<char> buffer(8192);
    Batch b = fetch(h, buffer);
    ASSERT_EQ(b.result, 0u);
    ASSERT_EQ(b.count, 2u);
    // Closed before the buffer is looked at, so texts owned by the handle instead of the buffer
    // would show up below.
    ASSERT_EQ(WNetCloseEnum(h), 0u);

    const char* begin = buffer.data();
    const char* end = begin + buffer.size();
    // Texts must start after both records, at byte 96 or later, and before the buffer's end.
    auto inside = [&](const char* p) { return p >= begin + 2 * sizeof(NETRESOURCEA) && p < end; };
    const NETRESOURCEA& r0 = recordAt(buffer, 0);
    EXPECT_EQ(r0.dwScope, RESOURCE_GLOBALNET);
    EXPECT_EQ(r0.dwType, RESOURCETYPE_DISK);
    EXPECT_EQ(r0.dwDisplayType, RESOURCEDISPLAYTYPE_SHARE);
    EXPECT_EQ(r0.dwUsage, RESOURCEUSAGE_CONNECTABLE);
    for (const char* p : {r0.lpLocalName, r0.lpRemoteName, r0.lpComment, r0.lpProvider})
        EXPECT_TRUE(p && inside(p));
    EXPECT_EQ(text(r0.lpLocalName), "Z:");
    EXPECT_EQ(text(r0.lpRemoteName), "\\\\PC01\\docs");
    EXPECT_EQ(text(r0.lpComment), "Documents");
    EXPECT_EQ(text(r0.lpProvider), "Net");
    const NETRESOURCEA& r1 = recordAt(buffer, 1);
    EXPECT_EQ(r1.lpLocalName, nullptr);
    EXPECT_EQ(r1.lpComment, nullptr);
    EXPECT_EQ(text(r1.lpRemoteName), "\\\\PC02");
    EXPECT_TRUE(inside(r1.lpRemoteName));
}

TEST_F(WNetTest, FillsAsManyAsFitAndKeepsTheRestInOrder)
{
    // 300 entries of about 100 bytes each: several 8192-byte batches.
    net->workgroup("WG").entries = computers(300, 40);
    HANDLE h = openWorkgroup("WG");
    DWORD last = 0;
    auto batches = drain(h, last);
    EXPECT_EQ(last, ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(WNetCloseEnum(h), 0u);

    // At 85 entries a batch, 300 entries make three full batches and one of 45.
    ASSERT_GT(batches.size(), 3u);
    // Each entry needs its 48-byte record and its texts ("\\" name, the empty
    // comment, the provider); a full batch has no room for one more.
    std::size_t perEntry = sizeof(NETRESOURCEA) + (2 + 40 + 1) + 1 + (3 + 1);
    // 48 + 43 + 1 + 4 is 96 bytes an entry, and 8192 / 96 rounds down to 85. The absent local name
    // takes no space.
    EXPECT_EQ(batches[0].size(), 8192 / perEntry);
    // Joining the batches shows that no entry is lost, repeated or moved where one batch ends and
    // the next begins.
    std::vector<std::string> all;
    for (const auto& b : batches)
        all.insert(all.end(), b.begin(), b.end());
    const std::vector<NetEntry> expected = computers(300, 40);
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i], *expected[i].remoteName);
}

TEST_F(WNetTest, MoreDataWhenNotOneEntryFitsThenTheSameEntryFits)
{
    net->workgroup("WG").entries = computers(2, 20);
    HANDLE h = openWorkgroup("WG");
    // 53 bytes: room for the record but not for its texts, so the call must refuse instead of
    // handing over half an entry.
    std::vector<char> small(sizeof(NETRESOURCEA) + 5);
    Batch b = fetch(h, small);
    EXPECT_EQ(b.result, ERROR_MORE_DATA);
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    const DWORD needed = sizeof(NETRESOURCEA) + (2 + 20 + 1) + 1 + (3 + 1);
    // 48 + 23 + 1 + 4 gives 76, the exact size to retry with.
    EXPECT_EQ(b.size, needed);

    // The refused entry was not used up, so the retry starts with PC0. Two entries would need 152
    // bytes, so each call returns one.
    std::vector<char> exact(needed);
    b = fetch(h, exact);
    ASSERT_EQ(b.result, 0u);
    EXPECT_EQ(b.names, std::vector<std::string>{"\\\\PC0XXXXXXXXXXXXXXXXX"});
    b = fetch(h, exact);
    EXPECT_EQ(b.names, std::vector<std::string>{"\\\\PC1XXXXXXXXXXXXXXXXX"});
    EXPECT_EQ(fetch(h, exact).result, ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(WNetCloseEnum(h), 0u);
}

TEST_F(WNetTest, CountLimitsTheBatch)
{
    net->workgroup("WG").entries = computers(5);
    HANDLE h = openWorkgroup("WG");
    std::vector<char> buffer(8192);
    // The buffer could take all five; only the count stops this batch at two. The next call goes
    // on from the third entry.
    Batch b = fetch(h, buffer, 2);
    EXPECT_EQ(b.count, 2u);
    EXPECT_EQ(b.names, (std::vector<std::string>{"\\\\PC0XXX", "\\\\PC1XXX"}));
    b = fetch(h, buffer);
    EXPECT_EQ(b.count, 3u);
    EXPECT_EQ(WNetCloseEnum(h), 0u);
}

TEST_F(WNetTest, ProviderBatchBoundariesAreKept)
{
    auto& wg = net->workgroup("WG");
    wg.entries = computers(5);
    // The last size repeats: five entries come as 2, 1, 1, 1. The buffer has room for all of them,
    // so the test also shows that provider batches are not merged.
    wg.batchSizes = {2, 1};
    HANDLE h = openWorkgroup("WG");
    DWORD last = 0;
    auto batches = drain(h, last);
    EXPECT_EQ(last, ERROR_NO_MORE_ITEMS);
    std::vector<std::size_t> sizes;
    for (const auto& b : batches)
        sizes.push_back(b.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 1, 1, 1}));
    EXPECT_EQ(WNetCloseEnum(h), 0u);
}

TEST_F(WNetTest, HandlesKeepTheirOwnPositionsAndCloseOnce)
{
    net->workgroup("WG").entries = computers(3);
    HANDLE a = openWorkgroup("WG");
    HANDLE b = openWorkgroup("WG");
    EXPECT_NE(a, b);
    std::vector<char> buffer(8192);
    EXPECT_EQ(fetch(a, buffer, 2).names, (std::vector<std::string>{"\\\\PC0XXX", "\\\\PC1XXX"}));
    // The second handle begins at PC0 even though the first has already passed it.
    EXPECT_EQ(fetch(b, buffer, 1).names, std::vector<std::string>{"\\\\PC0XXX"});
    EXPECT_EQ(fetch(a, buffer).names, std::vector<std::string>{"\\\\PC2XXX"});
    EXPECT_EQ(net->counters().live(), 2);

    EXPECT_EQ(WNetCloseEnum(a), 0u);
    // Cleared so that the error read below can only come from the second close.
    SetLastError(0);
    EXPECT_EQ(WNetCloseEnum(a), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    DWORD count = kAll, size = 8192;
    EXPECT_EQ(WNetEnumResourceA(a, &count, buffer.data(), &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(fetch(b, buffer).count, 2u); // the other handle is untouched
    EXPECT_EQ(WNetCloseEnum(b), 0u);
    EXPECT_EQ(WNetCloseEnum(nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WNetCloseEnum(reinterpret_cast<HANDLE>(0x1234)), ERROR_INVALID_HANDLE);
    // The refused closes never reached the provider; only the two real ones count.
    EXPECT_EQ(net->counters().closes, 2);
}

// How a run of open, batches and close ends for each scripted failure.
struct FailureCase {
    // Becomes the test's suffix, so it must be unique and contain only characters GoogleTest
    // accepts in a name.
    const char* name;
    DWORD openError;
    // Counted from 1, with 0 for no failure: 1 fails before any batch is delivered, 2 after one.
    std::size_t failAtBatch;
    DWORD batchError;
    DWORD closeError;
    // expected
    DWORD openResult;
    std::size_t batchesBeforeEnd;
    DWORD endResult;
    DWORD closeResult;
};

class WNetFailureTest : public WNetTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WNetFailureTest, EachOutcomeSetsTheLastError)
{
    const FailureCase& c = GetParam();
    auto& wg = net->workgroup("WG");
    wg.entries = computers(4);
    // Four entries in twos make two batches, which is why a full run expects 2 and a failure at
    // the second expects 1.
    wg.batchSizes = {2};
    wg.openError = c.openError;
    wg.failAtBatch = c.failAtBatch;
    wg.batchError = c.batchError;
    wg.closeError = c.closeError;

    NETRESOURCEA r = workgroupRecord("WG");
    // Starts as a non-null value so that the nullptr check below proves a failed open clears it.
    HANDLE h = reinterpret_cast<HANDLE>(0x1);
    SetLastError(0);
    DWORD opened = WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_DISK, RESOURCEUSAGE_CONTAINER, &r, &h);
    EXPECT_EQ(opened, c.openResult);
    if (opened != 0) {
        EXPECT_EQ(GetLastError(), c.openResult);
        EXPECT_EQ(h, nullptr);
        // A failed open leaves nothing to read or close, so the test returns here and the
        // remaining expected columns do not matter.
        EXPECT_EQ(net->counters().opens, 0);
        return;
    }
    DWORD last = 0;
    SetLastError(0);
    auto batches = drain(h, last);
    EXPECT_EQ(batches.size(), c.batchesBeforeEnd);
    EXPECT_EQ(last, c.endResult);
    EXPECT_EQ(GetLastError(), c.endResult);
    // drain has just left its final error behind, which could otherwise pass for the close's own.
    SetLastError(0);
    EXPECT_EQ(WNetCloseEnum(h), c.closeResult);
    if (c.closeResult) {
        EXPECT_EQ(GetLastError(), c.closeResult);
    }
    EXPECT_EQ(WNetCloseEnum(h), ERROR_INVALID_HANDLE); // a failed close released it too
    // The second close is turned away at the handle check, so the provider sees one call even when
    // that call failed.
    EXPECT_EQ(net->counters().closeCalls, 1);
}

// The last row fails twice: one batch arrives, the second ends with ERROR_BAD_NET_RESP, and the
// close still reports its own ERROR_UNEXP_NET_ERR.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, WNetFailureTest,
    ::testing::Values(
        FailureCase{"complete", 0, 0, 0, 0, 0, 2, ERROR_NO_MORE_ITEMS, 0},
        FailureCase{"openBadPath", ERROR_BAD_NETPATH, 0, 0, 0, ERROR_BAD_NETPATH, 0, 0, 0},
        FailureCase{"openDenied", ERROR_ACCESS_DENIED, 0, 0, 0, ERROR_ACCESS_DENIED, 0, 0, 0},
        FailureCase{"firstBatchFails", 0, 1, ERROR_NO_NETWORK, 0, 0, 0, ERROR_NO_NETWORK, 0},
        FailureCase{"secondBatchFails", 0, 2, ERROR_UNEXP_NET_ERR, 0, 0, 1, ERROR_UNEXP_NET_ERR, 0},
        FailureCase{"closeFails", 0, 0, 0, ERROR_NETNAME_DELETED, 0, 2, ERROR_NO_MORE_ITEMS, ERROR_NETNAME_DELETED},
        FailureCase{"batchAndCloseFail", 0, 2, ERROR_BAD_NET_RESP, ERROR_UNEXP_NET_ERR, 0, 1, ERROR_BAD_NET_RESP, ERROR_UNEXP_NET_ERR}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WNetTest, ContainersReachTheRightProviderLevel)
{
    auto other = std::make_shared<ScriptedNetwork>("Other");
    // Replaces the list from SetUp. Its order, net and then other, is the order of the records and
    // batches expected below.
    smb::installNetworkProviders({net, other});
    net->containers().entries = {ScriptedNetwork::workgroupEntry("WG", "Net")};
    other->containers().entries = {ScriptedNetwork::workgroupEntry("WG", "Other"),
                                   ScriptedNetwork::workgroupEntry("HOME", "Other")};
    net->workgroup("WG").entries = {computer("PC01")};
    other->workgroup("WG").entries = {computer("PC02")};
    net->computer("\\\\PC01").entries = {ScriptedNetwork::shareEntry("PC01", "docs", RESOURCETYPE_DISK, "Net")};

    // The top level: one record per provider, in order, handed over in one batch.
    HANDLE h = nullptr;
    // A null record asks for the top level.
    ASSERT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_DISK, RESOURCEUSAGE_CONTAINER, nullptr, &h), 0u);
    std::vector<char> top(8192);
    Batch b = fetch(h, top);
    ASSERT_EQ(b.count, 2u);
    EXPECT_EQ(WNetCloseEnum(h), 0u);
    EXPECT_EQ(text(recordAt(top, 0).lpProvider), "Net");
    EXPECT_EQ(recordAt(top, 0).lpRemoteName, nullptr);
    EXPECT_EQ(recordAt(top, 0).dwUsage, RESOURCEUSAGE_CONTAINER);
    EXPECT_EQ(text(recordAt(top, 1).lpProvider), "Other");

    // A copy of the second provider's record lists that provider's workgroups only.
    NETRESOURCEA copy = recordAt(top, 1);
    // The copy's provider text still lies in top, which therefore has to stay alive for this call.
    ASSERT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_DISK, RESOURCEUSAGE_CONTAINER, &copy, &h), 0u);
    DWORD last = 0;
    EXPECT_EQ(drain(h, last), (std::vector<std::vector<std::string>>{{"WG", "HOME"}}));
    EXPECT_EQ(WNetCloseEnum(h), 0u);

    // A workgroup named without a provider: every provider that knows it.
    h = openWorkgroup("WG");
    // One batch per provider, in installation order, although both names would fit in a single
    // buffer.
    EXPECT_EQ(drain(h, last), (std::vector<std::vector<std::string>>{{"\\\\PC01"}, {"\\\\PC02"}}));
    EXPECT_EQ(WNetCloseEnum(h), 0u);
    EXPECT_EQ(other->queries().back().level, smb::NetLevel::WorkgroupComputers);
    EXPECT_EQ(other->queries().back().name, "WG");
    EXPECT_EQ(other->queries().back().type, RESOURCETYPE_DISK);

    // A computer: its shares, from the provider that knows it; the other's failure
    // to open is passed over.
    NETRESOURCEA pc;
    pc.lpRemoteName = const_cast<char*>("\\\\PC01");
    ASSERT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, RESOURCEUSAGE_CONNECTABLE, &pc, &h), 0u);
    EXPECT_EQ(drain(h, last), (std::vector<std::vector<std::string>>{{"\\\\PC01\\docs"}}));
    EXPECT_EQ(WNetCloseEnum(h), 0u);
    EXPECT_EQ(net->queries().back().level, smb::NetLevel::ComputerShares);
    // The provider is asked for the bare name; the leading backslashes have been taken off by
    // then.
    EXPECT_EQ(net->queries().back().name, "PC01");
    EXPECT_EQ(net->queries().back().usage, RESOURCEUSAGE_CONNECTABLE);
    EXPECT_EQ(other->counters().live(), 0);
}

TEST_F(WNetTest, ContainersThatCannotBeOpened)
{
    // The last row's WG is not scripted either, yet it expects ERROR_INVALID_PARAMETER and not
    // ERROR_BAD_NETPATH, so the scope is checked before the name.
    struct Case {
        const char* remote;
        const char* provider;
        DWORD scope;
        DWORD expected;
    } cases[] = {
        {"NOSUCH", nullptr, RESOURCE_GLOBALNET, ERROR_BAD_NETPATH},     // no provider knows it
        {"\\\\", nullptr, RESOURCE_GLOBALNET, ERROR_BAD_NETPATH},       // no computer name
        {"\\\\PC01\\docs", nullptr, RESOURCE_GLOBALNET, ERROR_NOT_CONTAINER},
        {nullptr, "Unknown", RESOURCE_GLOBALNET, ERROR_BAD_PROVIDER},
        {nullptr, nullptr, RESOURCE_GLOBALNET, ERROR_BAD_NETPATH},      // neither name
        {"WG", nullptr, 99, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        NETRESOURCEA r;
        r.lpRemoteName = const_cast<char*>(c.remote);
        r.lpProvider = const_cast<char*>(c.provider);
        HANDLE h = nullptr;
        SetLastError(0);
        EXPECT_EQ(WNetOpenEnumA(c.scope, RESOURCETYPE_ANY, 0, &r, &h), c.expected) << text(c.remote);
        EXPECT_EQ(GetLastError(), c.expected);
        EXPECT_EQ(h, nullptr);
    }
    // A null record alone would open the top level, so this error is due to the missing place for
    // the handle.
    EXPECT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, nullptr, nullptr), ERROR_INVALID_ADDRESS);
}

TEST_F(WNetTest, ConnectedScopeIsEmpty)
{
    HANDLE h = nullptr;
    // The open succeeds and the first read ends the list; the handle needs closing all the same.
    ASSERT_EQ(WNetOpenEnumA(RESOURCE_CONNECTED, RESOURCETYPE_ANY, 0, nullptr, &h), 0u);
    std::vector<char> buffer(8192);
    EXPECT_EQ(fetch(h, buffer).result, ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(WNetCloseEnum(h), 0u);
}

TEST_F(WNetTest, Gb18030TextsGoBothWays)
{
    const AnsiString workgroup = vcl::utf8ToAnsi("工作组");
    const AnsiString share = vcl::utf8ToAnsi("资料");
    net->workgroup(workgroup).entries = {computer("PC01")};
    net->computer("\\\\PC01").entries = {ScriptedNetwork::shareEntry("PC01", share, RESOURCETYPE_DISK, "Net")};
    // Pins the conversion to two bytes a character, so that the lookup below really runs on ANSI
    // bytes and not on UTF-8.
    ASSERT_EQ(workgroup, std::string("\xB9\xA4\xD7\xF7\xD7\xE9"));

    HANDLE h = openWorkgroup(workgroup.c_str());
    DWORD last = 0;
    EXPECT_EQ(drain(h, last).size(), 1u);
    EXPECT_EQ(WNetCloseEnum(h), 0u);

    NETRESOURCEA pc;
    pc.lpRemoteName = const_cast<char*>("\\\\PC01");
    ASSERT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, RESOURCEUSAGE_CONNECTABLE, &pc, &h), 0u);
    auto batches = drain(h, last);
    EXPECT_EQ(WNetCloseEnum(h), 0u);
    ASSERT_EQ(batches.size(), 1u);
    // The share name comes back in the same encoding, joined to the computer name by a single
    // backslash.
    EXPECT_EQ(batches[0][0], "\\\\PC01\\" + std::string("\xD7\xCA\xC1\xCF"));
}

} // namespace
