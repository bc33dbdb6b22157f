// What the editor checks need of an X server: a parent window of the host's
// kind, the X errors the process causes, and a pointer that presses, moves
// and releases through the XTest extension, as a user's hand would.
#pragma once

#include <string>
#include <vector>

class Report;
class Subject;

// The checks that drag a control of the editor while the host closes the
// editor or the effect from inside its callbacks, and that open the editor
// again without closing it (check_editor_drag.cpp).
std::vector<std::string> dragCheckNames();

#ifdef MARVEX_HAVE_X11

#include <X11/Xlib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "validate_support.h"

// X errors reach a process-wide handler (Xlib's default one would end the
// process); it keeps the count and the first one.
void catchXErrors();
int xErrorCount();
std::string firstXError();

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

struct EditorSize {
    int width = 0, height = 0;
    bool sane() const;
    std::string text() const { return std::to_string(width) + "x" + std::to_string(height); }
};

// effEditGetRect's answer.
EditorSize editorRect(AEffect* effect);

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
