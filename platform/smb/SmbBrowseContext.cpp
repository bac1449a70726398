#include "platform/smb/SmbBrowseContext.h"

#include "platform/win32/Names.h"

#include <libsmbclient.h>

#include <QString>
#include <cerrno>
#include <map>

namespace smb {

namespace {
std::map<std::string, std::string>& workgroupsOfServers()
{
    static std::map<std::string, std::string> known;
    return known;
}

} // namespace

SmbBrowseContext& SmbBrowseContext::shared()
{
    static SmbBrowseContext context;
    return context;
}

SmbListing SmbBrowseContext::workgroups() { return listOverNt1("smb://"); }

SmbListing SmbBrowseContext::computers(const std::string& workgroupUtf8)
{
    SmbListing listing = listOverNt1("smb://" + encodeUrlComponent(workgroupUtf8) + "/");
    std::lock_guard lock(libraryMutex());
    for (const SmbDirEntry& e : listing.entries)
        if (e.type == SMBC_SERVER)
            workgroupsOfServers()[win32::serverKey(e.name)] = workgroupUtf8;
    return listing;
}

std::string SmbBrowseContext::workgroupOf(const std::string& serverUtf8)
{
    std::lock_guard lock(libraryMutex());
    auto it = workgroupsOfServers().find(win32::serverKey(serverUtf8));
    return it == workgroupsOfServers().end() ? std::string() : it->second;
}

void SmbBrowseContext::noteWorkgroup(const std::string& serverUtf8, const std::string& workgroupUtf8)
{
    std::lock_guard lock(libraryMutex());
    workgroupsOfServers()[win32::serverKey(serverUtf8)] = workgroupUtf8;
}

SmbListing SmbBrowseContext::listOverNt1(const std::string& url)
{
    std::lock_guard lock(libraryMutex());
    // This must come before the switch: the first get() sets the default range itself and would
    // undo NT1.
    SMBCCTX* context = m_context.get();
    if (!context)
        return {errno ? errno : ENOMEM, {}};
    // Declared after the lock and so destroyed before it: the default range is back, on error
    // paths too, before another thread can enter the library.
    struct RestoreRange {
        SMBCCTX* context;
        ~RestoreRange() { smbc_setOptionProtocols(context, kDefaultMinProtocol, kDefaultMaxProtocol); }
    } restore{context};
    smbc_setOptionProtocols(context, "NT1", "NT1");
    return m_context.list(url);
}

} // namespace smb
