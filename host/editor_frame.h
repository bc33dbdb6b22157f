// A top-level window that hosts a plug-in's editor, as a DAW's plug-in window
// does: the editor opens inside it as a child window. X11 in editor_frame.cpp,
// Win32 in editor_frame_win32.cpp.
#pragma once

#include <memory>
#include <string>

class EditorFrame {
public:
    // Creates the window, not yet shown, so that the editor can open in it
    // before it has told its size. Throws CommandError when there is no display.
    EditorFrame(const std::string& title, int width, int height);
    ~EditorFrame();

    EditorFrame(const EditorFrame&) = delete;
    EditorFrame& operator=(const EditorFrame&) = delete;

    // The parent handle for effEditOpen (the X window id, or the HWND).
    void* parentHandle() const;
    // The editor's size: the window takes it and keeps it.
    void resize(int width, int height);
    void show();
    // Handles the frame's own events; false once the user closed the window.
    bool handleEvents();

private:
    struct Native;
    std::unique_ptr<Native> native;
};
