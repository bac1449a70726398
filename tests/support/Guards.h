#pragma once
// Guards for what a test changes process-wide: each puts back what was there
// when it goes out of scope, also when an assertion ends the test early.

#include "platform/shell/ShellFileOperation.h"
#include "platform/smb/NetworkProvider.h"
#include "platform/smb/SmbCredentials.h"
#include "platform/vcl/Dialogs.h"

#include <QByteArray>

#include <optional>
#include <utility>

// An environment variable set (or, with nullopt, removed) for the guard's life.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<QByteArray>& value)
        : m_name(name), m_old(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        set(value);
    }
    ~ScopedEnv() { set(m_old); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }
    const char* m_name;
    std::optional<QByteArray> m_old;
};

// The network providers WNetOpenEnumA asks; the default list comes back after.
class ScopedNetworkProviders {
public:
    explicit ScopedNetworkProviders(smb::ProviderList providers) { smb::installNetworkProviders(std::move(providers)); }
    ~ScopedNetworkProviders() { smb::installNetworkProviders({}); }
    ScopedNetworkProviders(const ScopedNetworkProviders&) = delete;
    ScopedNetworkProviders& operator=(const ScopedNetworkProviders&) = delete;
};

// Who shows message boxes (and so answers their questions, confirmations too).
class ScopedMessageBoxes {
public:
    explicit ScopedMessageBoxes(vcl::MessageBoxPresenter presenter)
        : m_old(vcl::setMessageBoxPresenter(std::move(presenter)))
    {
    }
    ~ScopedMessageBoxes() { vcl::setMessageBoxPresenter(std::move(m_old)); }
    ScopedMessageBoxes(const ScopedMessageBoxes&) = delete;
    ScopedMessageBoxes& operator=(const ScopedMessageBoxes&) = delete;

private:
    vcl::MessageBoxPresenter m_old;
};

// The local file system this process's copies use.
class ScopedLocalCopyFileSystem {
public:
    explicit ScopedLocalCopyFileSystem(shell::FileSystemFactory factory)
    {
        shell::setLocalCopyFileSystem(std::move(factory));
    }
    ~ScopedLocalCopyFileSystem() { shell::setLocalCopyFileSystem({}); }
    ScopedLocalCopyFileSystem(const ScopedLocalCopyFileSystem&) = delete;
    ScopedLocalCopyFileSystem& operator=(const ScopedLocalCopyFileSystem&) = delete;
};

// Who answers when a server asks for a logon; the default cancels.
class ScopedCredentialPrompt {
public:
    explicit ScopedCredentialPrompt(smb::CredentialPrompt prompt) { smb::setCredentialPrompt(std::move(prompt)); }
    ~ScopedCredentialPrompt() { smb::setCredentialPrompt({}); }
    ScopedCredentialPrompt(const ScopedCredentialPrompt&) = delete;
    ScopedCredentialPrompt& operator=(const ScopedCredentialPrompt&) = delete;
};
