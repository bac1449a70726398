// The dialog that asks for a user and password when a server refuses a guest.

#include "platform/vcl/CredentialDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Fills the dialog once it is up, then accepts or cancels it. Whatever goes
// wrong, the modal loop ends: a failure is recorded and the window closed, so
// that the test fails instead of waiting for its time-out.
void answerWhenShown(const char* user, const char* password, bool accept)
{
    auto* poll = new QTimer(qApp);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(poll, &QTimer::timeout, qApp, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = dynamic_cast<vcl::CredentialDialog*>(modal);
        if (!dialog && waited.elapsed() < 5000)
            return;
        poll->stop();
        poll->deleteLater();
        auto* userField = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("user")) : nullptr;
        auto* passwordField = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("password")) : nullptr;
        if (!userField || !passwordField) {
            ADD_FAILURE() << "no credential dialog with user and password fields came up";
            if (auto* open = qobject_cast<QDialog*>(modal))
                open->reject();
            return;
        }
        EXPECT_EQ(passwordField->echoMode(), QLineEdit::Password);
        userField->setText(QString::fromUtf8(user));
        passwordField->setText(QString::fromUtf8(password));
        accept ? dialog->accept() : dialog->reject();
    });
    poll->start(10);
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
