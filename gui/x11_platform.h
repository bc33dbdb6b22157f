// The X11 side of editor windows. One display connection per plug-in module,
// opened with the first native window and closed with the last; the windows
// of the module are found by their X ids on it. Every request that could fail
// on a window the host destroyed runs under an error trap, so no X error ever
// reaches the host's error handler.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"
#include "pixel_surface.h"

class EditorWindow;

namespace x11 {

class WindowSurface;

// A mapped child window of parent, width x height, showing backing (which may
// be re-pointed at shared memory). Null when there is no display or the
// parent is not a window.
WindowSurface* createWindow(EditorWindow& owner, NativeWindow parent, int width, int height, PixelSurface& backing);
// Destroys the X window (unless X already did) and releases the connection
// with the module's last window.
void destroyWindow(WindowSurface* window);
NativeWindow handleOf(const WindowSurface* window);
// Puts area of the backing surface on screen.
void present(WindowSurface* window, PixelRect area);
// Advertises (or withdraws) the window as an XDND drop target.
void setDropAware(WindowSurface* window, bool aware);
// Asks the server whether the window still exists (its parent may have been
// destroyed, and the event saying so not yet handled).
bool stillExists(const WindowSurface* window);
// The pointer in window coordinates and the buttons and modifiers held.
bool queryPointer(const WindowSurface* window, PixelPoint& where, MouseButtons& buttons);
// Handles every pending event of the module's connection.
void pumpEvents();
// Handles one pending Expose event, if any.
bool dispatchOnePaint();
// Open native windows of this module (for tests).
int openWindowCount();

// Turns a text/uri-list into local file names: file URIs only, percent
// escapes decoded, symbolic links resolved to their targets, names of 1024
// bytes or more left out.
std::vector<std::string> fileNamesFromUriList(const std::string& uriList);

}  // namespace x11
