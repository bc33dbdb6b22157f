// The windowing backend under EditorWindow, chosen at build time: X11 on
// Linux, Win32 on Windows. Both declare the same functions in their own
// namespace (see x11_platform.h and win32_platform.h); `native` names the one
// this build uses.
#pragma once

#if defined(_WIN32)
namespace win32 {
class WindowSurface;
}
namespace native = win32;
#else
namespace x11 {
class WindowSurface;
}
namespace native = x11;
#endif
