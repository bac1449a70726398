#pragma once
// The NetBIOS/SMB network over libsmbclient: workgroups and computers from the
// browse lists (SmbBrowseContext), shares from each server over SMB2/3.

#include "platform/smb/NetworkProvider.h"

namespace smb {

class SmbBrowseContext;
class SmbContext;

class SmbNetworkProvider final : public NetworkProvider {
public:
    static constexpr const char* kName = "Microsoft Windows Network";

    SmbNetworkProvider();
    ~SmbNetworkProvider() override;

    AnsiString name() const override { return kName; }
    NetOpenResult open(const NetQuery& query) override;

private:
    NetOpenResult workgroups();
    NetOpenResult computers(const NetQuery& query);
    NetOpenResult shares(const NetQuery& query);

    // Made on first use: nothing touches the network before the first open.
    std::unique_ptr<SmbBrowseContext> m_browse;
    std::unique_ptr<SmbContext> m_shares;
};

} // namespace smb
