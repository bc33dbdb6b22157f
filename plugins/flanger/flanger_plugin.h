// The class the entry function creates: the flanger effect plus its editor.
#pragma once

#include "flanger_editor.h"
#include "flanger_effect.h"
#include "plugin_with_editor.h"

class FlangerPlugin final : public PluginWithEditor<FlangerEffect, FlangerEditor> {
    using PluginWithEditor::PluginWithEditor;
};
