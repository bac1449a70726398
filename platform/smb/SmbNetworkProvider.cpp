#include "platform/smb/SmbNetworkProvider.h"

#include "platform/smb/MasterBrowserProbe.h"
#include "platform/smb/SmbBrowseContext.h"
#include "platform/smb/SmbContext.h"
#include "platform/smb/SmbFiles.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Names.h"

#include <libsmbclient.h>

#include <algorithm>
#include <cerrno>

namespace smb {

namespace {

// A master browser on the LAN answers a broadcast at once; this leaves room for a
// busy one.
constexpr int kMasterBrowserWaitMs = 250;

DWORD networkError(int err) { return win32::errnoToWin32(err, win32::Addressed::NetworkName); }

bool refused(int err) { return err == EACCES || err == EPERM; }

NetEntry entry(DWORD type, DWORD displayType, DWORD usage, std::optional<AnsiString> remoteName,
               const std::string& commentUtf8)
{
    NetEntry e;
    e.scope = RESOURCE_GLOBALNET;
    e.type = type;
    e.displayType = displayType;
    e.usage = usage;
    e.remoteName = std::move(remoteName);
    if (!commentUtf8.empty())
        e.comment = vcl::utf8ToAnsi(commentUtf8);
    e.provider = AnsiString(SmbNetworkProvider::kName);
    return e;
}

NetOpenResult listed(std::vector<NetEntry> entries)
{
    return {0, std::make_unique<ListEnumeration>(std::move(entries))};
}

} // namespace

SmbNetworkProvider::SmbNetworkProvider() = default;
SmbNetworkProvider::SmbNetworkProvider(std::vector<WsDiscovery::Target> discoveryTargets)
    : m_discoveryTargets(std::move(discoveryTargets))
{
}
SmbNetworkProvider::~SmbNetworkProvider() = default;

NetOpenResult SmbNetworkProvider::open(const NetQuery& query)
{
    switch (query.level) {
    case NetLevel::TopLevel:
        return listed({entry(RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_NETWORK, RESOURCEUSAGE_CONTAINER,
                             std::nullopt, std::string())});
    case NetLevel::ProviderContainers: return workgroups();
    case NetLevel::WorkgroupComputers: return computers(query);
    case NetLevel::ComputerShares: return shares(query);
    }
    return {ERROR_INVALID_PARAMETER, nullptr};
}

NetOpenResult SmbNetworkProvider::workgroups()
{
    // The probe's answers come in while the browse list is read.
    WsDiscovery discovery(m_discoveryTargets ? *m_discoveryTargets : WsDiscovery::multicastTargets());
    discovery.start();
    // Where no master browser answers there is no browse list to read, and
    // libsmbclient would take longer to find that out; unless a WINS server may
    // know one that no broadcast reaches.
    SmbListing listing{ENOENT, {}};
    if (configurationNamesWinsServer() || probeMasterBrowsers(kMasterBrowserWaitMs) != MasterBrowsers::Silent)
        listing = SmbBrowseContext::shared().workgroups();
    m_discovered.clear();
    for (DiscoveredComputer& c : discovery.finish())
        if (win32::isSingleName(c.name) && win32::isSingleName(c.group))
            m_discovered.push_back(std::move(c));
    // Answers come in whatever order the network brings them; the trees should
    // not change order from one press to the next.
    sortByGroupAndName(m_discovered);
    m_netbiosGroups.clear();

    // No master browser answering (no LAN, a LAN without NetBIOS browsing, no
    // network up at all) is an empty network, not a failure: other providers and
    // WS-Discovery may still know it.
    const bool noBrowsing = listing.error == ENOENT || listing.error == ENETDOWN;
    if (listing.error && !noBrowsing && m_discovered.empty())
        return {networkError(listing.error), nullptr};
    std::vector<NetEntry> entries;
    if (!listing.error) {
        for (const SmbDirEntry& e : listing.entries) {
            if (e.type == SMBC_WORKGROUP) {
                entries.push_back(entry(RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_DOMAIN,
                                        RESOURCEUSAGE_CONTAINER, vcl::utf8ToAnsi(e.name), e.comment));
                m_netbiosGroups.push_back(e.name);
            }
        }
    }
    for (const std::string& group : groupsOnlyDiscovered(m_netbiosGroups, m_discovered))
        entries.push_back(entry(RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_DOMAIN, RESOURCEUSAGE_CONTAINER,
                                vcl::utf8ToAnsi(group), std::string()));
    return listed(std::move(entries));
}

NetOpenResult SmbNetworkProvider::computers(const NetQuery& query)
{
    const std::string group = vcl::ansiToUtf8(query.name);
    const std::vector<std::string> discovered = computersOnlyDiscovered({}, m_discovered, group);
    // A workgroup that only WS-Discovery knows has no master browser to ask.
    const bool netbiosKnowsIt =
        std::any_of(m_netbiosGroups.begin(), m_netbiosGroups.end(),
                    [&](const std::string& g) { return win32::serverKey(g) == win32::serverKey(group); });
    const bool onlyDiscovered = !discovered.empty() && !netbiosKnowsIt;
    SmbListing listing;
    if (!onlyDiscovered)
        listing = SmbBrowseContext::shared().computers(group);
    if (listing.error && discovered.empty()) {
        if (listing.error == ENOENT)
            return {ERROR_NO_BROWSER_SERVERS_FOUND, nullptr};
        return {networkError(listing.error), nullptr};
    }
    std::vector<NetEntry> entries;
    std::vector<std::string> names;
    for (const SmbDirEntry& e : listing.entries) {
        if (e.type == SMBC_SERVER && win32::isSingleName(e.name)) {
            entries.push_back(entry(RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_SERVER,
                                    RESOURCEUSAGE_CONTAINER, "\\\\" + vcl::utf8ToAnsi(e.name),
                                    e.comment));
            names.push_back(e.name);
        }
    }
    for (const std::string& name : computersOnlyDiscovered(names, m_discovered, group)) {
        entries.push_back(entry(RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_SERVER, RESOURCEUSAGE_CONTAINER,
                                "\\\\" + vcl::utf8ToAnsi(name), std::string()));
        SmbBrowseContext::noteWorkgroup(name, group);
    }
    return listed(std::move(entries));
}

NetOpenResult SmbNetworkProvider::shares(const NetQuery& query)
{
    const std::string server = vcl::ansiToUtf8(query.name);
    const std::string url = "smb://" + encodeUrlComponent(server) + "/";
    SmbListing listing;
    int answers = 0;
    const int err = withServer(
        server, std::string(),
        [&](const std::shared_ptr<SmbContext>& context) {
            listing = context->list(url);
            return listing.error;
        },
        true, &answers);
    if (err) {
        if (answers > 0 && refused(err))
            return {ERROR_LOGON_FAILURE, nullptr};
        return {networkError(err), nullptr};
    }

    std::vector<NetEntry> entries;
    for (const SmbDirEntry& e : listing.entries) {
        DWORD type;
        if (e.type == SMBC_FILE_SHARE)
            type = RESOURCETYPE_DISK;
        else if (e.type == SMBC_PRINTER_SHARE)
            type = RESOURCETYPE_PRINT;
        else
            continue; // IPC and communication shares
        if (!win32::isListedShare(e.name))
            continue;
        if (query.type != RESOURCETYPE_ANY && query.type != type)
            continue;
        entries.push_back(entry(type, RESOURCEDISPLAYTYPE_SHARE, RESOURCEUSAGE_CONNECTABLE,
                                "\\\\" + query.name + "\\" + vcl::utf8ToAnsi(e.name), e.comment));
    }
    return listed(std::move(entries));
}

} // namespace smb
