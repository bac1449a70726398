#include "platform/shell/SmbFolders.h"

#include "platform/smb/SmbBrowseContext.h"
#include "platform/smb/SmbContext.h"
#include "platform/smb/SmbFiles.h"
#include "platform/win32/Names.h"

#include <libsmbclient.h>

#include <cerrno>
#include <memory>

namespace shell {

namespace {

QString fromUtf8(const std::string& utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

smb::SmbBrowseContext& browse() { return smb::SmbBrowseContext::shared(); }

QString knownWorkgroup(const ShellItem& item, const std::string& server)
{
    return item.workgroup.isEmpty() ? fromUtf8(smb::SmbBrowseContext::workgroupOf(server)) : item.workgroup;
}

ShellItem computerItem(const std::string& server, const QString& workgroup)
{
    ShellItem item{ItemKind::Computer, QStringLiteral("\\\\") + fromUtf8(server), fromUtf8(server)};
    item.workgroup = workgroup;
    return item;
}

ShellItem smbItem(const smb::UncPath& path, const QString& workgroup, bool folder)
{
    ShellItem item{ItemKind::SmbPath, path.qtext(), fromUtf8(path.parts.empty() ? path.share : path.parts.back()),
                   folder};
    item.workgroup = workgroup;
    return item;
}

// The server's share list: a guest first, then what the user gives when asked.
int listShares(const std::string& server, bool askUser, smb::SmbListing& listing)
{
    const std::string url = "smb://" + smb::encodeUrlComponent(server) + "/";
    return smb::withServer(
        server, std::string(),
        [&](const std::shared_ptr<smb::SmbContext>& context) {
            listing = context->list(url);
            return listing.error;
        },
        askUser);
}

bool visibleShare(const smb::SmbDirEntry& e)
{
    // IPC and communication shares are no folders.
    return (e.type == SMBC_FILE_SHARE || e.type == SMBC_PRINTER_SHARE) && win32::isListedShare(e.name);
}

// The names below the server as the server spells them; `path` keeps what was
// typed where the server's listing does not say.
void respell(smb::UncPath& path)
{
    smb::SmbListing shares;
    if (listShares(path.server, false, shares) == 0)
        for (const smb::SmbDirEntry& e : shares.entries)
            if (e.type == SMBC_FILE_SHARE && fromUtf8(e.name).compare(fromUtf8(path.share), Qt::CaseInsensitive) == 0)
                path.share = e.name;
    smb::UncPath parent = path;
    parent.parts.clear();
    for (std::string& name : path.parts) {
        std::vector<smb::SmbDirItem> entries;
        if (smb::smbListDir(parent.qtext(), entries) == 0)
            for (const smb::SmbDirItem& e : entries)
                if (e.name.compare(fromUtf8(name), Qt::CaseInsensitive) == 0)
                    name = e.name.toStdString();
        parent.parts.push_back(name);
    }
}

bool deleteTree(const QString& unc, bool folder, bool link)
{
    if (!folder)
        return smb::smbUnlink(unc) == 0;
    if (!link) {
        // A reparse point is removed itself; what it leads to is left alone.
        std::vector<smb::SmbDirItem> entries;
        if (smb::smbListDir(unc, entries) != 0)
            return false;
        bool ok = true;
        for (const smb::SmbDirItem& e : entries)
            ok = deleteTree(unc + QLatin1Char('\\') + e.name, e.isDir, e.link) && ok;
        if (!ok)
            return false;
    }
    return smb::smbRmdir(unc) == 0;
}

} // namespace

bool resolveUncFolder(const QString& text, ShellItem& item)
{
    std::optional<smb::UncPath> path = smb::parseUnc(text);
    if (!path)
        return false;
    if (path->share.empty()) {
        // A computer is there when it answers for its shares, a refusal included.
        smb::SmbListing shares;
        const int err = listShares(path->server, false, shares);
        if (err && err != EACCES && err != EPERM)
            return false;
        item = computerItem(path->server, fromUtf8(smb::SmbBrowseContext::workgroupOf(path->server)));
        return true;
    }
    // A look at the folder itself, not its contents: a share whose listing is
    // refused is still a folder to show (with nothing in it).
    const smb::SmbStat st = smb::smbStat(path->qtext());
    if (st.error || !st.isDir)
        return false;
    respell(*path);
    item = smbItem(*path, fromUtf8(smb::SmbBrowseContext::workgroupOf(path->server)), true);
    return true;
}

bool listNetwork(std::vector<ShellItem>& items)
{
    items.clear();
    const smb::SmbListing listing = browse().workgroups();
    // No master browser answering, or no network up, is a network without workgroups.
    if (listing.error == ENOENT || listing.error == ENETDOWN)
        return true;
    if (listing.error)
        return false;
    for (const smb::SmbDirEntry& e : listing.entries)
        if (e.type == SMBC_WORKGROUP && !e.name.empty())
            items.push_back({ItemKind::Workgroup, fromUtf8(e.name), fromUtf8(e.name)});
    return true;
}

bool listWorkgroup(const ShellItem& workgroup, std::vector<ShellItem>& items)
{
    items.clear();
    const smb::SmbListing listing = browse().computers(workgroup.path.toStdString());
    if (listing.error)
        return false;
    for (const smb::SmbDirEntry& e : listing.entries)
        if (e.type == SMBC_SERVER && !e.name.empty())
            items.push_back(computerItem(e.name, workgroup.path));
    return true;
}

bool listComputer(const ShellItem& computer, std::vector<ShellItem>& items)
{
    items.clear();
    std::optional<smb::UncPath> path = smb::parseUnc(computer.path);
    if (!path)
        return false;
    smb::SmbListing listing;
    if (listShares(path->server, true, listing) != 0)
        return false;
    const QString workgroup = knownWorkgroup(computer, path->server);
    for (const smb::SmbDirEntry& e : listing.entries) {
        if (!visibleShare(e))
            continue;
        smb::UncPath share = *path;
        share.share = e.name;
        share.parts.clear();
        items.push_back(smbItem(share, workgroup, e.type == SMBC_FILE_SHARE));
    }
    return true;
}

bool listSmbFolder(const ShellItem& folder, std::vector<ShellItem>& items)
{
    items.clear();
    if (!folder.folder)
        return false;
    std::vector<smb::SmbDirItem> entries;
    if (smb::smbListDir(folder.path, entries) != 0)
        return false;
    for (const smb::SmbDirItem& e : entries) {
        ShellItem child{ItemKind::SmbPath, folder.path + QLatin1Char('\\') + e.name, e.name, e.isDir};
        child.workgroup = folder.workgroup;
        child.hidden = e.hidden;
        child.size = e.isDir ? -1 : e.size;
        child.modified = e.mtime;
        items.push_back(child);
    }
    return true;
}

bool smbParentFolder(const ShellItem& item, ShellItem& parent)
{
    std::optional<smb::UncPath> path = smb::parseUnc(item.path);
    if (item.kind == ItemKind::Computer) {
        const QString workgroup = path ? knownWorkgroup(item, path->server) : item.workgroup;
        parent = workgroup.isEmpty() ? networkItem() : ShellItem{ItemKind::Workgroup, workgroup, workgroup};
        return true;
    }
    if (!path) {
        parent = networkItem();
        return true;
    }
    if (path->parts.empty()) {
        parent = computerItem(path->server, knownWorkgroup(item, path->server));
        return true;
    }
    path->parts.pop_back();
    parent = smbItem(*path, item.workgroup, true);
    return true;
}

bool canRenameOrDeleteSmb(const ShellItem& item)
{
    if (item.kind != ItemKind::SmbPath)
        return false;
    std::optional<smb::UncPath> path = smb::parseUnc(item.path);
    return path && !path->share.empty() && !path->parts.empty();
}

bool renameSmbItem(const ShellItem& item, const QString& newName, ShellItem* renamed)
{
    // The name stays a name: it must not move the item to another folder.
    if (!canRenameOrDeleteSmb(item) || !win32::isSingleName(newName))
        return false;
    std::optional<smb::UncPath> target = smb::parseUnc(item.path);
    target->parts.back() = newName.toStdString();
    const QString to = target->qtext();
    if (to == item.path)
        return true;
    if (smb::smbRename(item.path, to) != 0)
        return false;
    if (renamed) {
        *renamed = item;
        renamed->path = to;
        renamed->displayName = newName;
    }
    return true;
}

bool deleteSmbItem(const ShellItem& item)
{
    if (!canRenameOrDeleteSmb(item))
        return false;
    if (!item.folder)
        return smb::smbUnlink(item.path) == 0;
    // Whether the folder is a link shows only in the listing that holds it.
    std::optional<smb::UncPath> path = smb::parseUnc(item.path);
    const QString name = fromUtf8(path->parts.back());
    path->parts.pop_back();
    std::vector<smb::SmbDirItem> siblings;
    if (smb::smbListDir(path->qtext(), siblings) != 0)
        return false;
    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
        for (const smb::SmbDirItem& e : siblings)
            if (e.name.compare(name, cs) == 0)
                return deleteTree(item.path, e.isDir, e.link);
    return false;
}

} // namespace shell
