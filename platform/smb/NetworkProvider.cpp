/*
 * Keeps the process-wide provider list, filled on demand, and hands out fixed listings in one
 * batch.
 */
#include "platform/smb/NetworkProvider.h"

#include "platform/smb/SmbNetworkProvider.h"

namespace smb {

NetBatch ListEnumeration::next()
{
    // An empty listing goes straight to the end, because result 0 promises at least one entry.
    if (m_delivered || m_entries.empty())
        return {ERROR_NO_MORE_ITEMS, {}};
    m_delivered = true;
    return {0, std::move(m_entries)};
}

namespace {
ProviderList& installed()
{
    static ProviderList providers;
    return providers;
}
} // namespace

const ProviderList& networkProviders()
{
    ProviderList& providers = installed();
    if (providers.empty())
        providers.push_back(std::make_shared<SmbNetworkProvider>());
    return providers;
}

void installNetworkProviders(ProviderList providers) { installed() = std::move(providers); }

} // namespace smb
