// The default exception display: which exceptions show a box, and the text,
// caption and icon of that box.

#include "platform/vcl/Forms.h"
#include "tests/support/PlatformTest.h"

#include <gtest/gtest.h>

namespace {

// Passes exceptions to the application's default handler, directly or through CallHandler(), and
// inspects the message boxes recorded instead of shown. Each display test calls
// takeRecordedBoxes() first to empty the shared list, then again to fetch its own result. The last
// test checks only the message texts that RaiseLastOSError() builds.
struct FullStopCase {
    const char* message; // UTF-8
    const char* shown;   // UTF-8
};

class FullStopRule : public ::testing::TestWithParam<FullStopCase> {};

// The last byte decides. In ASCII the full stop is 46: the "5" of "Code 5" is 53 and the colon 58,
// so both get one, while the comma is 44 and the space 32, so those texts stay as they are. An
// empty message stays empty.
TEST_P(FullStopRule, AppendsAFullStopOnlyAfterBytesThatSortAfterIt)
{
    Application->Title = vcl::ansiFromUtf8("岫禾局域网文件传送");
    takeRecordedBoxes();
    Exception e(vcl::ansiFromUtf8(GetParam().message));
    Application->HandleException(&e);
    const auto boxes = takeRecordedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, vcl::ansiFromUtf8(GetParam().shown));
    EXPECT_EQ(boxes[0].caption, vcl::ansiFromUtf8("岫禾局域网文件传送"));
    EXPECT_EQ(boxes[0].flags, MB_OK | MB_ICONERROR);
}

INSTANTIATE_TEST_SUITE_P(Messages, FullStopRule,
                         ::testing::Values(FullStopCase{"Disk full", "Disk full."},
                                           FullStopCase{"Code 5", "Code 5."},
                                           FullStopCase{"Reason:", "Reason:."},
                                           FullStopCase{"无法连接", "无法连接."},
                                           FullStopCase{"Done.", "Done."},
                                           FullStopCase{"Stop!", "Stop!"},
                                           FullStopCase{"(see log)", "(see log)"},
                                           FullStopCase{"a, b,", "a, b,"},
                                           FullStopCase{"trailing ", "trailing "},
                                           FullStopCase{"Error setting path: \"\\\\PC\\x\"",
                                                        "Error setting path: \"\\\\PC\\x\""},
                                           FullStopCase{"", ""}));

TEST(ExceptionDisplay, AbortAndItsSubclassesShowNothing)
{
    // A subclass with a message of its own, to show that the type silences the box and not an
    // empty text.
    struct EQuiet : EAbort {
        using EAbort::EAbort;
    };
    takeRecordedBoxes();
    EAbort abort;
    EQuiet quiet("quiet");
    Application->HandleException(&abort);
    Application->HandleException(&quiet);
    EXPECT_TRUE(takeRecordedBoxes().empty());
}

TEST(ExceptionDisplay, HandlerExceptionsReachTheDisplayAndGoNoFurther)
{
    takeRecordedBoxes();
    bool ran = false;
    EXPECT_NO_THROW(CallHandler([&] {
        ran = true;
        throw EOSError("System Error.  Code: 5.\r\nAccess is denied", 5);
    }));
    EXPECT_TRUE(ran);
    const auto boxes = takeRecordedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "System Error.  Code: 5.\r\nAccess is denied.");
}

TEST(ExceptionDisplay, OperatingSystemErrorMessages)
{
    try {
        RaiseLastOSError(5);
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode, 5u);
        EXPECT_EQ(e.Message(), "System Error.  Code: 5.\r\nAccess is denied");
    }
    try {
        // Code 0 names no error, so a general text without a code is expected.
        RaiseLastOSError(0);
    } catch (const EOSError& e) {
        EXPECT_EQ(e.Message(), "A call to an OS function failed");
    }
}

} // namespace
