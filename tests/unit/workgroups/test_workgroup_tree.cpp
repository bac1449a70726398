// The workgroup tree: btConn lists the containers of every provider into TreeView1.

#include "app/uCodeMain.h"
#include "tests/support/ScriptedNetwork.h"
#include "tests/support/PlatformTest.h"

#include <gtest/gtest.h>

using smb::ScriptedNetwork;

namespace {

// Lists scripted workgroups into the form's TreeView1 and checks which nodes appear, in what order
// and under which parent. The fixture installs two providers and then creates the form, which
// already runs one listing; tests change the scripts through first and second and press the button
// to list again. A press empties the tree before it reads, so the expected texts leave out nodes
// from earlier runs. The failure tests also check the cursor and the recorded message boxes, and
// some of them the heap balance and open handles.
std::shared_ptr<ScriptedNetwork> providerWith(const char* name, std::vector<const char*> workgroups)
{
    auto network = std::make_shared<ScriptedNetwork>(name);
    for (const char* wg : workgroups)
        network->containers().entries.push_back(ScriptedNetwork::workgroupEntry(wg, name));
    return network;
}

// A provider whose listing of its workgroups raises, as a tree or memory failure does.
class ThrowingProvider final : public smb::NetworkProvider {
public:
    AnsiString name() const override { return "Throwing"; }
    smb::NetOpenResult open(const smb::NetQuery& query) override
    {
        // The provider first presents itself as a single network container. Opening that container
        // succeeds too, so the exception comes from reading its first batch, with an enumeration
        // already open.
        if (query.level == smb::NetLevel::TopLevel) {
            smb::NetEntry self;
            self.usage = RESOURCEUSAGE_CONTAINER;
            self.displayType = RESOURCEDISPLAYTYPE_NETWORK;
            self.provider = name();
            return {0, std::make_unique<smb::ListEnumeration>(std::vector<smb::NetEntry>{self})};
        }
        struct Failing final : smb::NetEnumeration {
            smb::NetBatch next() override { throw EOutOfResources("Out of system resources"); }
            DWORD close() override { return 0; }
        };
        return {0, std::make_unique<Failing>()};
    }
};

// Reads the nodes by their index in Items, which follows the order of adding, not the hierarchy:
// children added under node 1 of a four-node tree get indexes 4 to 7.
std::vector<AnsiString> nodeTexts(TTreeView* tree)
{
    std::vector<AnsiString> texts;
    for (int i = 0; i < tree->Items->Count(); ++i)
        texts.push_back(tree->Items->Item(i)->Text());
    return texts;
}

class WorkgroupTree : public ::testing::Test {
protected:
    // The providers must be installed before CreateForm, because creating the form lists them.
    // Draining the recorded boxes keeps those of earlier tests out of this one's checks.
    void SetUp() override
    {
        first = providerWith("First Network", {"WORKGROUP", "OFFICE"});
        second = providerWith("Second Network", {"WORKGROUP", "LAB"});
        smb::installNetworkProviders({first, second});
        takeRecordedBoxes();
        Application->CreateForm(Form1);
    }
    void TearDown() override
    {
        delete Form1;
        Form1 = nullptr;
        smb::installNetworkProviders({});
    }
    // CallHandler turns an exception from the handler into a recorded box, so it does not reach
    // the test body.
    void press()
    {
        CallHandler([] { Form1->btConnClick(Form1->btConn); });
    }

