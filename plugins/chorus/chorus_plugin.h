// The class the entry function creates: the chorus effect plus its editor.
#pragma once

#include "chorus_editor.h"
#include "chorus_effect.h"
#include "plugin_with_editor.h"

class ChorusPlugin final : public PluginWithEditor<ChorusEffect, ChorusEditor> {
    using PluginWithEditor::PluginWithEditor;
};
