// An Xvfb for tests in a real X window: started on a display number it picks
// itself, killed when this object goes away.
#pragma once

#include <string>

#include <sys/types.h>

class XvfbServer {
public:
    XvfbServer() = default;
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    ~XvfbServer();

    // False when Xvfb is not installed or did not start.
    bool start(const char* screen = "800x600x24");
    // ":N" once started.
    const std::string& name() const { return display; }

private:
    pid_t pid = -1;
    std::string display;
};
