// What the editor checks need of the window system: a parent window of the
// host's kind, the errors the process causes there, and a pointer that
// presses, moves and releases as a user's hand would (through the XTest
// extension on X11, SendInput on Windows). X11 in editor_host.cpp, Win32 in
// editor_host_win32.cpp.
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
#if defined(MARVEX_HAVE_XTEST) || defined(_WIN32)
#define MARVEX_HAVE_FAKE_POINTER 1
#endif

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "validate_support.h"

#ifdef _WIN32
using WindowSystem = std::nullptr_t;  // Windows needs no connection
#else
#include <X11/Xlib.h>
using WindowSystem = Display*;
// X errors reach a process-wide handler (Xlib's default one would end the
// process); it keeps the count and the first one (windowErrorCount).
void catchXErrors();
#endif

// Errors the window system reported since the process began (X errors; none
// on Windows, where calls fail one by one).
int windowErrorCount();
std::string firstWindowError();

struct EditorSize {
    int width = 0, height = 0;
    bool sane() const;
    std::string text() const { return std::to_string(width) + "x" + std::to_string(height); }
};

// effEditGetRect's answer.
EditorSize editorRect(AEffect* effect);

// A window the plug-in put into ours: its id, where its top-left corner is on
// the screen, and its size.
struct ChildPlace {
    std::uintptr_t window = 0;
    int x = 0, y = 0;
    EditorSize size;
};

// A top-level window of ours, as a host's plug-in window: the plug-in gets
// its X window id, or its HWND.
class ParentWindow {
public:
    explicit ParentWindow(WindowSystem system);
    ~ParentWindow();
    ParentWindow(const ParentWindow&) = delete;
    ParentWindow& operator=(const ParentWindow&) = delete;

    void* handle() const;
    // Handles what is waiting for our window (on Windows: every message of
    // this thread, the plug-in window's included, as a host's loop does).
    void pump();
    // Windows the plug-in put inside ours, allowing its own connection a moment
    // to reach the server when the count is not yet what `expectSome` wants.
    unsigned children(bool expectSome);
    // The first of them that is shown, brought to the top; nothing when none is.
    std::optional<ChildPlace> viewableChild();
    void resize(int width, int height);
    // Destroys the window now (and with it whatever the plug-in put inside).
    void destroy();

private:
#ifdef _WIN32
    void* window = nullptr;
#else
    Display* display;
    Window window = 0;
#endif
};

// effEditIdle `times` times, pumping the parent's events between them.
void idleEditor(AEffect* effect, ParentWindow& parent, int times);

// Delivers what is waiting for this thread's windows: nothing to do on X11,
// where a plug-in reads its own connection in effEditIdle; on Windows the
// host's message loop.
void pumpHostMessages();

#ifdef MARVEX_HAVE_FAKE_POINTER
// The pointer, driven as a user's hand would (XTest on a connection of its
// own, or SendInput). A watchdog releases the button when a press stays down
// too long, so that a plug-in tracking a drag without ever calling back cannot
// hold the check forever.
class FakePointer {
public:
    // False when there is no way to drive it (an X server without XTest).
    static bool available(WindowSystem system);

    explicit FakePointer(const char* displayName);
    ~FakePointer();
    FakePointer(const FakePointer&) = delete;
    FakePointer& operator=(const FakePointer&) = delete;
    bool ready() const;

    void moveTo(int screenX, int screenY);
    void press();
    void release();
    bool down() const { return pressed; }

private:
    void watch();
    void send(bool press);  // the button event itself

#ifndef _WIN32
    Display* display = nullptr;
#endif
    std::mutex lock;
    std::condition_variable wake;
    bool pressed = false;
    bool stopping = false;
    unsigned long pressCount = 0;
    std::thread watchdog;
};
#endif

// Runs them, in the window system the other editor checks use; those that may
// crash each in a child process of its own when `isolate` (on Linux; Windows
// has no fork, and runs them in the group's process).
void dragChecks(const Subject& subject, WindowSystem system, Report& report, bool isolate);

#endif  // MARVEX_HAVE_EDITOR_HOST
