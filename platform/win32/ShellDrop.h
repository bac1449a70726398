#pragma once
// Files dropped from the desktop's file manager. A window registered with
// DragAcceptFiles receives each drop as a WM_DROPFILES message on the platform's
// queue, whose wParam is the drop handle.

#include "platform/win32/Win32.h"

#include <string>
#include <vector>

void DragAcceptFiles(HWND hWnd, BOOL accept);
// With index 0xFFFFFFFF: the number of files. Otherwise copies the path of file
// `index` (at most size - 1 bytes, then a zero) and returns the bytes copied.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT size);
// The drop point in the client coordinates of the window the drop went to; TRUE
// when it lies in the client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);

namespace win32 {
// Whether a window takes dropped files.
bool acceptsDroppedFiles(HWND hWnd);
// Makes a drop handle as the file manager's drop does: paths in the platform's
// code page and path syntax, point in the target window's client coordinates.
HDROP makeDrop(const std::vector<std::string>& paths, POINT point, bool inClientArea = true);
// Drop handles made and not yet finished.
int liveDropCount();
} // namespace win32
