// win32_editor_picture PLUGIN.dll OUT.bmp: opens the plug-in's editor in a
// host window, lets it paint through GDI, and saves what the window shows.
#include <windows.h>

#include <cstdio>
#include <string>

#include "bmp_writer.h"
#include "plugin_host.h"
#include "win32_test_host.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: win32_editor_picture PLUGIN.dll OUT.bmp\n");
        return 2;
    }
    std::string error;
    auto library = PluginLibrary::open(argv[1], error);
    auto instance = library ? PluginInstance::create(*library, error) : nullptr;
    if (!instance) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    wintest::HostWindow host(0, 0, 800, 600);
    instance->dispatch(effEditOpen, 0, 0, host.parent());
    wintest::pumpFor(50);
    for (int i = 0; i < 3; ++i) instance->dispatch(effEditIdle);
    const wintest::Picture picture = wintest::capture(wintest::editorChildOf(host.handle()));
    const bool ok = writeBmpFile(argv[2], picture.width, picture.height, picture.pixels);
    instance->dispatch(effEditClose);
    if (!ok) std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return ok ? 0 : 1;
}
