// The class the entry function creates: the compressor effect plus its editor.
#pragma once

#include "compressor_editor.h"
#include "compressor_effect.h"
#include "plugin_with_editor.h"

class CompressorPlugin final : public PluginWithEditor<CompressorEffect, CompressorEditor> {
    using PluginWithEditor::PluginWithEditor;
};
