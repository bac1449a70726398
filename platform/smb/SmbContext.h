#pragma once
// One libsmbclient context with the settings every part of the platform relies on:
// protocol range SMB2_02..SMB3_11, NetBIOS-first name resolution, short timeouts,
// no Kerberos, debug output off unless LANXFER_SMB_DEBUG=<level> is set. A user's
// own smb.conf (a WINS server, say) still applies where it does not conflict.
//
// libsmbclient keeps process-wide state (its loaded configuration and the
// protocol range), so every use is serialised through libraryMutex(), and the
// library is only ever used from the GUI thread.

#include "platform/smb/SmbCredentials.h"
#include "platform/win32/Location.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

using SMBCCTX = struct _SMBCCTX;

namespace smb {

std::recursive_mutex& libraryMutex();

// Percent-encodes one URL component (a workgroup, server, share or file name in
// UTF-8), so that no name from the network can change what a URL addresses.
using win32::encodeUrlComponent;

// The folder of this process's own libsmbclient configuration and state (its
// name cache among them), removed when the process ends, and by the next process
// to start when this one was killed; empty when none could be made.
std::string privateStateDirectory();

// Whether the user's smb.conf names a WINS server, through which libsmbclient can
// find master browsers that no broadcast reaches.
bool configurationNamesWinsServer();

// Whether any network interface (loopback included) is up with an address.
// libsmbclient calls exit() when there is none, so nothing may reach it then.
bool networkInterfacesUp();

constexpr const char* kDefaultMinProtocol = "SMB2_02";
constexpr const char* kDefaultMaxProtocol = "SMB3_11";

// One entry of a directory listing as libsmbclient gives it (SMBC_WORKGROUP,
// SMBC_SERVER, SMBC_FILE_SHARE, …), texts in UTF-8.
struct SmbDirEntry {
    unsigned int type = 0;
    std::string name;
    std::string comment;
};

struct SmbListing {
    int error = 0; // errno of a failed listing
    std::vector<SmbDirEntry> entries;
};

class SmbContext final {
public:
    enum class Logon {
        Anonymous, // never sends a user's name or password
        User,      // sends what is remembered for the server set with logOnAs(), else anonymous
    };

    explicit SmbContext(Logon logon, int timeoutMs = 2000);
    ~SmbContext();
    SmbContext(const SmbContext&) = delete;
    SmbContext& operator=(const SmbContext&) = delete;

    // Created on first use; null when libsmbclient cannot be initialised (errno set).
    SMBCCTX* get();
    // Whether get() has made the library's context.
    bool isSetUp() const { return m_context != nullptr; }

    // Whose remembered credentials (SmbCredentials.h) the next connections of a
    // User context log on with; they are read from there at each logon.
    void logOnAs(const std::string& server) { m_logonServer = server; }

    // Lists one smb:// URL. The caller holds libraryMutex().
    SmbListing list(const std::string& url);

private:
    static void authenticate(SMBCCTX* context, const char* server, const char* share,
                             char* workgroup, int workgroupSize, char* user, int userSize,
                             char* password, int passwordSize);

    Logon m_logon;
    int m_timeoutMs;
    SMBCCTX* m_context = nullptr;
    std::string m_logonServer;
};

} // namespace smb
