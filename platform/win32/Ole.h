#pragma once
// OLE and COM initialisation of the GUI thread. Nothing here needs COM itself;
// the calls record that the thread was initialised in the single-threaded
// apartment, as the shell views and operations expect.

#include "platform/win32/Win32.h"

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;

HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();

namespace win32 {
bool oleInitializedOnThisThread();
bool comInitializedOnThisThread();
} // namespace win32
