#pragma once
// The hidden temporary files that copies write before a file takes its real name
// (".~lanxfer-….part"), and the removal of those that a copy left behind when it
// could not clean up (a crash, a lost link, a killed worker).
//
// A temporary's name says who writes it: this machine, its boot, the process and
// when that process started. A later copy into the same folder removes the ones
// whose writer is gone for certain: written on this machine, and by a process of
// an earlier boot, or one that no longer runs (or whose number now belongs to a
// later process). Temporaries of other machines, of running processes, and names
// of any other form are never touched: there is no telling whether their copy
// still goes on. On a share a writer's open file cannot be deleted either.

#include "platform/shell/ShellFileOperation.h"

#include <optional>
#include <string>

namespace shell {

struct TemporaryOwner {
    std::string host; // 8 hex digits of the machine id
    std::string boot; // 8 hex digits of the boot id
    long pid = 0;
    unsigned long long started = 0; // the process's start time, in clock ticks since boot

    static TemporaryOwner thisProcess();
    // Another process of this machine and boot (started 0 when it does not run).
    static TemporaryOwner ofProcess(long pid);
    // The owner a name gives, nothing for a name of another form.
    static std::optional<TemporaryOwner> ofName(const std::string& name);
    bool operator==(const TemporaryOwner&) const = default;
};

// A fresh name for a temporary file of this process (or of `owner`).
std::string makeTemporaryName();
std::string makeTemporaryName(const TemporaryOwner& owner);

// Whether a temporary's writer is gone for certain (see above).
bool isStaleTemporary(const std::string& name);

// Removes a temporary of this process; one that cannot be removed now (the
// target is out of reach) is kept in mind and tried again by the next sweep of
// its folder.
void removeTemporary(FileSystem& fs, const FsPath& temporary);

// Before a copy writes into `folder`: removes the stale temporaries there. The
// folder is listed at most once a minute per process (a folder this process made
// needs none); what this process itself could not remove is tried again every
// time.
void sweepStaleTemporaries(FileSystem& fs, const FsPath& folder);
// A folder this process has just made holds no temporaries.
void noteFreshFolder(const FsPath& folder);

} // namespace shell
