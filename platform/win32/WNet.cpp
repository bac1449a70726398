#include "platform/win32/WNet.h"

#include "platform/smb/NetworkProvider.h"
#include "platform/win32/LastError.h"

#include <cstring>
#include <deque>
#include <map>
#include <new>

// Handles and buffer packing, shared by every provider. A handle enumerates one
// container through one or more providers' enumerations (a workgroup or computer
// record that names no provider is asked of every provider, in order), and keeps
// the entries fetched but not yet handed out for the next call.

namespace {

struct Enumeration {
    std::vector<std::unique_ptr<smb::NetEnumeration>> sources;
    std::size_t current = 0;
    std::deque<smb::NetEntry> pending;
};

// Handle values are never reused, so a stale handle is recognised as invalid.
std::map<std::uintptr_t, std::unique_ptr<Enumeration>>& handles()
{
    static std::map<std::uintptr_t, std::unique_ptr<Enumeration>> table;
    return table;
}
std::uintptr_t g_nextHandle = 0x4E450001;

DWORD fail(DWORD code)
{
    SetLastError(code);
    return code;
}

Enumeration* lookup(HANDLE handle)
{
    auto it = handles().find(reinterpret_cast<std::uintptr_t>(handle));
    return it == handles().end() ? nullptr : it->second.get();
}

// An empty enumeration: the remembered and connected scopes, since this platform
// keeps no network connections of its own.
class NoEntries final : public smb::NetEnumeration {
public:
    smb::NetBatch next() override { return {ERROR_NO_MORE_ITEMS, {}}; }
    DWORD close() override { return 0; }
};

// What the container record asks for, and which provider it names (empty: all).
struct Target {
    DWORD error = 0;
    smb::NetQuery query;
    std::string provider;
};

Target targetOf(DWORD scope, DWORD type, DWORD usage, const NETRESOURCEA* container)
{
    Target t;
    t.query.scope = scope;
    t.query.type = type;
    t.query.usage = usage;
    if (!container) {
        t.query.level = smb::NetLevel::TopLevel;
        return t;
    }
    auto text = [](const char* p) { return p ? std::optional<AnsiString>(p) : std::nullopt; };
    t.query.container = smb::NetQuery::Record{container->dwScope,       container->dwType,
                                              container->dwDisplayType, container->dwUsage,
                                              text(container->lpLocalName), text(container->lpRemoteName),
                                              text(container->lpComment),   text(container->lpProvider)};
    const char* remote = container->lpRemoteName;
    if (container->lpProvider)
        t.provider = container->lpProvider;
    if (!remote || !*remote) {
        if (t.provider.empty())
            t.error = ERROR_BAD_NETPATH;
        t.query.level = smb::NetLevel::ProviderContainers;
        t.query.name = t.provider;
        return t;
    }
    if (remote[0] == '\\' && remote[1] == '\\') {
        std::string computer = remote + 2;
        if (computer.empty())
            t.error = ERROR_BAD_NETPATH;
        else if (computer.find('\\') != std::string::npos)
            t.error = ERROR_NOT_CONTAINER; // a share or a folder: not a container here
        t.query.level = smb::NetLevel::ComputerShares;
        t.query.name = std::move(computer);
        return t;
    }
    t.query.level = smb::NetLevel::WorkgroupComputers;
    t.query.name = remote;
    return t;
}

// The callers read the top level in one batch, so with several providers their
// records are gathered at the open into one list. A provider that fails here is
// left out; the others still answer.
void mergeTopLevel(Enumeration& e)
{
    std::vector<smb::NetEntry> records;
    for (auto& source : e.sources) {
        for (smb::NetBatch batch = source->next(); batch.result == 0 && !batch.entries.empty();
             batch = source->next())
            records.insert(records.end(), batch.entries.begin(), batch.entries.end());
        source->close();
    }
    e.sources.clear();
    e.sources.push_back(std::make_unique<smb::ListEnumeration>(std::move(records)));
}

DWORD openSources(const Target& target, Enumeration& e)
{
    const smb::ProviderList& providers = smb::networkProviders();
    bool named = !target.provider.empty();
    DWORD firstError = 0;
    bool anyAsked = false;
    for (const auto& provider : providers) {
        if (named && provider->name() != target.provider)
            continue;
        anyAsked = true;
        smb::NetOpenResult opened = provider->open(target.query);
        if (opened.result == 0 && opened.enumeration)
            e.sources.push_back(std::move(opened.enumeration));
        else if (firstError == 0)
            firstError = opened.result ? opened.result : ERROR_UNEXP_NET_ERR;
    }
    if (!anyAsked)
        return named ? ERROR_BAD_PROVIDER : ERROR_NO_NETWORK;
    if (target.query.level == smb::NetLevel::TopLevel && e.sources.size() > 1)
        mergeTopLevel(e);
    // Providers that cannot answer for this container are passed over as long as
    // one can; otherwise the first one's cause is the open's.
    return e.sources.empty() ? firstError : 0;
}

std::size_t textSize(const std::optional<AnsiString>& text) { return text ? text->size() + 1 : 0; }

std::size_t entrySize(const smb::NetEntry& entry)
{
    return sizeof(NETRESOURCEA) + textSize(entry.localName) + textSize(entry.remoteName) +
           textSize(entry.comment) + textSize(entry.provider);
}

// Texts are packed from the end of the buffer backwards; `textStart` moves down.
LPSTR placeText(char* buffer, std::size_t& textStart, const std::optional<AnsiString>& text)
{
    if (!text)
        return nullptr;
    textStart -= text->size() + 1;
    std::memcpy(buffer + textStart, text->c_str(), text->size() + 1);
    return buffer + textStart;
}

DWORD enumerate(Enumeration& e, DWORD& count, char* buffer, DWORD& bufferSize)
{
    while (e.pending.empty()) {
        if (e.current >= e.sources.size()) {
            count = 0;
            return ERROR_NO_MORE_ITEMS;
        }
        smb::NetBatch batch = e.sources[e.current]->next();
        if (batch.result == ERROR_NO_MORE_ITEMS || (batch.result == 0 && batch.entries.empty())) {
            ++e.current;
            continue;
        }
        if (batch.result != 0)
            return batch.result;
        e.pending.assign(std::make_move_iterator(batch.entries.begin()),
                         std::make_move_iterator(batch.entries.end()));
    }

    const std::size_t size = bufferSize;
    const DWORD limit = count; // 0xFFFFFFFF: as many as fit
    std::size_t textStart = size;
    DWORD placed = 0;
    while (placed < limit && placed < e.pending.size()) {
        const smb::NetEntry& entry = e.pending[placed];
        std::size_t recordsEnd = (placed + 1) * sizeof(NETRESOURCEA);
        std::size_t texts = entrySize(entry) - sizeof(NETRESOURCEA);
        if (recordsEnd > textStart || textStart - recordsEnd < texts)
            break;
        NETRESOURCEA record;
        record.dwScope = entry.scope;
        record.dwType = entry.type;
        record.dwDisplayType = entry.displayType;
        record.dwUsage = entry.usage;
        record.lpLocalName = placeText(buffer, textStart, entry.localName);
        record.lpRemoteName = placeText(buffer, textStart, entry.remoteName);
        record.lpComment = placeText(buffer, textStart, entry.comment);
        record.lpProvider = placeText(buffer, textStart, entry.provider);
        std::memcpy(buffer + placed * sizeof(NETRESOURCEA), &record, sizeof record);
        ++placed;
    }
    if (placed == 0) {
        bufferSize = static_cast<DWORD>(entrySize(e.pending.front()));
        return ERROR_MORE_DATA;
    }
    e.pending.erase(e.pending.begin(), e.pending.begin() + placed);
    count = placed;
    return 0;
}

} // namespace

