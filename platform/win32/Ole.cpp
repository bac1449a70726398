/*
 * Counts OLE and COM initialisation per thread. OleInitialize takes a COM count too and
 * OleUninitialize gives it back, so calls must pair up; S_OK marks a count's first call, S_FALSE a
 * repeat.
 */
#include "platform/win32/Ole.h"

namespace {
thread_local int t_oleCount = 0;
thread_local int t_comCount = 0;
} // namespace

HRESULT OleInitialize(LPVOID)
{
    ++t_comCount;
    return t_oleCount++ == 0 ? S_OK : S_FALSE;
}

void OleUninitialize()
{
    if (t_oleCount > 0)
        --t_oleCount;
    CoUninitialize();
}

HRESULT CoInitialize(LPVOID) { return t_comCount++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize()
{
    if (t_comCount > 0)
        --t_comCount;
}

namespace win32 {
bool oleInitializedOnThisThread() { return t_oleCount > 0; }
bool comInitializedOnThisThread() { return t_comCount > 0; }
} // namespace win32
