#include "platform/shell/ShellNamespace.h"

#include "platform/shell/ShellFileOperation.h"
#include "platform/shell/SmbFolders.h"
#include "platform/win32/Location.h"
#include "platform/win32/Names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <algorithm>

#include <sys/stat.h>

namespace shell {

namespace {
const char* const kMyComputerGuid = "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
const char* const kNetworkGuid = "::{208D2C60-3AEA-1069-A2D7-08002B30309D}";
const char* const kInternetGuid = "::{871C5380-42A0-1069-A2EA-08002B30309D}";

// Both spellings count, since a UNC path may arrive with either separator. Two separators alone
// name no server and are left to the local path branch.
bool isUncText(const QString& text)
{
    return text.size() > 2 && (text.startsWith(QStringLiteral("\\\\")) || text.startsWith(QStringLiteral("//")));
}

// File systems a user would call a drive; the kernel's own pseudo file systems
// and memory-backed ones are not.
bool isUserFileSystem(const QStorageInfo& volume)
{
    static const char* const kSkipped[] = {"proc", "sysfs", "cgroup", "cgroup2", "tmpfs", "devtmpfs", "devpts",
                                           "securityfs", "pstore", "bpf", "debugfs", "tracefs", "mqueue",
                                           "hugetlbfs", "fusectl", "configfs", "autofs", "binfmt_misc",
                                           "overlay", "squashfs", "nsfs", "ramfs", "efivarfs", "rpc_pipefs"};
    const QByteArray type = volume.fileSystemType();
    for (const char* skipped : kSkipped)
        if (type == skipped)
            return false;
    const QString root = volume.rootPath();
    // A single file bound over another (as network namespaces do with /etc files)
    // is no drive.
    if (!QFileInfo(root).isDir())
        return false;
    return !root.startsWith(QStringLiteral("/proc")) && !root.startsWith(QStringLiteral("/sys")) &&
           !root.startsWith(QStringLiteral("/dev")) && !root.startsWith(QStringLiteral("/run"));
}
// The folder's entries by their bytes, so that every name shows, also one that
// is no UTF-8; a link shows as what it leads to.
bool listLocalFolder(const win32::Location& folder, std::vector<ShellItem>& items)
{
    std::vector<std::string> names;
    if (makeLocalFileSystem()->list(folder, names) != 0)
        return false;
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const win32::Location where = folder.child(name);
        struct stat st {};
        if (::stat(where.posix().c_str(), &st) != 0 && ::lstat(where.posix().c_str(), &st) != 0)
            continue;
        const bool isDir = S_ISDIR(st.st_mode);
        ShellItem child{ItemKind::LocalPath, where.posixText(), win32::localNameText(name, false), isDir};
        child.hidden = name[0] == '.';
        child.size = isDir ? -1 : qint64(st.st_size);
        child.modified = qint64(st.st_mtime);
        items.push_back(child);
    }
    return true;
}
} // namespace

QString desktopFolder()
{
    const QString xdg = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return !xdg.isEmpty() && QFileInfo(xdg).isDir() ? xdg : QDir::homePath();
}

AnsiString ShellItem::parsingName() const
{
    switch (kind) {
    case ItemKind::Desktop: {
        // The desktop's own folder on disk, as the file manager shows it.
        return win32::Location::fromPosixText(desktopFolder()).text();
    }
    case ItemKind::MyComputer: return kMyComputerGuid;
    case ItemKind::Network: return kNetworkGuid;
    case ItemKind::Internet: return kInternetGuid;
    case ItemKind::Workgroup: return AnsiString(kNetworkGuid) + "\\" + vcl::fromQString(displayName);
    case ItemKind::Drive:
    case ItemKind::LocalPath: return win32::Location::fromPosixText(path).text();
    case ItemKind::Computer:
    case ItemKind::SmbPath: return vcl::fromQString(path);
    }
    return AnsiString();
}

// These four have an empty path, so operator== tells them apart by kind alone.
ShellItem desktopItem() { return {ItemKind::Desktop, QString(), QStringLiteral("Desktop")}; }
ShellItem myComputerItem() { return {ItemKind::MyComputer, QString(), QStringLiteral("My Computer")}; }
ShellItem networkItem() { return {ItemKind::Network, QString(), QStringLiteral("My Network Places")}; }
ShellItem internetItem() { return {ItemKind::Internet, QString(), QStringLiteral("Internet")}; }

bool resolveRoot(const AnsiString& rootText, ShellItem& item)
{
    const QString text = vcl::toQString(rootText);
    if (text.compare(QStringLiteral("rfDesktop"), Qt::CaseInsensitive) == 0) {
        item = desktopItem();
        return true;
    }
    if (text.compare(QStringLiteral("rfMyComputer"), Qt::CaseInsensitive) == 0) {
        item = myComputerItem();
        return true;
    }
    if (text.compare(QStringLiteral("rfNetwork"), Qt::CaseInsensitive) == 0) {
        item = networkItem();
        return true;
    }
    if (text.compare(QStringLiteral("rfInternet"), Qt::CaseInsensitive) == 0) {
        item = internetItem();
        return true;
    }
    if (isUncText(text))
        return resolveUncFolder(text, item);
    win32::Location where;
    struct stat st {};
    if (win32::Location::parse(rootText, where) != 0 || where.smb || ::stat(where.posix().c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode))
        return false;
    const QString posix = where.posixText();
    item = {ItemKind::LocalPath, posix, where.parts.empty() ? posix : win32::localNameText(where.name(), false)};
    return true;
}

