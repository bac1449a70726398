// The network enumeration loop over a scripted provider: every way a run can end,
// and every buffer and handle released exactly once.

#include "app/uCodeMain.h"
#include "tests/support/Guards.h"
#include "tests/support/ScriptedNetwork.h"

#include <gtest/gtest.h>

using smb::ScriptedNetwork;

namespace {

// Runs the two enumeration functions over one scripted workgroup and compares what they report
// with what the script made happen. Each table row holds a script and the ending expected from it;
// the parameterized test installs a provider built from the row, runs the full loop or the
// one-batch form, then checks the records handled, the close calls and the heap balance. A
// separate test makes the work itself throw. An error or batch number of 0 in a script means that
// nothing fails there.
struct LoopCase {
    const char* name;
    int entries;
    std::vector<std::size_t> batchSizes;
    DWORD openError;
    std::size_t failAtBatch;
    DWORD closeError;
    bool oneBatch;
    // expected
    EnumBatches batches;    // for the one-batch form: NotOpened, Complete (result 0) or Failed (any other)
    bool closed;
    int handled;
    int closeCalls;
};

// GoogleTest prints parameters through this operator, so a failing row shows its name instead of
// raw bytes.
std::ostream& operator<<(std::ostream& os, const LoopCase& c) { return os << c.name; }

class EnumerationLoop : public ::testing::TestWithParam<LoopCase> {};

TEST_P(EnumerationLoop, EndsAsScriptedAndReleasesEverything)
{
    const LoopCase& c = GetParam();
    auto network = std::make_shared<ScriptedNetwork>();
    ScriptedNetwork::Container& wg = network->workgroup("WG");
    for (int i = 0; i < c.entries; ++i)
        wg.entries.push_back(ScriptedNetwork::computerEntry("PC" + std::to_string(i), "", network->name()));
    wg.batchSizes = c.batchSizes;
    wg.openError = c.openError;
    wg.failAtBatch = c.failAtBatch;
    wg.closeError = c.closeError;
    ScopedNetworkProviders providers({network});

    char name[] = "WG";
    NETRESOURCEA container;
    container.dwScope = RESOURCE_CONNECTED;
    container.dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
    container.dwUsage = RESOURCEUSAGE_CONTAINER;
    container.lpRemoteName = name;

    const HeapCounters before = heapCounters();
    std::vector<std::string> seen;
    auto work = [&seen](NETRESOURCEA& e) { seen.push_back(e.lpRemoteName); };
    if (c.oneBatch) {
        const OneBatchOutcome out = EnumNetworkContainerOneBatch(RESOURCE_GLOBALNET, RESOURCETYPE_DISK,
                                                                 RESOURCEUSAGE_CONTAINER, &container, work);
        const EnumBatches batches = !out.opened               ? EnumBatches::NotOpened
                                    : out.batchResult == 0 ? EnumBatches::Complete
                                                           : EnumBatches::Failed;
        EXPECT_EQ(batches, c.batches);
        EXPECT_EQ(out.closed, c.closed);
        EXPECT_EQ(out.buffer != nullptr, batches == EnumBatches::Complete);
        // The handed-over records stay readable after the close.
        if (out.buffer)
            EXPECT_STREQ(static_cast<NETRESOURCEA*>(out.buffer)[0].lpRemoteName, "\\\\PC0");
        FreeMem(out.buffer);
    } else {
        const EnumOutcome out =
            EnumNetworkContainer(RESOURCE_GLOBALNET, RESOURCETYPE_DISK, RESOURCEUSAGE_CONTAINER, &container, work);
        EXPECT_EQ(out.batches, c.batches);
        EXPECT_EQ(out.closed, c.closed);
    }
    ASSERT_EQ(int(seen.size()), c.handled);
    for (int i = 0; i < c.handled; ++i)
        EXPECT_EQ(seen[size_t(i)], "\\\\PC" + std::to_string(i));
    const HeapCounters after = heapCounters();
    EXPECT_EQ(after.taken - before.taken, after.released - before.released);
    EXPECT_EQ(network->counters().closeCalls, c.closeCalls);
    EXPECT_EQ(network->counters().live(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, EnumerationLoop,
    ::testing::Values(
        LoopCase{"OpenFails", 3, {}, ERROR_BAD_NETPATH, 0, 0, false, EnumBatches::NotOpened, false, 0, 0},
        LoopCase{"EmptyContainer", 0, {}, 0, 0, 0, false, EnumBatches::Complete, true, 0, 1},
        LoopCase{"SeveralBatches", 5, {2, 2, 1}, 0, 0, 0, false, EnumBatches::Complete, true, 5, 1},
        LoopCase{"BatchFailsAfterGoodOnes", 6, {2}, 0, 3, 0, false, EnumBatches::Failed, true, 4, 1},
        LoopCase{"CloseFails", 2, {}, 0, 0, ERROR_UNEXP_NET_ERR, false, EnumBatches::Complete, false, 2, 1},
        LoopCase{"OneBatchLeavesTheRestUnread", 5, {2}, 0, 0, 0, true, EnumBatches::Complete, true, 2, 1},
        LoopCase{"OneBatchEmpty", 0, {}, 0, 0, 0, true, EnumBatches::Failed, true, 0, 1},
        LoopCase{"OneBatchOpenFails", 1, {}, ERROR_NO_NETWORK, 0, 0, true, EnumBatches::NotOpened, false, 0, 0}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

TEST(EnumerationLoop, WorkThatThrowsStillClosesTheHandleAndReleasesTheBuffer)
{
    auto network = std::make_shared<ScriptedNetwork>();
    for (int i = 0; i < 3; ++i)
        network->workgroup("WG").entries.push_back(ScriptedNetwork::computerEntry("PC", "", network->name()));
    ScopedNetworkProviders providers({network});
    char name[] = "WG";
    NETRESOURCEA container;
    container.lpRemoteName = name;
    const HeapCounters before = heapCounters();
    for (bool oneBatch : {false, true}) {
        auto work = [](NETRESOURCEA&) { throw EOutOfResources("no room"); };
        if (oneBatch)
            EXPECT_THROW(EnumNetworkContainerOneBatch(2, 1, 2, &container, work), EOutOfResources);
        else
            EXPECT_THROW(EnumNetworkContainer(2, 1, 2, &container, work), EOutOfResources);
    }
    const HeapCounters after = heapCounters();
    EXPECT_EQ(after.taken - before.taken, after.released - before.released);
    EXPECT_EQ(network->counters().closeCalls, 2);
    EXPECT_EQ(network->counters().live(), 0);
}

} // namespace
