// The five buttons of each folder view: four view styles and up one level, each
// strip on its own view only.

#include "app/uCodeMain.h"
#include "tests/support/ScriptedNetwork.h"
#include "tests/support/PlatformTest.h"

#include <gtest/gtest.h>

namespace {

// The tests press the form's ten speed buttons and check both folder views after a press. Buttons
// 1 to 5 belong to ShellListView1 and 6 to 10 to ShellListView2; the fifth of each group goes up
// one level and the others set a view style. The form is created after a network without any
// entries is installed, and deleted before that network is removed.
class ViewButtons : public ::testing::Test {
protected:
    void SetUp() override
    {
        smb::installNetworkProviders({std::make_shared<smb::ScriptedNetwork>()});
        Application->CreateForm(Form1);
    }
    void TearDown() override
    {
        delete Form1;
        Form1 = nullptr;
        smb::installNetworkProviders({});
    }
};

struct StyleButton {
    int button; // 1..10
    TViewStyle style;
};

TEST_F(ViewButtons, EachStyleButtonSetsItsStyleOnItsOwnViewOnly)
{
    // 5 and 10 are left out because they climb a level and set no style.
    const StyleButton table[] = {{1, vsIcon}, {2, vsList},  {3, vsReport}, {4, vsSmallIcon},
                                 {6, vsIcon}, {7, vsList}, {8, vsReport}, {9, vsSmallIcon}};
    // The null at index 0 lets a button's number serve as its index.
    TSpeedButton* buttons[] = {nullptr,
                               Form1->SpeedButton1, Form1->SpeedButton2, Form1->SpeedButton3, Form1->SpeedButton4,
                               Form1->SpeedButton5, Form1->SpeedButton6, Form1->SpeedButton7, Form1->SpeedButton8,
                               Form1->SpeedButton9, Form1->SpeedButton10};
    EXPECT_EQ(Form1->ShellListView1->ViewStyle(), vsList);
    EXPECT_EQ(Form1->ShellListView2->ViewStyle(), vsIcon);
    for (const StyleButton& row : table) {
        TShellListView* own = row.button <= 5 ? Form1->ShellListView1 : Form1->ShellListView2;
        TShellListView* other = row.button <= 5 ? Form1->ShellListView2 : Form1->ShellListView1;
        // The other view's style is read anew for each row, because earlier rows change it: at
        // button 6, ShellListView1 still has the small icons that button 4 gave it.
        const TViewStyle otherBefore = other->ViewStyle();
        const int itemsBefore = own->ItemCount();
        buttons[row.button]->Click();
        EXPECT_EQ(own->ViewStyle(), row.style) << "SpeedButton" << row.button;
        EXPECT_EQ(other->ViewStyle(), otherBefore) << "SpeedButton" << row.button;
        EXPECT_EQ(own->ItemCount(), itemsBefore);
    }
}

TEST_F(ViewButtons, UpOneLevelClimbsToTheDesktopAndStopsThere)
{
    TShellListView* upper = Form1->ShellListView2;
    const AnsiString lowerRoot = Form1->ShellListView1->RootFolder()->PathName();
    Form1->SpeedButton10->Click();
    EXPECT_EQ(upper->RootFolder()->item().kind, shell::ItemKind::Desktop);
    // Climbing moves the shown folder but leaves the Root text as it was, so the two must be
    // checked separately.
    EXPECT_EQ(upper->Root(), "rfMyComputer");
    const int items = upper->ItemCount();
    // The desktop has no parent, so a second press must leave both the folder and the number of
    // items unchanged.
    Form1->SpeedButton10->Click();
    EXPECT_EQ(upper->RootFolder()->item().kind, shell::ItemKind::Desktop);
    EXPECT_EQ(upper->ItemCount(), items);
    EXPECT_EQ(Form1->ShellListView1->RootFolder()->PathName(), lowerRoot);

    Form1->SpeedButton5->Click();
    EXPECT_EQ(Form1->ShellListView1->RootFolder()->item().kind, shell::ItemKind::Desktop);
    EXPECT_EQ(Form1->ShellListView1->Root(), "rfInternet");
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

} // namespace
