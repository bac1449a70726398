#include "platform/smb/SmbContext.h"

#include <libsmbclient.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <memory>
#include <net/if.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace smb {

// Recursive because a caller that already holds it for list() reaches get(), which locks it again
// when it creates the context.
std::recursive_mutex& libraryMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

namespace {

// Text that is no number counts as 0 through atoi, and a negative level is raised to 0.
int debugLevel()
{
    const char* value = std::getenv("LANXFER_SMB_DEBUG");
    if (!value || !*value)
        return 0;
    return std::max(0, std::atoi(value));
}

constexpr char kStatePrefix[] = "lanxfer-smb-";

// Removes the folders that processes no longer running left in `parent`. A live
// process holds a lock on its folder for as long as it runs, so a folder whose
// lock can be taken belongs to a process that has gone (killed, say) and nothing
// else reads it.
void removeAbandonedStates(const QString& parent)
{
    const QByteArray parentPath = QFile::encodeName(parent);
    DIR* dir = opendir(parentPath.constData());
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, kStatePrefix, sizeof kStatePrefix - 1) != 0)
            continue;
        int fd = openat(dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        bool ours = fstat(fd, &st) == 0 && st.st_uid == geteuid();
        if (ours && flock(fd, LOCK_EX | LOCK_NB) == 0)
            QDir(parent + QLatin1Char('/') + QFile::decodeName(entry->d_name)).removeRecursively();
        close(fd);
    }
    closedir(dir);
}

// The user's own smb.conf, else the machine's; empty when there is neither.
QString userConfigurationPath()
{
    const QString own = QDir::homePath() + QStringLiteral("/.smb/smb.conf");
    const QString system = QStringLiteral("/etc/samba/smb.conf");
    return QFile::exists(own) ? own : (QFile::exists(system) ? system : QString());
}

// The configuration libsmbclient loads: the user's own smb.conf (where there is
// one), then the settings this program relies on, which win where both speak.
// It lives in a folder of this process's own, beside the library's state: its
// name cache among it, which would otherwise be the machine's, shared with every
// other program and kept for minutes, so that names learnt on another network
// (or by another run) could send us to the wrong computer.
class ClientConfiguration {
public:
    ClientConfiguration()
    {
        const QString parent = QDir::tempPath();
        removeAbandonedStates(parent);
        // Made under a name the sweep above skips, locked, then given its real
        // name: another process starting at the same moment never sees it unlocked.
        QByteArray staging = QFile::encodeName(parent + QStringLiteral("/.") + QLatin1String(kStatePrefix) +
                                               QStringLiteral("XXXXXX"));
        if (!mkdtemp(staging.data()))
            return;
        m_lock = open(staging.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QString named = parent + QLatin1Char('/') + QLatin1String(kStatePrefix) +
                        QFile::decodeName(staging).section(QLatin1Char('-'), -1);
        if (m_lock < 0 || flock(m_lock, LOCK_EX) != 0 ||
            std::rename(staging.constData(), QFile::encodeName(named).constData()) != 0) {
            QDir(QFile::decodeName(staging)).removeRecursively();
            return;
        }
        m_directory = named;
        const std::string state = QFile::encodeName(named).toStdString();

        std::string text;
        const QString user = userConfigurationPath();
        if (!user.isEmpty())
            text += "[global]\n\tinclude = " + user.toStdString() + "\n";
        text += "[global]\n"
                "\tclient min protocol = " + std::string(kDefaultMinProtocol) + "\n"
                "\tclient max protocol = " + std::string(kDefaultMaxProtocol) + "\n"
                // NetBIOS names first: a LAN's computers are found by broadcast; DNS
                // last, for names the LAN does not know.
                "\tname resolve order = lmhosts wins bcast host\n"
                "\tdisable netbios = no\n"
                "\tclient use kerberos = off\n"
                // NetBIOS names (workgroups and computers in browse lists and name
                // queries) travel in the sender's OEM code page: GBK (936) on the
                // Chinese Windows networks this program is for.
                "\tdos charset = CP936\n"
                "\tunix charset = UTF-8\n"
                // Names are looked up afresh for each new connection: a computer
                // that has gone then fails at once, where a remembered address
                // would have the library wait 20 s for its connection.
                "\tname cache timeout = 0\n"
                "\tlock directory = " + state + "\n"
                "\tstate directory = " + state + "\n"
                "\tcache directory = " + state + "\n"
                "\tlog level = " + std::to_string(debugLevel()) + "\n";
        QFile file(named + QStringLiteral("/smb.conf"));
        if (file.open(QIODevice::WriteOnly) && file.write(text.data(), qint64(text.size())) == qint64(text.size()))
            m_path = QFile::encodeName(file.fileName()).toStdString();
    }

    ~ClientConfiguration()
    {
        if (!m_directory.isEmpty())
            QDir(m_directory).removeRecursively();
        if (m_lock >= 0)
            close(m_lock);
    }

    std::string path() const { return m_path; }
    QString directory() const { return m_directory; }

private:
    QString m_directory;
    std::string m_path;
    int m_lock = -1;
};

ClientConfiguration& configuration()
{
    static ClientConfiguration config;
    return config;
}

// Cuts the text to fit and always terminates it: with size 4, "guest" becomes "gue" and a NUL. A
// size of 0 or less leaves the target untouched, as there is no room even for the NUL.
void copyText(char* target, int size, const std::string& text)
{
    if (size <= 0)
        return;
    std::size_t n = std::min<std::size_t>(text.size(), std::size_t(size - 1));
    std::memcpy(target, text.data(), n);
    target[n] = 0;
}

} // namespace

