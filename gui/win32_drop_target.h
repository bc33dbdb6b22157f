// Files dragged from the desktop onto an editor window: an OLE drop target
// that reads the dropped names, resolves shortcuts and offers them to the
// widget under the pointer.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <string>
#include <vector>

namespace win32 {

// Registers a new drop target for the window; null when OLE refuses (the
// host's thread has not initialised OLE).
IDropTarget* registerDropTarget(HWND hwnd);
// Revokes the registration; the target lives on until OLE releases it, and
// then does nothing.
void revokeDropTarget(IDropTarget* target, HWND hwnd);

// The window side of a drop (win32_platform.cpp): offers names to the editor
// window of hwnd at the screen point; false when the window is gone or no
// widget took them.
bool dropFilesOn(HWND hwnd, const std::vector<std::string>& names, POINT screen);

}  // namespace win32