    std::shared_ptr<ScriptedNetwork> first;
    std::shared_ptr<ScriptedNetwork> second;
};

TEST_F(WorkgroupTree, TheWindowOpensWithEveryProvidersWorkgroupsInDeliveryOrder)
{
    // Listed by the creation handler, into this window's tree.
    EXPECT_EQ(nodeTexts(Form1->TreeView1), (std::vector<AnsiString>{"WORKGROUP", "OFFICE", "WORKGROUP", "LAB"}));
    for (int i = 0; i < Form1->TreeView1->Items->Count(); ++i) {
        TTreeNode* node = Form1->TreeView1->Items->Item(i);
        EXPECT_EQ(node->ImageIndex(), 1);
        EXPECT_EQ(node->SelectedIndex(), 0);
        EXPECT_EQ(node->Parent(), nullptr);
    }
    EXPECT_EQ(Form1->TreeView1->Selected(), nullptr);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_TRUE(takeRecordedBoxes().empty());
}

TEST_F(WorkgroupTree, PressingAgainListsAfreshAndLeavesTheOtherTreesAlone)
{
    // A workgroup is selected when the button is pressed: emptying the tree ends
    // the selection, and the change it raises lists nothing.
    Form1->TreeView1->SetSelected(Form1->TreeView1->Items->Item(1));
    Form1->TreeView2->Items->AddChild(nullptr, "PC01");
    Form1->TreeView3->Items->AddChild(nullptr, "PC01\\docs");
    first->containers().entries.push_back(ScriptedNetwork::workgroupEntry("NEW", "First Network"));
    // The second press would show leftovers: three plus two nodes are expected, not ten.
    press();
    press();
    EXPECT_EQ(nodeTexts(Form1->TreeView1),
              (std::vector<AnsiString>{"WORKGROUP", "OFFICE", "NEW", "WORKGROUP", "LAB"}));
    EXPECT_EQ(nodeTexts(Form1->TreeView2), (std::vector<AnsiString>{"PC01"}));
    EXPECT_EQ(nodeTexts(Form1->TreeView3), (std::vector<AnsiString>{"PC01\\docs"}));
}

TEST_F(WorkgroupTree, TheListingGoesUnderTheNodeSelectedWhenItStarts)
{
    // The button empties the tree first, so only a direct call finds a selection.
    TTreeNode* office = Form1->TreeView1->Items->Item(1);
    Form1->TreeView1->SetSelected(office);
    EnumNetworkWorkgroups(Form1->TreeView1);
    // Four nodes from the window's creation plus four from this call, which does not empty the
    // tree.
    ASSERT_EQ(Form1->TreeView1->Items->Count(), 8);
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(Form1->TreeView1->Items->Item(i)->Parent(), office);
    EXPECT_EQ(Form1->TreeView1->Items->Item(7)->Text(), "LAB");
}

TEST_F(WorkgroupTree, RemoteNamesAreTakenWholeAndNullNamesGiveEmptyTexts)
{
    first->containers().entries = {ScriptedNetwork::workgroupEntry("\\\\ODD", "First Network")};
    // The copy loses its name on the next line while entry 0 keeps its own. The nameless entry
    // must still give a node, so three texts come from this provider and two from the second.
    first->containers().entries.push_back(first->containers().entries[0]);
    first->containers().entries[1].remoteName.reset();
    first->containers().entries.push_back(ScriptedNetwork::workgroupEntry(vcl::ansiFromUtf8("工作组"), "First Network"));
    press();
    EXPECT_EQ(nodeTexts(Form1->TreeView1),
              (std::vector<AnsiString>{"\\\\ODD", "", vcl::ansiFromUtf8("工作组"), "WORKGROUP", "LAB"}));
}

// One way for the first provider to fail, where 0 leaves a step working. The listed texts are
// those of the whole tree after the press, with the second provider's included if reading goes on.
struct ProviderFailure {
    const char* name;
    DWORD openError;
    std::size_t failAtBatch;
    DWORD closeError;
    std::vector<AnsiString> listed;
};

std::ostream& operator<<(std::ostream& os, const ProviderFailure& f) { return os << f.name; }

// The inherited setup creates the form while both providers still work, so four nodes are already
// there when the failure is scripted and only the press meets it.
class ProviderFailures : public WorkgroupTree, public ::testing::WithParamInterface<ProviderFailure> {};

TEST_P(ProviderFailures, StopOrSkipAsTheOutcomeSays)
{
    ScriptedNetwork::Container& c = first->containers();
    // One entry per batch puts a failure at batch 2 between the two workgroups: WORKGROUP is
    // delivered and OFFICE is not.
    c.batchSizes = {1};
    c.openError = GetParam().openError;
    c.failAtBatch = GetParam().failAtBatch;
    c.closeError = GetParam().closeError;
    const HeapCounters before = heapCounters();
    press();
    EXPECT_EQ(nodeTexts(Form1->TreeView1), GetParam().listed);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_TRUE(takeRecordedBoxes().empty());
    const HeapCounters after = heapCounters();
    EXPECT_EQ(after.taken - before.taken, after.released - before.released);
    EXPECT_EQ(first->counters().live() + second->counters().live(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProviderFailures,
    ::testing::Values(
        // A provider that cannot be opened ends the reading: later providers are missing.
        ProviderFailure{"OpenFails", ERROR_BAD_NETPATH, 0, 0, {}},
        // A failed close also stops, after this provider's nodes.
        ProviderFailure{"CloseFails", 0, 0, ERROR_UNEXP_NET_ERR, {"WORKGROUP", "OFFICE"}},
        // A failed batch ends only this provider's entries.
        ProviderFailure{"BatchFails", 0, 2, 0, {"WORKGROUP", "WORKGROUP", "LAB"}}),
    [](const ::testing::TestParamInfo<ProviderFailure>& info) { return std::string(info.param.name); });

TEST_F(WorkgroupTree, ATopLevelThatCannotBeReadLeavesTheTreeEmpty)
{
    // The second step assigns {} to replace each top-level script as a whole, which also drops the
    // errors set by the first step.
    for (auto setup : std::vector<std::function<void()>>{
             [&] { first->topLevel().openError = ERROR_NO_NETWORK; second->topLevel().openError = ERROR_NO_NETWORK; },
             [&] {
                 first->topLevel() = {};
                 second->topLevel() = {};
             }}) {
        setup();
        press();
        EXPECT_TRUE(nodeTexts(Form1->TreeView1).empty());
        EXPECT_EQ(Screen->Cursor(), crDefault);
    }
    EXPECT_TRUE(takeRecordedBoxes().empty());
}

TEST_F(WorkgroupTree, MoreWorkgroupsThanOneBatchHoldsAreAllListedInOrder)
{
    std::vector<AnsiString> expected;
    first->containers().entries.clear();
    // No batch sizes are scripted here. The names alone take 8,890 characters: 300 prefixes of 27
    // plus 790 digits.
    for (int i = 0; i < 300; ++i) {
        const AnsiString name = "WORKGROUP-WITH-A-LONG-NAME-" + std::to_string(i);
        first->containers().entries.push_back(ScriptedNetwork::workgroupEntry(name, "First Network"));
        expected.push_back(name);
    }
    expected.push_back("WORKGROUP");
    expected.push_back("LAB");
    press();
    EXPECT_EQ(nodeTexts(Form1->TreeView1), expected);
}

TEST_F(WorkgroupTree, AnExceptionRestoresTheCursorReleasesEverythingAndIsShown)
{
    // Replaces the fixture's list and puts the throwing provider in the middle: the first one's
    // two nodes stay, and the second one is not reached.
    smb::installNetworkProviders({first, std::make_shared<ThrowingProvider>(), second});
    const HeapCounters before = heapCounters();
    press();
    EXPECT_EQ(Screen->Cursor(), crDefault);
    const HeapCounters after = heapCounters();
    EXPECT_EQ(after.taken - before.taken, after.released - before.released);
    EXPECT_EQ(nodeTexts(Form1->TreeView1), (std::vector<AnsiString>{"WORKGROUP", "OFFICE"}));
    const auto boxes = takeRecordedBoxes();
    // Fatal, because the next line reads boxes[0]. The shown text ends with a full stop that the
    // thrown message lacks.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Out of system resources.");
}

} // namespace
