#pragma once
// The copy engine's file system over SMB shares (platform/smb/SmbFiles). Used in
// the copy worker only: in the GUI process libsmbclient belongs to the GUI thread.

#include "platform/shell/ShellFileOperation.h"

namespace shell::worker {

std::unique_ptr<FileSystem> makeSmbFileSystem();

} // namespace shell::worker
