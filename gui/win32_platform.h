// The Win32 side of editor windows: a child window of a class registered per
// plug-in module, painted on WM_PAINT from the window's backing surface (a DIB
// section) with one block transfer, and an OLE drop target. The same
// functions as the X11 backend (x11_platform.h), for EditorWindow.
#pragma once

#include <string>

#include "canvas.h"
#include "pixel_surface.h"

class EditorWindow;

namespace win32 {

class WindowSurface;

// A visible child window of parent (an HWND), width x height, showing backing
// (re-pointed at the window's DIB section). Null when parent is not a window.
WindowSurface* createWindow(EditorWindow& owner, NativeWindow parent, int width, int height, PixelSurface& backing);
// Destroys the window (unless it is gone already); the module's window class
// is unregistered with its last window.
void destroyWindow(WindowSurface* window);
NativeWindow handleOf(const WindowSurface* window);
// Whether the window is still there (its parent may have taken it down with itself).
bool stillExists(const WindowSurface* window);
// Puts area of the backing surface on screen.
void present(WindowSurface* window, PixelRect area);
// Registers (or revokes) the window as an OLE drop target.
void setDropAware(WindowSurface* window, bool aware);
// The pointer in window coordinates and the buttons and modifiers held, as
// the system sees them now.
bool queryPointer(const WindowSurface* window, PixelPoint& where, MouseButtons& buttons);
// The host's message loop delivers our messages: nothing to do.
void pumpEvents();
// Dispatches one pending paint message of this thread, if any.
bool dispatchOnePaint();
// Open native windows of this module (for tests).
int openWindowCount();
// The module's window class name, "Plugin" and the module handle in hex.
const char* windowClassName();

// The file a shortcut (.lnk, any case) points to, as UTF-8; other names, and
// shortcuts that do not resolve, come back unchanged. Needs COM on the thread.
std::string resolveShortcut(const std::string& utf8Name);
// Text conversions between UTF-8 and the system's UTF-16.
std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);

}  // namespace win32
