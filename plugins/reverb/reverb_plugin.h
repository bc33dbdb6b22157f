// The class the entry function creates: the reverb effect plus its editor,
// under a unique ID of its own.
#pragma once

#include "plugin_with_editor.h"
#include "reverb_editor.h"
#include "reverb_effect.h"

class ReverbPlugin final : public PluginWithEditor<ReverbEffect, ReverbEditor> {
public:
    explicit ReverbPlugin(audioMasterCallback callback) : PluginWithEditor(callback) {
        setUniqueId(fourCharId('R', 'E', 'V', 'a'));
    }
};
