#pragma once
// Credentials for SMB servers that refuse a guest. The GUI layer installs a prompt
// (a modal dialog); answers are kept in memory for this process only and are never
// logged, shown or written anywhere. Texts are UTF-8.

#include <functional>
#include <optional>
#include <string>

namespace smb {

struct Credentials {
    std::string user;
    std::string domain; // empty: the server's own
    std::string password;
};

// Asked with the server and the share (empty for the server's share list); returns
// the user's answer, or nothing when the user cancels.
using CredentialPrompt =
    std::function<std::optional<Credentials>(const std::string& server, const std::string& share)>;

// The default prompt cancels at once. An empty function restores it.
void setCredentialPrompt(CredentialPrompt prompt);
std::optional<Credentials> promptForCredentials(const std::string& server, const std::string& share);

// The answer that last worked for a server (names compared without regard to case).
std::optional<Credentials> rememberedCredentials(const std::string& server);
void rememberCredentials(const std::string& server, const Credentials& credentials);
void forgetCredentials(const std::string& server);

} // namespace smb
