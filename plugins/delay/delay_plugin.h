// The class the entry function creates: the delay effect plus its editor.
#pragma once

#include "delay_editor.h"
#include "delay_effect.h"
#include "plugin_with_editor.h"

class DelayPlugin final : public PluginWithEditor<DelayEffect, DelayEditor> {
    using PluginWithEditor::PluginWithEditor;
};
