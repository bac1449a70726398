// The program's start and end as the main block runs them: the platform comes up
// before the block, and a main window that cannot be made ends the process with
// the fatal error box and exit code 1.

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/FormLoader.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/Ole.h"
#include "tests/support/Guards.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/resource.h>

namespace {

class TBrokenForm;
TBrokenForm* BrokenForm = nullptr;
bool g_destroyed = false;

class TBrokenForm final : public TForm {
public:
    explicit TBrokenForm(TComponent* owner) : TForm(owner) {}
    ~TBrokenForm() override { g_destroyed = true; }
    const char* ClassName() const override { return "TBrokenForm"; }
    void DeclareMembers(FormMembers&) override {}
};

TEST(Startup, AMainWindowThatCannotBeMadeEndsWithTheFatalBoxAndCode1)
{
    std::vector<std::pair<AnsiString, AnsiString>> boxes;
    ScopedMessageBoxes presenter([&](const AnsiString& text, const AnsiString& caption, UINT) {
        boxes.emplace_back(text, caption);
        return IDOK;
    });
    bool ranOn = false;
    const int code = vcl::runMainBlock("lanxfer", [&] {
        EXPECT_TRUE(win32::oleInitializedOnThisThread());
        // No core file, whatever ends the process.
        EXPECT_EQ(::prctl(PR_GET_DUMPABLE), 0);
        rlimit core{};
        ::getrlimit(RLIMIT_CORE, &core);
        EXPECT_EQ(core.rlim_cur, 0u);
        EXPECT_EQ(core.rlim_max, 0u);
        Application->Initialize();
        EXPECT_TRUE(Application->ComInitialized());
        Application->Title = "title";
        Application->CreateForm(BrokenForm);
        ranOn = true;
        Application->Run();
    });
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(ranOn);
    EXPECT_EQ(BrokenForm, nullptr);
    EXPECT_TRUE(g_destroyed);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].second, "Application Error");
    EXPECT_NE(boxes[0].first.find("Exception EReadError in module lanxfer at "), std::string::npos) << boxes[0].first;
    EXPECT_NE(boxes[0].first.find("line 3: class TNoSuchPanel not found"), std::string::npos) << boxes[0].first;
}

} // namespace
