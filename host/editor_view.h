// The plug-in's editor as marvex sees it: its size, and its picture drawn
// without a display through our vendor-specific request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host_callback.h"
#include "plugin_host.h"

using EditorSize = WindowSize;

// Throws CommandError "<name> has no editor" when the editor flag is clear.
void requireEditor(const PluginInstance& plugin, const std::string& name);

// effEditGetRect: nothing when the plug-in gives no size (many give it only
// once the editor is open). Throws CommandError for an absurd size.
std::optional<EditorSize> reportedEditorSize(const PluginInstance& plugin, const std::string& name);

// RGBA pixels of the editor, drawn headless. Throws CommandError when the
// plug-in cannot (only plug-ins built on our toolkit answer the request).
std::vector<std::uint8_t> editorPicture(const PluginInstance& plugin, const std::string& name, EditorSize size);

// What a plug-in that cannot draw its editor headless is told.
std::string headlessRefusal(const std::string& name);
