// Rendering a test signal through a plug-in library, loaded as a host loads it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plugin_host.h"
#include "signal_support.h"

namespace signal_support {

// Loads the library like a DAW, selects the program and renders the input
// with processReplacing in blocks of 512.
inline Stereo render(const char* path, int program, Stereo in) {
    std::string error;
    auto library = PluginLibrary::open(path, error);
    auto plugin = library ? PluginInstance::create(*library, error) : nullptr;
    if (!plugin) {
        ADD_FAILURE() << error;
        return {};
    }
    plugin->start(kSampleRate, 512);
    plugin->setProgram(program);
    Stereo out(in.frames());
    for (std::size_t pos = 0; pos < in.frames(); pos += 512) {
        float* ins[2] = {in.left.data() + pos, in.right.data() + pos};
        float* outs[2] = {out.left.data() + pos, out.right.data() + pos};
        plugin->processReplacing(ins, outs, static_cast<int>(std::min<std::size_t>(512, in.frames() - pos)));
    }
    return out;
}

}  // namespace signal_support
