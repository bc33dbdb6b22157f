// The plug-in's editor as marvex sees it: its size, and its picture drawn
// without a display through our vendor-specific request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin_host.h"

struct EditorSize {
    int width = 0;
    int height = 0;
};

// effEditGetRect. Throws CommandError when the plug-in has no editor.
EditorSize editorSize(const PluginInstance& plugin, const std::string& name);

// RGBA pixels of the editor, drawn headless. Throws CommandError when the
// plug-in cannot (only plug-ins built on our toolkit answer the request).
std::vector<std::uint8_t> editorPicture(const PluginInstance& plugin, const std::string& name, EditorSize size);
