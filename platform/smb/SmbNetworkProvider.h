#pragma once
// The NetBIOS/SMB network over libsmbclient: workgroups and computers from the
// browse lists (SmbBrowseContext) and from what WS-Discovery finds while the
// workgroups are listed (WsDiscovery.h), shares from each server over SMB2/3.
// A workgroup or computer that both know is listed once, as NetBIOS has it.
//
// A network where no master browser answers (no interface but loopback, or no
// NetBIOS browsing) has no workgroups: that listing opens and ends at once (259),
// so that other providers are still read. A workgroup without a master browser
// fails with ERROR_NO_BROWSER_SERVERS_FOUND; an unknown or refusing computer with
// ERROR_BAD_NETPATH; a share list the server refuses to a guest asks the
// credential prompt (SmbCredentials.h), up to three times, then fails with
// ERROR_LOGON_FAILURE, or ERROR_ACCESS_DENIED when the prompt is cancelled.

#include "platform/smb/NetworkProvider.h"
#include "platform/smb/WsDiscovery.h"

#include <optional>

namespace smb {

class SmbNetworkProvider final : public NetworkProvider {
public:
    static constexpr const char* kName = "Microsoft Windows Network";

    SmbNetworkProvider();
    // Probes go to `discoveryTargets` instead of every interface's groups.
    explicit SmbNetworkProvider(std::vector<WsDiscovery::Target> discoveryTargets);
    ~SmbNetworkProvider() override;

    AnsiString name() const override { return kName; }
    NetOpenResult open(const NetQuery& query) override;

private:
    NetOpenResult workgroups();
    NetOpenResult computers(const NetQuery& query);
    NetOpenResult shares(const NetQuery& query);

    std::optional<std::vector<WsDiscovery::Target>> m_discoveryTargets;
    // From the last workgroup listing: what WS-Discovery found, and the
    // workgroups NetBIOS delivered.
    std::vector<DiscoveredComputer> m_discovered;
    std::vector<std::string> m_netbiosGroups;
};

} // namespace smb
