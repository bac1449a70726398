#include "platform/smb/SmbBrowseContext.h"

#include <libsmbclient.h>

#include <cerrno>

namespace smb {

SmbListing SmbBrowseContext::workgroups() { return listOverNt1("smb://"); }

SmbListing SmbBrowseContext::computers(const std::string& workgroupUtf8)
{
    return listOverNt1("smb://" + encodeUrlComponent(workgroupUtf8) + "/");
}

SmbListing SmbBrowseContext::listOverNt1(const std::string& url)
{
    std::lock_guard lock(libraryMutex());
    SMBCCTX* context = m_context.get();
    if (!context)
        return {errno ? errno : ENOMEM, {}};
    struct RestoreRange {
        SMBCCTX* context;
        ~RestoreRange() { smbc_setOptionProtocols(context, kDefaultMinProtocol, kDefaultMaxProtocol); }
    } restore{context};
    smbc_setOptionProtocols(context, "NT1", "NT1");
    return m_context.list(url);
}

} // namespace smb