DWORD WNetOpenEnumA(DWORD dwScope, DWORD dwType, DWORD dwUsage, LPNETRESOURCEA lpNetResource,
                    HANDLE* lphEnum)
{
    if (!lphEnum)
        return fail(ERROR_INVALID_ADDRESS);
    *lphEnum = nullptr;
    if (dwType > RESOURCETYPE_PRINT)
        return fail(ERROR_INVALID_PARAMETER);
    try {
        auto e = std::make_unique<Enumeration>();
        if (dwScope == RESOURCE_CONNECTED || dwScope == RESOURCE_REMEMBERED) {
            e->sources.push_back(std::make_unique<NoEntries>());
        } else if (dwScope == RESOURCE_GLOBALNET) {
            Target target = targetOf(dwScope, dwType, dwUsage, lpNetResource);
            if (target.error)
                return fail(target.error);
            if (DWORD result = openSources(target, *e))
                return fail(result);
        } else {
            return fail(ERROR_INVALID_PARAMETER);
        }
        std::uintptr_t id = g_nextHandle++;
        handles().emplace(id, std::move(e));
        *lphEnum = reinterpret_cast<HANDLE>(id);
        return 0;
    } catch (const std::bad_alloc&) {
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
}

DWORD WNetEnumResourceA(HANDLE hEnum, LPDWORD lpcCount, LPVOID lpBuffer, LPDWORD lpBufferSize)
{
    Enumeration* e = lookup(hEnum);
    if (!e)
        return fail(ERROR_INVALID_HANDLE);
    if (!lpcCount || !lpBufferSize || (!lpBuffer && *lpBufferSize != 0))
        return fail(ERROR_INVALID_ADDRESS);
    if (*lpcCount == 0)
        return fail(ERROR_INVALID_PARAMETER);
    try {
        DWORD result = enumerate(*e, *lpcCount, static_cast<char*>(lpBuffer), *lpBufferSize);
        return result ? fail(result) : 0;
    } catch (const std::bad_alloc&) {
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
}

DWORD WNetCloseEnum(HANDLE hEnum)
{
    auto it = handles().find(reinterpret_cast<std::uintptr_t>(hEnum));
    if (it == handles().end())
        return fail(ERROR_INVALID_HANDLE);
    // The handle is gone whatever the providers say: a failed close is reported,
    // but nothing of the enumeration is kept.
    std::unique_ptr<Enumeration> e = std::move(it->second);
    handles().erase(it);
    DWORD result = 0;
    for (auto& source : e->sources) {
        DWORD closed = source->close();
        if (closed && !result)
            result = closed;
    }
    return result ? fail(result) : 0;
}
