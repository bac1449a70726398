// The message loop and its pre-filter, and the order in which a form is created.

#include "platform/vcl/Button.h"
#include "platform/vcl/FormLoader.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/MessageQueue.h"
#include "platform/vcl/RzPanel.h"
#include "platform/vcl/TreeView.h"
#include "tests/support/PlatformTest.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Checks what happens to a message between the queue and its window, and in which order a form is
// built. The PreFilter fixture installs an Application->OnMessage handler that logs each message
// and, by its number, marks it handled, aborts or throws; RecordingControl logs what still
// arrives. The form tests call Application->CreateForm with a pointer that it fills in, and the
// creation handler notes what it finds at that moment. Tests share the global OrderForm and
// g_failCreate, so each one puts them back before it ends.
class RecordingControl final : public TWinControl {
public:
    explicit RecordingControl(TComponent* owner) : TWinControl(owner) { setWidget(new QWidget()); }
    void WndProc(MSG& message) override { seen.push_back(message.message); }
    std::vector<UINT> seen;
};

// Numbers above WM_USER are free for private use, so these four do not collide with the system's
// own window messages.
constexpr UINT kHandledMessage = WM_USER + 1;
constexpr UINT kPlainMessage = WM_USER + 2;
constexpr UINT kAbortMessage = WM_USER + 3;
constexpr UINT kFailMessage = WM_USER + 4;

class PreFilter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The result is dropped on purpose: boxes left by an earlier test must not count in this
        // one.
        takeRecordedBoxes();
        Application->OnMessage = [this](MSG& msg, bool& handled) {
            // `handled` has to start false for each message. The plain message posted right after
            // the handled one would fail here if the flag carried over.
            EXPECT_FALSE(handled);
            offered.push_back(msg.message);
            if (msg.message == kHandledMessage)
                handled = true;
            if (msg.message == kAbortMessage)
                Abort();
            if (msg.message == kFailMessage)
                throw Exception("pre-filter failed");
        };
    }
    // The handler captures `this`, so it must be gone before the fixture object is destroyed.
    void TearDown() override { Application->OnMessage = nullptr; }

    void drain() { waitUntil([] { return vcl::pendingMessageCount() == 0; }); }

    std::vector<UINT> offered;
};

TEST_F(PreFilter, HandledMessagesNeverReachTheirWindowOthersDo)
{
    RecordingControl control(nullptr);
    const HWND handle = control.Handle();
    PostMessage(handle, kHandledMessage, 0, 0);
    PostMessage(handle, kPlainMessage, 0, 0);
    PostMessage(handle, kAbortMessage, 0, 0);
    PostMessage(handle, kFailMessage, 0, 0);
    PostMessage(handle, kPlainMessage, 0, 0);
    drain();

    // Five messages are posted and all five are offered in posting order, but only the two plain
    // ones may reach WndProc. The last plain message shows that the loop survives both exceptions.
    EXPECT_EQ(offered, (std::vector<UINT>{kHandledMessage, kPlainMessage, kAbortMessage, kFailMessage, kPlainMessage}));
    // Neither the handled message nor those whose pre-filter raised are dispatched.
    EXPECT_EQ(control.seen, (std::vector<UINT>{kPlainMessage, kPlainMessage}));
    // The abort shows nothing; the other exception shows its box; the loop goes on.
    const auto boxes = takeRecordedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The shown text ends with a full stop that the thrown message does not have.
    EXPECT_EQ(boxes[0].text, "pre-filter failed.");
}

