#pragma once
// The shell's namespace: Desktop → { My Computer, Network, Internet }. My Computer
// holds this machine's "drives" (the home folder and the mounted file systems a
// user would recognise); Network holds workgroups → computers → shares → folders;
// Internet is an empty virtual folder.

#include "platform/vcl/System.h"

#include <QString>
#include <vector>

namespace shell {

enum class ItemKind { Desktop, MyComputer, Network, Internet, Drive, LocalPath, Workgroup, Computer, SmbPath };

struct ShellItem {
    ItemKind kind = ItemKind::Desktop;
    // Local items: the POSIX path. Network items: the Win32 UNC text ("\\PC\share\dir").
    QString path;
    QString displayName;
    bool folder = true;
    bool hidden = false;
    qint64 size = -1;
    qint64 modified = 0; // seconds since the epoch, 0 when unknown
    // Computers and SMB items: the workgroup that listed the computer, when known.
    QString workgroup{};

    // The text the shell gives with SHGDN_FORPARSING: a file-system path where the
    // item has one ("\home\ann", "\\PC\share"), "::{…}" for virtual folders
    // (Network, its workgroups).
    AnsiString parsingName() const;
    bool operator==(const ShellItem& other) const { return kind == other.kind && path == other.path; }
};

ShellItem desktopItem();
// The desktop's folder on disk: the user's desktop directory, else the home folder.
QString desktopFolder();
ShellItem myComputerItem();
ShellItem networkItem();
ShellItem internetItem();

// The folder a view's Root text names: "rfDesktop", "rfMyComputer", "rfNetwork",
// "rfInternet", a local path ("\home\ann" or "/home/ann") or a UNC path
// ("\\PC", "\\PC\share\dir"). False when the text names nothing the shell can
// resolve. A UNC path asks the server (and may ask the user for credentials).
bool resolveRoot(const AnsiString& rootText, ShellItem& item);

// The folder's items; false when the folder cannot be listed (the list is then
// empty). Hidden items are included, marked hidden.
bool listFolder(const ShellItem& folder, std::vector<ShellItem>& items);

// The folder above `item`; false at the desktop.
bool parentFolder(const ShellItem& item, ShellItem& parent);

// Whether the shell lets the user rename or delete the item: files and folders
// of a file system, not drives or the namespace's virtual folders.
bool canRenameOrDelete(const ShellItem& item);

// Gives a file or folder a new name in the folder that holds it. False when the
// shell refuses: a name that is empty, "." or "..", holds a path separator, or is
// taken by another item; an item that cannot be renamed; an error of the file
// system. On success `renamed` (when given) describes the item under its new name.
bool renameItem(const ShellItem& item, const QString& newName, ShellItem* renamed = nullptr);

// Deletes a file, or a folder with everything in it. A symbolic link is removed
// itself; what it points to is left alone. False when anything could not be
// deleted.
bool deleteItem(const ShellItem& item);

} // namespace shell
