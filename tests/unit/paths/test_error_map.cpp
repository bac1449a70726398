// errno → Win32 codes: one cause means different things on this machine, for a
// file on a share and for a network name, and every code has its text.

#include "platform/win32/LastError.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using win32::Addressed;

TEST(ErrorMap, ACauseMapsByWhatThePathAddresses)
{
    struct Case {
        int err;
        DWORD local, shareFile, networkName;
    } cases[] = {
        {0, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SUCCESS},
        // A missing file, but an unknown computer or share when that was the name.
        {ENOENT, ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND, ERROR_BAD_NETPATH},
        {EACCES, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {ELOOP, ERROR_CANT_RESOLVE_FILENAME, ERROR_CANT_RESOLVE_FILENAME, ERROR_CANT_RESOLVE_FILENAME},
        {EIO, ERROR_IO_DEVICE, ERROR_UNEXP_NET_ERR, ERROR_UNEXP_NET_ERR},
        {ECONNREFUSED, ERROR_CONNECTION_REFUSED, ERROR_CONNECTION_REFUSED, ERROR_BAD_NETPATH},
        {ENETDOWN, ERROR_NO_NETWORK, ERROR_UNEXP_NET_ERR, ERROR_BAD_NETPATH},
        {ENOSPC, ERROR_DISK_FULL, ERROR_DISK_FULL, ERROR_DISK_FULL},
        {EXDEV, ERROR_NOT_SAME_DEVICE, ERROR_NOT_SAME_DEVICE, ERROR_NOT_SAME_DEVICE},
        // A cause without a row: this machine's is no network error.
        {EDOM, ERROR_GEN_FAILURE, ERROR_UNEXP_NET_ERR, ERROR_UNEXP_NET_ERR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        EXPECT_EQ(win32::errnoToWin32(c.err, Addressed::ThisMachine), c.local);
        EXPECT_EQ(win32::errnoToWin32(c.err, Addressed::ShareFile), c.shareFile);
        EXPECT_EQ(win32::errnoToWin32(c.err, Addressed::NetworkName), c.networkName);
    }
}

TEST(ErrorMap, EveryCodeTheMapGivesHasItsText)
{
    for (int err = 0; err < 140; ++err)
        for (Addressed where : {Addressed::ThisMachine, Addressed::ShareFile, Addressed::NetworkName}) {
            const DWORD code = win32::errnoToWin32(err, where);
            EXPECT_FALSE(win32::systemMessageText(code).empty()) << "errno " << err << " -> " << code;
        }
}

} // namespace
