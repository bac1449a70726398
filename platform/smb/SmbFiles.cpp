#include "platform/smb/SmbFiles.h"

#include "platform/smb/SmbContext.h"
#include "platform/smb/SmbCredentials.h"
#include "platform/win32/Names.h"

#include <libsmbclient.h>

#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>

namespace smb {

namespace {

// Per request, fixed for a connection when it is made (see setRequestTimeout).
int g_requestTimeoutMs = kListingTimeoutMs;

constexpr uint16_t kAttrHidden = 0x02;
constexpr uint16_t kAttrDirectory = 0x10;
constexpr uint16_t kAttrReparsePoint = 0x400;

// The two codes cover a rejected logon as well as a file the accepted user may not touch, so
// either can lead to a prompt in withServer().
bool refused(int err) { return err == EACCES || err == EPERM; }

// The context in use for each server, and the version of the server's remembered
// credentials it was made for.
struct ServerContext {
    std::shared_ptr<SmbContext> context;
    std::uint64_t version = 0;
};

std::map<std::string, ServerContext>& servers()
{
    static std::map<std::string, ServerContext> contexts;
    return contexts;
}

std::shared_ptr<SmbContext> makeContext(const std::string& server)
{
    auto context = std::make_shared<SmbContext>(SmbContext::Logon::User, g_requestTimeoutMs);
    context->logOnAs(server);
    return context;
}

// The context for a server's current credentials (those remembered, else none).
// A new answer gets a context of its own, so no connection of another logon
// stands in for it.
std::shared_ptr<SmbContext> contextFor(const std::string& server)
{
    const std::uint64_t version = credentialsVersion(server);
    ServerContext& entry = servers()[win32::serverKey(server)];
    if (!entry.context || entry.version != version) {
        entry.context = makeContext(server);
        entry.version = version;
    }
    return entry.context;
}

// Turns a failure that left errno at 0 into a real error; returned as it is, the 0 would read as
// success.
int errnoOr(int fallback) { return errno ? errno : fallback; }

// Runs a call on the path's server, with the path's URL.
int onPath(const QString& unc, bool belowShare,
           const std::function<int(SMBCCTX*, const std::string& url, const std::shared_ptr<SmbContext>&)>& call)
{
    std::optional<UncPath> path = parseUnc(unc);
    if (!path || path->share.empty() || (belowShare && path->parts.empty()))
        return EINVAL;
    const std::string url = path->url();
    return withServer(path->server, path->share, [&](const std::shared_ptr<SmbContext>& context) {
        SMBCCTX* c = context->get();
        if (!c)
            return errnoOr(ENOMEM);
        errno = 0;
        return call(c, url, context);
    });
}

} // namespace

void setRequestTimeout(int ms)
{
    std::lock_guard lock(libraryMutex());
    g_requestTimeoutMs = ms;
}

std::optional<UncPath> parseUnc(const QString& text)
{
    UncPath path;
    if (UncPath::parse(text, path) != 0 || !path.smb)
        return std::nullopt;
    return path;
}

namespace {
// Whether a refusal came from the logon or the share itself, which other
// credentials may pass, rather than from an operation that the logged-on user
// may not do (a write on a read-only share, a denied folder), which no answer
// changes. Asked only after a refusal: the share's root is looked at on the same
// connection.
bool logonRefused(const std::shared_ptr<SmbContext>& context, const std::string& server, const std::string& share)
{
    if (share.empty())
        return true; // a share list is refused only at the logon
    SMBCCTX* c = context->get();
    if (!c)
        return false;
    const std::string url = "smb://" + encodeUrlComponent(server) + "/" + encodeUrlComponent(share);
    struct stat st {};
    errno = 0;
    if (smbc_getFunctionStat(c)(c, url.c_str(), &st) == 0)
        return false;
    return refused(errnoOr(EIO));
}
} // namespace

void dropConnections()
{
    std::lock_guard lock(libraryMutex());
    servers().clear();
}

int withServer(const std::string& server, const std::string& share,
               const std::function<int(const std::shared_ptr<SmbContext>&)>& op, bool askUser, int* answers)
{
    std::lock_guard lock(libraryMutex());
    if (answers)
        *answers = 0;
    // Without an interface libsmbclient ends the process when it sets a context
    // up; a context that is set up has been looked at then (the scan costs more
    // than a request).
    std::shared_ptr<SmbContext> context = contextFor(server);
    if (!context->isSetUp() && !networkInterfacesUp())
        return ENETDOWN;
    int err = op(context);
    // The server refused the guest, or what was remembered: ask the user. An
    // answer is remembered at once (the connections read it from there), and
    // forgotten again when the server refuses it too.
    bool answered = false;
    for (int attempt = 0; askUser && refused(err) && attempt < 3; ++attempt) {
        if (!logonRefused(context, server, share))
            return err;
        std::optional<Credentials> answer = promptForCredentials(server, share);
        if (!answer)
            break;
        if (answers)
            ++*answers;
        rememberCredentials(server, std::move(*answer));
        answered = true;
        context = contextFor(server);
        err = op(context);
    }
    if (answered && refused(err) && logonRefused(context, server, share))
        forgetCredentials(server);
    return err;
}

SmbStat smbStat(const QString& unc)
{
    SmbStat result;
    struct stat st {};
    result.error = onPath(unc, false, [&st](SMBCCTX* c, const std::string& url, const std::shared_ptr<SmbContext>&) {
        return smbc_getFunctionStat(c)(c, url.c_str(), &st) < 0 ? errnoOr(EIO) : 0;
    });
    if (result.error)
        return result;
    result.exists = true;
    result.isDir = S_ISDIR(st.st_mode);
    result.size = result.isDir ? 0 : int64_t(st.st_size);
    result.mtime = int64_t(st.st_mtime);
    result.device = uint64_t(st.st_dev);
    result.inode = uint64_t(st.st_ino);
    return result;
}

int smbListDir(const QString& unc, std::vector<SmbDirItem>& items)
{
    items.clear();
    return onPath(unc, false, [&items](SMBCCTX* c, const std::string& url, const std::shared_ptr<SmbContext>&) {
        items.clear(); // a refused first attempt may be followed by another
        SMBCFILE* dir = smbc_getFunctionOpendir(c)(c, url.c_str());
        if (!dir)
            return errnoOr(EIO);
        while (const libsmb_file_info* info = smbc_getFunctionReaddirPlus(c)(c, dir)) {
            if (!info->name)
                continue;
            const QString name = QString::fromUtf8(info->name);
            // A name that is no single name could make a path address another item.
            if (!win32::isSingleName(std::string_view(info->name)))
                continue;
            SmbDirItem item;
            item.name = name;
            item.isDir = info->attrs & kAttrDirectory;
            item.hidden = info->attrs & kAttrHidden;
            item.link = info->attrs & kAttrReparsePoint;
            item.size = item.isDir ? 0 : int64_t(info->size);
            item.mtime = int64_t(info->mtime_ts.tv_sec);
            items.push_back(std::move(item));
        }
        smbc_getFunctionClosedir(c)(c, dir);
        return 0;
    });
}

int smbMkdir(const QString& unc)
{
    return onPath(unc, true, [](SMBCCTX* c, const std::string& url, const std::shared_ptr<SmbContext>&) {
        return smbc_getFunctionMkdir(c)(c, url.c_str(), 0755) < 0 ? errnoOr(EIO) : 0;
    });
}

int smbRmdir(const QString& unc)
{
    return onPath(unc, true, [](SMBCCTX* c, const std::string& url, const std::shared_ptr<SmbContext>&) {
        return smbc_getFunctionRmdir(c)(c, url.c_str()) < 0 ? errnoOr(EIO) : 0;
    });
}

int smbUnlink(const QString& unc)
{
    return onPath(unc, true, [](SMBCCTX* c, const std::string& url, const std::shared_ptr<SmbContext>&) {
        return smbc_getFunctionUnlink(c)(c, url.c_str()) < 0 ? errnoOr(EIO) : 0;
    });
}

int smbRename(const QString& from, const QString& to)
{
    std::optional<UncPath> source = parseUnc(from);
    std::optional<UncPath> target = parseUnc(to);
    if (!source || !target || source->parts.empty() || target->parts.empty())
        return EINVAL;
    if (win32::serverKey(source->server) != win32::serverKey(target->server) || win32::serverKey(source->share) != win32::serverKey(target->share))
        return EXDEV;
    // libsmbclient replaces a file that holds the new name; a rename never does.
    // The item itself may hold it when only the case of its name changes.
    const bool sameItem = source->parts.size() == target->parts.size() &&
                          source->qtext().compare(target->qtext(), Qt::CaseInsensitive) == 0;
    if (!sameItem) {
        SmbStat existing = smbStat(to);
        if (existing.exists)
            return EEXIST;
        if (existing.error != ENOENT)
            return existing.error;
    }
    const std::string targetUrl = target->url();
    return onPath(from, true, [&targetUrl](SMBCCTX* c, const std::string& url, const std::shared_ptr<SmbContext>&) {
        return smbc_getFunctionRename(c)(c, url.c_str(), c, targetUrl.c_str()) < 0 ? errnoOr(EIO) : 0;
    });
}

SmbReader::SmbReader(const QString& unc)
{
    m_error = onPath(unc, true, [this](SMBCCTX* c, const std::string& url, const std::shared_ptr<SmbContext>& context) {
        SMBCFILE* file = smbc_getFunctionOpen(c)(c, url.c_str(), O_RDONLY, 0);
        if (!file)
            return errnoOr(EIO);
        // Sharing the context keeps it alive until the file is closed, even if a new logon
        // replaces the server's entry in the meantime. Both members are set only after a
        // successful open, so a set m_file implies a usable m_context.
        m_context = context;
        m_file = file;
        return 0;
    });
}

SmbReader::~SmbReader()
{
    if (!m_file)
        return;
    std::lock_guard lock(libraryMutex());
    SMBCCTX* c = m_context->get();
    smbc_getFunctionClose(c)(c, m_file);
}

// Makes a single library call, so it may return fewer bytes than asked for, and 0 at the end of
// the file. After a failed open it returns -1 and keeps the error of the open.
ssize_t SmbReader::read(void* buffer, size_t n)
{
    if (!m_file) {
        m_error = m_error ? m_error : EBADF;
        return -1;
    }
    std::lock_guard lock(libraryMutex());
    SMBCCTX* c = m_context->get();
    errno = 0;
    ssize_t got = smbc_getFunctionRead(c)(c, m_file, buffer, n);
    if (got < 0)
        m_error = errnoOr(EIO);
    return got;
}

SmbWriter::SmbWriter(const QString& unc, Mode mode)
{
    // CreateNew fails with EEXIST if the file is there; otherwise an existing file is emptied at
    // the open, before the first write.
    const int flags = O_WRONLY | O_CREAT | (mode == Mode::CreateNew ? O_EXCL : O_TRUNC);
    m_error = onPath(unc, true, [this, flags](SMBCCTX* c, const std::string& url, const std::shared_ptr<SmbContext>& context) {
        SMBCFILE* file = smbc_getFunctionOpen(c)(c, url.c_str(), flags, 0644);
        if (!file)
            return errnoOr(EIO);
        m_context = context;
        m_file = file;
        return 0;
    });
}

// The result is lost here, so a caller that must know whether the data arrived calls close()
// itself first.
SmbWriter::~SmbWriter() { close(); }

ssize_t SmbWriter::write(const void* buffer, size_t n)
{
    if (!m_file) {
        m_error = m_error ? m_error : EBADF;
        return -1;
    }
    std::lock_guard lock(libraryMutex());
    SMBCCTX* c = m_context->get();
    const char* data = static_cast<const char*>(buffer);
    size_t done = 0;
    // Writes everything or fails: if 60 of 100 bytes are taken, the next round sends 40 from
    // offset 60. A result of 0 counts as an error, since the loop would otherwise never end. After
    // -1, part of the data may already be in the file.
    while (done < n) {
        errno = 0;
        ssize_t put = smbc_getFunctionWrite(c)(c, m_file, data + done, n - done);
        if (put <= 0) {
            m_error = errnoOr(EIO);
            return -1;
        }
        done += size_t(put);
    }
    return ssize_t(n);
}

// May be called repeatedly; later calls just return the stored error.
int SmbWriter::close()
{
    if (!m_file)
        return m_error;
    std::lock_guard lock(libraryMutex());
    SMBCCTX* c = m_context->get();
    errno = 0;
    // An earlier write error takes precedence over one from the close, so a 0 from here means that
    // the open, the writes and the close all succeeded.
    if (smbc_getFunctionClose(c)(c, m_file) < 0 && !m_error)
        m_error = errnoOr(EIO);
    // Dropped even if the close failed, so that the destructor does not close the same handle
    // again.
    m_file = nullptr;
    return m_error;
}

} // namespace smb
