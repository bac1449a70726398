#include "platform/smb/SmbCredentials.h"
#include "platform/win32/Names.h"

#include <QString>
#include <map>

namespace smb {

namespace {
CredentialPrompt& prompt()
{
    static CredentialPrompt current;
    return current;
}

std::map<std::string, Credentials>& remembered()
{
    static std::map<std::string, Credentials> store;
    return store;
}

void wipe(std::string& secret)
{
    volatile char* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i)
        p[i] = 0;
    secret.clear();
}
} // namespace

void setCredentialPrompt(CredentialPrompt hook) { prompt() = std::move(hook); }

std::optional<Credentials> promptForCredentials(const std::string& server, const std::string& share)
{
    if (!prompt())
        return std::nullopt;
    return prompt()(server, share);
}

std::optional<Credentials> rememberedCredentials(const std::string& server)
{
    auto it = remembered().find(win32::serverKey(server));
    if (it == remembered().end())
        return std::nullopt;
    return it->second;
}

void rememberCredentials(const std::string& server, const Credentials& credentials)
{
    forgetCredentials(server);
    remembered()[win32::serverKey(server)] = credentials;
}

void forgetCredentials(const std::string& server)
{
    auto it = remembered().find(win32::serverKey(server));
    if (it == remembered().end())
        return;
    wipe(it->second.password);
    remembered().erase(it);
}

} // namespace smb
