#include "platform/smb/SmbCredentials.h"
#include "platform/win32/Names.h"

#include <QString>
#include <map>
#include <mutex>

namespace smb {

namespace {
CredentialPrompt& prompt()
{
    static CredentialPrompt current;
    return current;
}

struct Entry {
    Credentials credentials;
    std::uint64_t version = 0;
};

std::map<std::string, Entry>& remembered()
{
    static std::map<std::string, Entry> store;
    return store;
}

// The copy workers' router thread reads the store beside the GUI thread.
std::recursive_mutex& storeMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

std::uint64_t nextVersion()
{
    static std::uint64_t version = 0;
    return ++version;
}

// Longer than any short-string buffer a string keeps inside itself.
constexpr std::size_t kSecretCapacity = 64;
} // namespace

std::string secretText(std::string_view text)
{
    std::string secret;
    secret.reserve(std::max(kSecretCapacity, text.size() + 1));
    secret.assign(text.data(), text.size());
    return secret;
}

void wipeSecret(std::string& secret)
{
    volatile char* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i)
        p[i] = 0;
    secret.clear();
}

void setCredentialPrompt(CredentialPrompt hook) { prompt() = std::move(hook); }

std::optional<Credentials> promptForCredentials(const std::string& server, const std::string& share)
{
    if (!prompt())
        return std::nullopt;
    return prompt()(server, share);
}

bool useRememberedCredentials(const std::string& server, const std::function<void(const Credentials&)>& use)
{
    std::lock_guard lock(storeMutex());
    auto it = remembered().find(win32::serverKey(server));
    if (it == remembered().end())
        return false;
    use(it->second.credentials);
    return true;
}

std::uint64_t credentialsVersion(const std::string& server)
{
    std::lock_guard lock(storeMutex());
    auto it = remembered().find(win32::serverKey(server));
    return it == remembered().end() ? 0 : it->second.version;
}

void rememberCredentials(const std::string& server, Credentials credentials)
{
    std::lock_guard lock(storeMutex());
    forgetCredentials(server);
    Entry& entry = remembered()[win32::serverKey(server)];
    entry.credentials.user = std::move(credentials.user);
    entry.credentials.domain = std::move(credentials.domain);
    // Into a heap buffer of its own: a short password moved as it is would leave
    // its bytes in the object it came from.
    entry.credentials.password = secretText(credentials.password);
    wipeSecret(credentials.password);
    entry.version = nextVersion();
}

void forgetCredentials(const std::string& server)
{
    std::lock_guard lock(storeMutex());
    auto it = remembered().find(win32::serverKey(server));
    if (it == remembered().end())
        return;
    wipeSecret(it->second.credentials.password);
    remembered().erase(it);
}

} // namespace smb
