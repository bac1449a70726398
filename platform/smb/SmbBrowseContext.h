#pragma once
// The NetBIOS browse lists (the network's workgroups, a workgroup's computers)
// exist only over SMB1: libsmbclient passes over a master browser with which it
// negotiated SMB2 or later. libsmbclient's protocol range is process-wide, so this
// context switches it to NT1..NT1 just around its two listings and back at once,
// under the library lock. It always logs on anonymously: no user's password ever
// travels over SMB1.

#include "platform/smb/SmbContext.h"

namespace smb {

class SmbBrowseContext final {
public:
    // The one browse context of the process, which the network provider and the
    // shell's network folders share. Made on first use: nothing touches the
    // network before a listing is asked for.
    static SmbBrowseContext& shared();

    SmbListing workgroups();
    SmbListing computers(const std::string& workgroupUtf8);

    // The workgroup whose computer listing last named the server (names compared
    // without regard to case), empty when none has.
    static std::string workgroupOf(const std::string& serverUtf8);
    // Records the workgroup of a server found some other way.
    static void noteWorkgroup(const std::string& serverUtf8, const std::string& workgroupUtf8);

private:
    SmbListing listOverNt1(const std::string& url);

    SmbContext m_context{SmbContext::Logon::Anonymous};
};

} // namespace smb
