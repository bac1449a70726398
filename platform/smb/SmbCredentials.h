#pragma once
// Credentials for SMB servers that refuse a guest. The GUI layer installs a prompt
// (a modal dialog); answers are kept in memory for this process only and are never
// logged, shown or written anywhere. Texts are UTF-8.
//
// The store here is the one place a process keeps a password: connections read
// it when they log on, and nothing else holds a copy for longer than a call. A
// password is wiped when it is replaced or forgotten, and a password's text always
// lives on the heap (secretText), so that moving it leaves no copy behind.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace smb {

struct Credentials {
    std::string user;
    std::string domain; // empty: the server's own
    std::string password;
};

// A password's text, held on the heap whatever its length.
std::string secretText(std::string_view text);
// Overwrites a secret's bytes, then empties it.
void wipeSecret(std::string& secret);

// Asked with the server and the share (empty for the server's share list); returns
// the user's answer, or nothing when the user cancels.
using CredentialPrompt =
    std::function<std::optional<Credentials>(const std::string& server, const std::string& share)>;

// The default prompt cancels at once. An empty function restores it.
void setCredentialPrompt(CredentialPrompt prompt);
std::optional<Credentials> promptForCredentials(const std::string& server, const std::string& share);

// What is remembered for a server (names compared without regard to case), lent
// to `use` for the call only; false when nothing is.
bool useRememberedCredentials(const std::string& server, const std::function<void(const Credentials&)>& use);
// Changes whenever what is remembered for the server changes; 0 while nothing is.
std::uint64_t credentialsVersion(const std::string& server);
// Takes the credentials over (the password is moved, not copied).
void rememberCredentials(const std::string& server, Credentials credentials);
void forgetCredentials(const std::string& server);

} // namespace smb
