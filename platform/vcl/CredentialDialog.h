#pragma once
// The modal dialog that asks for a user, domain and password when an SMB server
// refuses a guest. The password field never shows what is typed, and nothing
// typed here is written anywhere.

#include "platform/smb/SmbCredentials.h"

#include <QDialog>

class QLineEdit;

namespace vcl {

class CredentialDialog final : public QDialog {
public:
    CredentialDialog(const std::string& server, const std::string& share, QWidget* parent = nullptr);
    // The answer, once: the password field is wiped and emptied on the way, so
    // that the answer holds the only copy.
    smb::Credentials takeCredentials();

private:
    QLineEdit* m_user;
    QLineEdit* m_domain;
    QLineEdit* m_password;
};

// Asks through the dialog, owned by the active window; nothing when cancelled.
std::optional<smb::Credentials> askForCredentials(const std::string& server, const std::string& share);

} // namespace vcl
