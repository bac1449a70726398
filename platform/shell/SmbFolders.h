#pragma once
// The network part of the shell's namespace: Network → workgroups → computers →
// shares → folders and files, over the NetBIOS browse lists and SMB2/3.
//
// Items: a Workgroup's path is its name; a Computer's path is "\\SERVER"; an
// SmbPath's path is "\\SERVER\share\…", with the names spelled as the server
// gives them. A print share is an SmbPath that is no folder. Computers and
// SmbPaths carry the workgroup that listed them when it is known, so that going
// up from a share leads through that workgroup.

#include "platform/shell/ShellNamespace.h"

namespace shell {

// A UNC text ("\\PC", "\\PC\share", "\\PC\share\dir"; '/' as well) as a folder:
// false for a server or share that does not answer, a path that is no folder, or
// a share the user is refused (the credential prompt cancelled included).
bool resolveUncFolder(const QString& text, ShellItem& item);

bool listNetwork(std::vector<ShellItem>& items);
bool listWorkgroup(const ShellItem& workgroup, std::vector<ShellItem>& items);
bool listComputer(const ShellItem& computer, std::vector<ShellItem>& items);
bool listSmbFolder(const ShellItem& folder, std::vector<ShellItem>& items);

// SmbPath → the folder above it → the share → the Computer; Computer → its
// Workgroup when known, else Network.
bool smbParentFolder(const ShellItem& item, ShellItem& parent);

// Files and folders inside a share; not the share itself, not a print share.
bool canRenameOrDeleteSmb(const ShellItem& item);
bool renameSmbItem(const ShellItem& item, const QString& newName, ShellItem* renamed);
bool deleteSmbItem(const ShellItem& item);

} // namespace shell
