#pragma once
// Whether the LAN has NetBIOS browsing at all: one broadcast name query for
// __MSBROWSE__<01>, the group name every local master browser holds, on each
// interface. libsmbclient asks the same question before it reads a browse list,
// but when nobody answers it waits out three tries (about 0.75 s here) before
// it says so; a master browser answers within milliseconds, so the first answer
// ends this wait and its absence is known after one short try.

namespace smb {

enum class MasterBrowsers {
    Answered,  // at least one answered
    Silent,    // the query went out and nobody answered in time
    NotAsked,  // no interface to broadcast on: nothing can be said
};

MasterBrowsers probeMasterBrowsers(int timeoutMs);

} // namespace smb
