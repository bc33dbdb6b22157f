// The effect and editor classes of a plug-in class, which names them once as
// PluginWithEditor<Effect, Editor>: EffectOf<ReverbPlugin> is ReverbEffect.
#pragma once

#include "plugin_with_editor.h"

template <typename Effect, typename Editor>
struct PluginParts {
    using EffectClass = Effect;
    using EditorClass = Editor;
};

template <typename Effect, typename Editor>
PluginParts<Effect, Editor> pluginPartsOf(const PluginWithEditor<Effect, Editor>*);

template <typename Plugin>
using EffectOf = typename decltype(pluginPartsOf(static_cast<const Plugin*>(nullptr)))::EffectClass;

template <typename Plugin>
using EditorOf = typename decltype(pluginPartsOf(static_cast<const Plugin*>(nullptr)))::EditorClass;
