// What the editor checks need of the window system: a parent window of the
// host's kind and the errors the process causes there; on X11 also a pointer
// that presses, moves and releases through the XTest extension, as a user's
// hand would. X11 in editor_host.cpp, Win32 in editor_host_win32.cpp.
#pragma once

#include <string>
#include <vector>

class Report;
class Subject;

// The checks that drag a control of the editor while the host closes the
// editor or the effect from inside its callbacks, and that open the editor
// again without closing it (check_editor_drag.cpp).
std::vector<std::string> dragCheckNames();

#if defined(MARVEX_HAVE_X11) || defined(_WIN32)
#define MARVEX_HAVE_EDITOR_HOST 1

struct EditorSize {
    int width = 0, height = 0;
    bool sane() const;
    std::string text() const { return std::to_string(width) + "x" + std::to_string(height); }
};

// effEditGetRect's answer.
struct AEffect;
EditorSize editorRect(AEffect* effect);

// Errors the window system reported since the process began (X errors; none
// on Windows, where calls fail one by one).
int windowErrorCount();
std::string firstWindowError();
#endif

#ifdef _WIN32

#include <windows.h>

// A visible top-level window of ours, as a host's plug-in window.
class ParentWindow {
public:
    ParentWindow();
    ~ParentWindow();
    ParentWindow(const ParentWindow&) = delete;
    ParentWindow& operator=(const ParentWindow&) = delete;

    void* handle() const { return window; }
    // Dispatches the messages waiting for this thread (the plug-in's window
    // gets its own through the host's loop).
    void pump();
    // Windows the plug-in put inside ours.
    unsigned children(bool expectSome);
    // Its client area takes the size.
    void resize(int width, int height);
    void destroy();

private:
    HWND window = nullptr;
};

// effEditIdle `times` times, pumping the messages between them.
void idleEditor(AEffect* effect, ParentWindow& parent, int times);

// The drag checks, which Windows does not run (see editor_host_win32.cpp).
void dragChecks(const Subject& subject, Report& report);

#endif

#ifdef MARVEX_HAVE_X11

#include <X11/Xlib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "validate_support.h"

// X errors reach a process-wide handler (Xlib's default one would end the
// process); it keeps the count and the first one (windowErrorCount).
void catchXErrors();

class ParentWindow {
public:
    explicit ParentWindow(Display* display);
    ~ParentWindow();
    ParentWindow(const ParentWindow&) = delete;
    ParentWindow& operator=(const ParentWindow&) = delete;

    void* handle() const;
    Window id() const { return window; }
    void pump();
    // Windows the plug-in put inside ours, allowing its own connection a moment
    // to reach the server when the count is not yet what `expectSome` wants.
    unsigned children(bool expectSome);
    // The first of them that is mapped and viewable, or 0.
    Window viewableChild();
    void resize(int width, int height);
    // Destroys the window now (and with it whatever the plug-in put inside).
    void destroy();

private:
    Display* display;
    Window window = 0;
};

// effEditIdle `times` times, pumping the parent's events between them.
void idleEditor(AEffect* effect, ParentWindow& parent, int times);

#ifdef MARVEX_HAVE_XTEST
// The X pointer, driven through XTest on a connection of its own. A watchdog
// releases the button when a press stays down too long, so that a plug-in
// tracking a drag without ever calling back cannot hold the check forever.
class FakePointer {
public:
    // False when the server has no XTest extension.
    static bool available(Display* display);

    explicit FakePointer(const char* displayName);
    ~FakePointer();
    FakePointer(const FakePointer&) = delete;
    FakePointer& operator=(const FakePointer&) = delete;
    bool ready() const { return display != nullptr; }

    void moveTo(int rootX, int rootY);
    void press();
    void release();
    bool down() const { return pressed; }

private:
    void watch();

    Display* display = nullptr;
    std::mutex lock;
    std::condition_variable wake;
    bool pressed = false;
    bool stopping = false;
    unsigned long pressCount = 0;
    std::thread watchdog;
};
#endif

// Runs them, on the display the other editor checks use; those that may crash
// each in a child process of its own when `isolate`.
void dragChecks(const Subject& subject, Display* display, Report& report, bool isolate);

#endif  // MARVEX_HAVE_X11