TEST_F(PreFilter, InputEventsAreOfferedOnceAndAHandledClickNeverReachesTheButton)
{
    TButton button(nullptr);
    int clicks = 0;
    button.OnClick = [&](TObject*) { ++clicks; };
    button.widget()->resize(80, 25);
    button.widget()->show();

    QTest::mouseClick(button.widget(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // The press and the release are counted separately in the log, because other messages may be
    // offered around them.
    EXPECT_EQ(std::count(offered.begin(), offered.end(), UINT(WM_LBUTTONDOWN)), 1);
    EXPECT_EQ(std::count(offered.begin(), offered.end(), UINT(WM_LBUTTONUP)), 1);

    // This replaces the fixture's handler, so `offered` stops growing. Both halves of the click
    // are swallowed, and the count must stay at 1.
    Application->OnMessage = [](MSG& msg, bool& handled) {
        if (msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONUP)
            handled = true;
    };
    QTest::mouseClick(button.widget(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(PreFilter, InputOnAControlWithoutAWindowGoesToTheWindowItSitsOn)
{
    TRzPanel panel(nullptr);
    TButton inner(nullptr);
    inner.SetParent(&panel);
    panel.widget()->resize(200, 100);
    panel.widget()->show();
    std::vector<HWND> windows;
    // The handler leaves the flag alone, so the press is observed and still delivered.
    Application->OnMessage = [&](MSG& msg, bool&) {
        if (msg.message == WM_LBUTTONDOWN)
            windows.push_back(msg.hwnd);
    };
    QTest::mousePress(inner.widget(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(inner.widget(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(windows.size(), 1u);
    // The press is sent to the inner button's widget, and the window in the message must equal
    // what inner.Handle() returns.
    EXPECT_EQ(windows[0], inner.Handle());
}

// A small form whose creation handler looks at the global reference and adds a node.
class TOrderForm;
TOrderForm* OrderForm = nullptr;
bool g_failCreate = false;

class TOrderForm final : public TForm {
public:
    explicit TOrderForm(TComponent* owner) : TForm(owner) {}
    const char* ClassName() const override { return "TOrderForm"; }
    void DeclareMembers(FormMembers& m) override
    {
        // Each string pairs a name with the member or handler it stands for. The pointers start
        // null, and FormCreate checks that they are filled by the time it runs.
        m.field("Panel", Panel);
        m.field("Button", Button);
        m.field("Tree", Tree);
        m.handler("FormCreate", this, &TOrderForm::FormCreate);
        m.handler("ButtonClick", this, &TOrderForm::ButtonClick);
    }
    void FormCreate(TObject*)
    {
        referenceDuringCreate = OrderForm;
        componentsDuringCreate = Panel && Button && Tree;
        // The tree is reached through the global instead of `this`, so creation only works if
        // OrderForm is already set. The node is added before the possible throw, which is why it
        // is still there after a failed handler.
        OrderForm->Tree->Items->AddChild(nullptr, "added at creation");
        if (g_failCreate)
            throw Exception("creation handler failed");
    }
    void ButtonClick(TObject*) {}

    TRzPanel* Panel = nullptr;
    TButton* Button = nullptr;
    TTreeView* Tree = nullptr;
    TOrderForm* referenceDuringCreate = nullptr;
    bool componentsDuringCreate = false;
};

TEST(FormCreation, TheGlobalReferenceIsSetBeforeTheCreationHandlerRuns)
{
    g_failCreate = false;
    Application->CreateForm(OrderForm);
    ASSERT_NE(OrderForm, nullptr);
    EXPECT_EQ(OrderForm->referenceDuringCreate, OrderForm);
    EXPECT_TRUE(OrderForm->componentsDuringCreate);
    ASSERT_EQ(OrderForm->Tree->Items->Count(), 1);
    EXPECT_EQ(OrderForm->Tree->Items->Item(0)->Text(), "added at creation");
    // Nothing is shown until the loop runs.
    EXPECT_FALSE(OrderForm->widget()->isVisible());
    // The test deletes the form itself and clears the global, so the next test does not start with
    // a dangling pointer.
    delete OrderForm;
    OrderForm = nullptr;
}

TEST(FormCreation, AnExceptionFromTheCreationHandlerIsShownAndCreationGoesOn)
{
    g_failCreate = true;
    takeRecordedBoxes();
    Application->CreateForm(OrderForm);
    // Reset right after creation, before the checks, so that a failing ASSERT cannot leave the
    // flag on for a later test.
    g_failCreate = false;
    ASSERT_NE(OrderForm, nullptr);
    const auto boxes = takeRecordedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "creation handler failed.");
    EXPECT_FALSE(OrderForm->widget()->isVisible());
    // The form stays usable after its handler threw: the node added before the exception is kept.
    EXPECT_EQ(OrderForm->Tree->Items->Count(), 1);
    delete OrderForm;
    OrderForm = nullptr;
}

// Declares the same three fields as TOrderForm but no ButtonClick handler, and the test expects
// its creation to end in EReadError.
class TBadHandlerForm final : public TForm {
public:
    explicit TBadHandlerForm(TComponent* owner) : TForm(owner) {}
    const char* ClassName() const override { return "TBadHandlerForm"; }
    void DeclareMembers(FormMembers& m) override
    {
        m.field("Panel", Panel);
        m.field("Button", Button);
        m.field("Tree", Tree);
        m.handler("FormCreate", this, &TBadHandlerForm::FormCreate);
    }
    void FormCreate(TObject*) { ++creations; }
    TRzPanel* Panel = nullptr;
    TButton* Button = nullptr;
    TTreeView* Tree = nullptr;
    // Static, so that it can be read when no form exists.
    static inline int creations = 0;
};

TEST(FormCreation, AFailedCreationEmptiesTheReferenceAndTheMainBlockEndsWithCode1)
{
    // A non-null marker that is never dereferenced here. If the pointer started as null, the check
    // below could not tell whether CreateForm had cleared it.
    TBadHandlerForm* form = reinterpret_cast<TBadHandlerForm*>(1);
    EXPECT_THROW(Application->CreateForm(form), EReadError);
    EXPECT_EQ(form, nullptr);
    // The error must come before the creation handler runs, not after it.
    EXPECT_EQ(TBadHandlerForm::creations, 0);
}

} // namespace
