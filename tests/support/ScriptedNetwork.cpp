#include "tests/support/ScriptedNetwork.h"

#include <algorithm>

namespace smb {

namespace {

class ScriptedEnumeration final : public NetEnumeration {
public:
    ScriptedEnumeration(ScriptedNetwork::Container script,
                        std::shared_ptr<ScriptedNetwork::Counters> counters)
        : m_script(std::move(script)), m_counters(std::move(counters))
    {}

    NetBatch next() override
    {
        ++m_counters->batches;
        ++m_fetches;
        if (m_script.failAtBatch != 0 && m_fetches == m_script.failAtBatch)
            return {m_script.batchError, {}};
        if (m_position >= m_script.entries.size())
            return {ERROR_NO_MORE_ITEMS, {}};
        std::size_t size = m_script.entries.size() - m_position;
        if (!m_script.batchSizes.empty()) {
            std::size_t i = std::min(m_delivered, m_script.batchSizes.size() - 1);
            size = std::min(size, std::max<std::size_t>(1, m_script.batchSizes[i]));
        }
        ++m_delivered;
        auto first = m_script.entries.begin() + std::ptrdiff_t(m_position);
        m_position += size;
        return {0, std::vector<NetEntry>(first, first + std::ptrdiff_t(size))};
    }

    DWORD close() override
    {
        ++m_counters->closeCalls;
        if (m_script.closeError == 0)
            ++m_counters->closes;
        return m_script.closeError;
    }

private:
    ScriptedNetwork::Container m_script;
    std::shared_ptr<ScriptedNetwork::Counters> m_counters;
    std::size_t m_position = 0;
    std::size_t m_fetches = 0;
    std::size_t m_delivered = 0;
};

} // namespace

ScriptedNetwork::ScriptedNetwork(AnsiString name) : m_name(std::move(name))
{
    m_top.entries.push_back(providerEntry());
}

ScriptedNetwork::Container& ScriptedNetwork::computer(const AnsiString& remoteName)
{
    // Keyed without the leading backslashes, as the query names the computer.
    AnsiString key = remoteName.rfind("\\\\", 0) == 0 ? remoteName.substr(2) : remoteName;
    return m_computers[key];
}

NetOpenResult ScriptedNetwork::open(const NetQuery& query)
{
    ++m_counters->openCalls;
    m_queries.push_back(query);
    if (onOpen)
        onOpen(query);
    const Container* script = nullptr;
    switch (query.level) {
    case NetLevel::TopLevel: script = &m_top; break;
    case NetLevel::ProviderContainers: script = &m_containers; break;
    case NetLevel::WorkgroupComputers: {
        auto it = m_workgroups.find(query.name);
        script = it == m_workgroups.end() ? nullptr : &it->second;
        break;
    }
    case NetLevel::ComputerShares: {
        auto it = m_computers.find(query.name);
        script = it == m_computers.end() ? nullptr : &it->second;
        break;
    }
    }
    if (!script)
        return {ERROR_BAD_NETPATH, nullptr};
    if (script->openError)
        return {script->openError, nullptr};
    ++m_counters->opens;
    return {0, std::make_unique<ScriptedEnumeration>(*script, m_counters)};
}

NetEntry ScriptedNetwork::providerEntry() const
{
    return {RESOURCE_GLOBALNET, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_NETWORK,
            RESOURCEUSAGE_CONTAINER, std::nullopt, std::nullopt, std::nullopt, m_name};
}

NetEntry ScriptedNetwork::workgroupEntry(const AnsiString& name, const AnsiString& provider)
{
    return {RESOURCE_GLOBALNET, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_DOMAIN,
            RESOURCEUSAGE_CONTAINER, std::nullopt, name, std::nullopt, provider};
}

NetEntry ScriptedNetwork::computerEntry(const AnsiString& name, const AnsiString& comment,
                                        const AnsiString& provider)
{
    return {RESOURCE_GLOBALNET, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_SERVER,
            RESOURCEUSAGE_CONTAINER, std::nullopt, "\\\\" + name, comment, provider};
}

NetEntry ScriptedNetwork::shareEntry(const AnsiString& computer, const AnsiString& share,
                                     DWORD type, const AnsiString& provider)
{
    return {RESOURCE_GLOBALNET, type, RESOURCEDISPLAYTYPE_SHARE, RESOURCEUSAGE_CONNECTABLE,
            std::nullopt, "\\\\" + computer + "\\" + share, std::nullopt, provider};
}

} // namespace smb
