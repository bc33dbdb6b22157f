#include "chorus_plugin.h"

#include <new>

#include "chorus_editor.h"

ChorusPlugin::ChorusPlugin(audioMasterCallback callback) : ChorusEffect(callback) {
    // The editor registers itself with the effect, which owns it from then on.
    if (!new (std::nothrow) ChorusEditor(this)) reportCreationFailure();
}

ChorusPlugin::~ChorusPlugin() = default;

void ChorusPlugin::setParameter(VstInt32 index, float value) {
    ChorusEffect::setParameter(index, value);
    notifyEditor(index, value);
}
