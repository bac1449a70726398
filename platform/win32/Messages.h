#pragma once
// The GUI thread's message queue: messages posted here are taken by the message
// loop, offered to the application's pre-filter, then dispatched to their window.

#include "platform/win32/Win32.h"

BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
