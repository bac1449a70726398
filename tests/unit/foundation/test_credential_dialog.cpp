// The dialog that asks for a user and password when a server refuses a guest.

#include "platform/vcl/CredentialDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Fills the dialog once it is up, then accepts or cancels it.
void answerWhenShown(const char* user, const char* password, bool accept)
{
    QTimer::singleShot(0, qApp, [=] {
        auto* dialog = dynamic_cast<vcl::CredentialDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* passwordField = dialog->findChild<QLineEdit*>(QStringLiteral("password"));
        EXPECT_EQ(passwordField->echoMode(), QLineEdit::Password);
        dialog->findChild<QLineEdit*>(QStringLiteral("user"))->setText(QString::fromUtf8(user));
        passwordField->setText(QString::fromUtf8(password));
        accept ? dialog->accept() : dialog->reject();
    });
}

TEST(CredentialDialog, ReturnsWhatWasTypedOrNothingWhenCancelled)
{
    answerWhenShown("alice", "s3cret", true);
    const auto answer = vcl::askForCredentials("BRAVO", "private");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->user, "alice");
    EXPECT_EQ(answer->password, "s3cret");
    EXPECT_EQ(answer->domain, "");

    answerWhenShown("bob", "x", false);
    EXPECT_FALSE(vcl::askForCredentials("BRAVO", "").has_value());
}

} // namespace
