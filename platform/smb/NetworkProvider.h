#pragma once
// The network neighbourhood as a list of providers. WNet.cpp owns the enumeration
// handles and packs entries into the caller's buffers; a provider only answers
// what a container holds: the top level (its own record), its containers
// (workgroups), the computers of a workgroup, the shares of a computer.

#include "platform/vcl/System.h"
#include "platform/win32/WNet.h"

#include <memory>
#include <optional>
#include <vector>

namespace smb {

// One entry of a listing. Texts are in the platform's code page; an absent text
// becomes a null pointer in the record.
struct NetEntry {
    DWORD scope = RESOURCE_GLOBALNET;
    DWORD type = RESOURCETYPE_ANY;
    DWORD displayType = RESOURCEDISPLAYTYPE_GENERIC;
    DWORD usage = 0;
    std::optional<AnsiString> localName;
    std::optional<AnsiString> remoteName;
    std::optional<AnsiString> comment;
    std::optional<AnsiString> provider;

    bool operator==(const NetEntry&) const = default;
};

enum class NetLevel {
    TopLevel,           // no container: the provider's own record(s)
    ProviderContainers, // a provider's record: its workgroups
    WorkgroupComputers, // a workgroup's name: its computers, "\\NAME"
    ComputerShares,     // "\\NAME": its shares, "\\NAME\share"
};

struct NetQuery {
    NetLevel level = NetLevel::TopLevel;
    // The provider's name, the workgroup's name or the computer's name without its
    // leading backslashes, as the caller spelled it.
    AnsiString name;
    DWORD scope = RESOURCE_GLOBALNET;
    DWORD type = RESOURCETYPE_ANY;
    DWORD usage = 0;
    // The caller's container record as it was filled (none for the top level).
    struct Record {
        DWORD scope = 0, type = 0, displayType = 0, usage = 0;
        std::optional<AnsiString> localName, remoteName, comment, provider;
        bool operator==(const Record&) const = default;
    };
    std::optional<Record> container;
};

// One fetch from an open enumeration: result 0 with at least one entry, 259
// (ERROR_NO_MORE_ITEMS) when nothing is left, or a failure code.
struct NetBatch {
    DWORD result = ERROR_NO_MORE_ITEMS;
    std::vector<NetEntry> entries;
};

class NetEnumeration {
public:
    virtual ~NetEnumeration() = default;
    virtual NetBatch next() = 0;
    virtual DWORD close() = 0;
};

struct NetOpenResult {
    DWORD result = 0;
    std::unique_ptr<NetEnumeration> enumeration; // set when result is 0
};

class NetworkProvider {
public:
    virtual ~NetworkProvider() = default;
    // The name in lpProvider of this provider's records.
    virtual AnsiString name() const = 0;
    virtual NetOpenResult open(const NetQuery& query) = 0;
};

// An enumeration whose entries are known when it is opened: handed out in one
// batch (WNetEnumResourceA spreads them over as many buffers as it takes).
class ListEnumeration final : public NetEnumeration {
public:
    explicit ListEnumeration(std::vector<NetEntry> entries) : m_entries(std::move(entries)) {}
    NetBatch next() override;
    DWORD close() override { return 0; }

private:
    std::vector<NetEntry> m_entries;
    bool m_delivered = false;
};

using ProviderList = std::vector<std::shared_ptr<NetworkProvider>>;

// The providers that WNetOpenEnumA asks, in order. Until a list is installed, the
// SMB provider alone, created on first use (nothing touches the network before).
const ProviderList& networkProviders();
// Tests install a scripted provider list; an empty list restores the default.
void installNetworkProviders(ProviderList providers);

} // namespace smb