bool listFolder(const ShellItem& folder, std::vector<ShellItem>& items)
{
    items.clear();
    switch (folder.kind) {
    case ItemKind::Desktop:
        items.push_back(myComputerItem());
        items.push_back(networkItem());
        items.push_back(internetItem());
        // Then the files of the desktop's own folder, so that what is copied there shows.
        listLocalFolder(win32::Location::fromPosixText(desktopFolder()), items);
        return true;
    case ItemKind::MyComputer: {
        items.push_back({ItemKind::Drive, QDir::homePath(), QStringLiteral("Home (%1)").arg(QDir::homePath())});
        for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
            if (!volume.isValid() || !volume.isReady() || !isUserFileSystem(volume))
                continue;
            const QString root = volume.rootPath();
            QString name = volume.displayName();
            if (name.isEmpty() || name == root)
                name = root == QStringLiteral("/") ? QStringLiteral("File System (/)")
                                                   : QStringLiteral("%1 (%2)").arg(QFileInfo(root).fileName(), root);
            items.push_back({ItemKind::Drive, root, name});
        }
        return true;
    }
    case ItemKind::Internet: return true;
    case ItemKind::Network: return listNetwork(items);
    case ItemKind::Workgroup: return listWorkgroup(folder, items);
    case ItemKind::Computer: return listComputer(folder, items);
    case ItemKind::SmbPath: return listSmbFolder(folder, items);
    case ItemKind::Drive:
    case ItemKind::LocalPath: {
        return listLocalFolder(win32::Location::fromPosixText(folder.path), items);
    }
    }
    return false;
}

bool parentFolder(const ShellItem& item, ShellItem& parent)
{
    switch (item.kind) {
    case ItemKind::Desktop: return false;
    case ItemKind::MyComputer:
    case ItemKind::Network:
    case ItemKind::Internet: parent = desktopItem(); return true;
    // The kind decides, not the path: from the home drive "/home/ann" the way up is My Computer,
    // while the same path as a LocalPath leads to "/home".
    case ItemKind::Drive: parent = myComputerItem(); return true;
    case ItemKind::LocalPath: {
        const QString up = QFileInfo(item.path).absolutePath();
        // The root directory is its own parent, and this equality is how it is recognised; without
        // the test, going up would stay at "/" for good.
        if (up == item.path) {
            parent = myComputerItem();
            return true;
        }
        const QFileInfo info(up);
        parent = {ItemKind::LocalPath, up, info.fileName().isEmpty() ? up : info.fileName()};
        return true;
    }
    case ItemKind::Workgroup: parent = networkItem(); return true;
    case ItemKind::Computer:
    case ItemKind::SmbPath: return smbParentFolder(item, parent);
    }
    return false;
}

// Drives are a kind of their own, so the home folder as listed in My Computer can be neither
// renamed nor deleted.
bool canRenameOrDelete(const ShellItem& item)
{
    return item.kind == ItemKind::LocalPath || canRenameOrDeleteSmb(item);
}

bool renameItem(const ShellItem& item, const QString& newName, ShellItem* renamed)
{
    if (item.kind == ItemKind::SmbPath)
        return renameSmbItem(item, newName, renamed);
    if (!canRenameOrDelete(item))
        return false;
    // The name stays a name: it must not move the item to another folder.
    if (!win32::isSingleName(newName))
        return false;
    const QFileInfo info(item.path);
    if (!info.exists() && !info.isSymLink())
        return false;
    const QString target = info.absolutePath() + QLatin1Char('/') + newName;
    if (target == item.path)
        return true;
    const QFileInfo existing(target);
    // Only the item itself may hold the new name (a change of case on a file
    // system that ignores case).
    if ((existing.exists() || existing.isSymLink()) &&
        (target.compare(item.path, Qt::CaseInsensitive) != 0 ||
         existing.canonicalFilePath() != info.canonicalFilePath()))
        return false;
    if (!QDir().rename(item.path, target))
        return false;
    if (renamed) {
        *renamed = item;
        renamed->path = target;
        renamed->displayName = newName;
        renamed->hidden = newName.startsWith(QLatin1Char('.'));
    }
    return true;
}

bool deleteItem(const ShellItem& item)
{
    if (item.kind == ItemKind::SmbPath)
        return deleteSmbItem(item);
    if (!canRenameOrDelete(item))
        return false;
    const QFileInfo info(item.path);
    // The link test must come first: isDir() is true for a link to a folder, and the recursive
    // removal would then work on the folder it leads to. QFile::remove() takes away just the link.
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(item.path);
    // removeRecursively() removes links inside the folder without following them.
    return QDir(item.path).removeRecursively();
}

} // namespace shell