std::string privateStateDirectory()
{
    return QFile::encodeName(configuration().directory()).toStdString();
}

bool configurationNamesWinsServer()
{
    QFile file(userConfigurationPath());
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine(4096)).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        QString name = line.left(eq).simplified().toLower();
        if (name == QLatin1String("wins server") && !line.mid(eq + 1).trimmed().isEmpty())
            return true;
    }
    return false;
}

bool networkInterfacesUp()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool up = false;
    // Stops at the first match. Entries may have no address at all, hence the null test before
    // sa_family is read; link-layer entries do not count.
    for (ifaddrs* i = list; i && !up; i = i->ifa_next)
        up = (i->ifa_flags & IFF_UP) && i->ifa_addr &&
             (i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6);
    freeifaddrs(list);
    return up;
}

SmbContext::SmbContext(Logon logon, int timeoutMs) : m_logon(logon), m_timeoutMs(timeoutMs) {}

SmbContext::~SmbContext()
{
    if (m_context) {
        std::lock_guard lock(libraryMutex());
        smbc_free_context(m_context, 1);
    }
}

SMBCCTX* SmbContext::get()
{
    if (m_context)
        return m_context;
    // libsmbclient ends the whole process when it finds no interface to use.
    if (!networkInterfacesUp()) {
        errno = ENETDOWN;
        return nullptr;
    }
    std::lock_guard lock(libraryMutex());
    SMBCCTX* context = smbc_new_context();
    if (!context)
        return nullptr;
    int level = debugLevel();
    smbc_setDebug(context, level);
    smbc_setOptionDebugToStderr(context, 1);
    // authenticate() gets this pointer back, so the object must stay at its address; the deleted
    // copy operations see to that.
    smbc_setOptionUserData(context, this);
    smbc_setFunctionAuthDataWithContext(context, &SmbContext::authenticate);
    smbc_setOptionUseKerberos(context, 0);
    smbc_setOptionFallbackAfterKerberos(context, 1);
    smbc_setTimeout(context, m_timeoutMs);
    if (!smbc_init_context(context)) {
        // Freeing the context may change errno, which callers read as the reason for the null
        // result.
        int err = errno;
        smbc_free_context(context, 0);
        errno = err;
        return nullptr;
    }
    // After init: init loads the default configuration, this replaces it.
    std::string config = configuration().path();
    if (!config.empty())
        smbc_setConfiguration(context, config.c_str());
    smbc_setDebug(context, level);
    // Even at level 0 the library prints some of its own failures; they are the
    // program's results here, not messages for whoever started it.
    if (level == 0)
        smbc_setLogCallback(context, nullptr, [](void*, int, const char*) {});
    // Set after the configuration, which carries a range of its own, and needed as well when no
    // configuration file could be written.
    smbc_setOptionProtocols(context, kDefaultMinProtocol, kDefaultMaxProtocol);
    // No user name of our own: an anonymous logon unless credentials are given,
    // never the login name of whoever runs the program.
    smbc_setUser(context, "");
    // Stored only once everything has succeeded, so after a failure the next call starts afresh,
    // for instance when the network has come up.
    m_context = context;
    return m_context;
}

void SmbContext::authenticate(SMBCCTX* context, const char*, const char*, char* workgroup,
                              int workgroupSize, char* user, int userSize, char* password,
                              int passwordSize)
{
    auto* self = static_cast<SmbContext*>(smbc_getOptionUserData(context));
    if (self && self->m_logon == Logon::User && !self->m_logonServer.empty() &&
        useRememberedCredentials(self->m_logonServer, [&](const Credentials& c) {
            if (!c.domain.empty())
                copyText(workgroup, workgroupSize, c.domain);
            copyText(user, userSize, c.user);
            copyText(password, passwordSize, c.password);
        }))
        return;
    copyText(user, userSize, std::string());
    copyText(password, passwordSize, std::string());
}

SmbListing SmbContext::list(const std::string& url)
{
    SmbListing listing;
    SMBCCTX* context = get();
    if (!context) {
        listing.error = errno ? errno : ENOMEM;
        return listing;
    }
    // Cleared so that a value left by an earlier call is not taken for the reason of this failure;
    // if none is set, EIO stands in.
    errno = 0;
    SMBCFILE* dir = smbc_getFunctionOpendir(context)(context, url.c_str());
    if (!dir) {
        listing.error = errno ? errno : EIO;
        return listing;
    }
    while (smbc_dirent* entry = smbc_getFunctionReaddir(context)(context, dir)) {
        SmbDirEntry e;
        e.type = entry->smbc_type;
        // The name ends at its first NUL or after namelen bytes, whichever comes first; a namelen
        // of 0 allows up to 1024. It is copied because the entry belongs to the library.
        e.name.assign(entry->name, strnlen(entry->name, entry->namelen ? entry->namelen : 1024));
        if (entry->comment && entry->commentlen > 0)
            e.comment.assign(entry->comment, strnlen(entry->comment, entry->commentlen));
        listing.entries.push_back(std::move(e));
    }
    smbc_getFunctionClosedir(context)(context, dir);
    return listing;
}

} // namespace smb
