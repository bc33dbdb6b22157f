#include "flanger_plugin.h"

#include <new>

#include "flanger_editor.h"

FlangerPlugin::FlangerPlugin(audioMasterCallback callback) : FlangerEffect(callback) {
    // The editor registers itself with the effect, which owns it from then on.
    if (!new (std::nothrow) FlangerEditor(this)) reportCreationFailure();
}

FlangerPlugin::~FlangerPlugin() = default;

void FlangerPlugin::setParameter(VstInt32 index, float value) {
    FlangerEffect::setParameter(index, value);
    notifyEditor(index, value);
}
