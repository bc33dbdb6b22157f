#include "flanger_plugin.h"

FlangerPlugin::FlangerPlugin(audioMasterCallback callback) : FlangerEffect(callback) {
    // The flanger has no editor yet; when it gets one, a failed creation calls
    // reportCreationFailure() here and the entry function returns no effect.
}

FlangerPlugin::~FlangerPlugin() = default;

void FlangerPlugin::setParameter(VstInt32 index, float value) {
    FlangerEffect::setParameter(index, value);
    notifyEditor(index, value);
}
