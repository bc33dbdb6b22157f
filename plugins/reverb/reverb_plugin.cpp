#include "reverb_plugin.h"

ReverbPlugin::ReverbPlugin(audioMasterCallback callback) : ReverbEffect(callback) {
    setUniqueId(fourCharId('R', 'E', 'V', 'a'));
    // No editor yet; when it arrives, a failed creation calls
    // reportCreationFailure() here and the entry function returns no effect.
}

ReverbPlugin::~ReverbPlugin() = default;

void ReverbPlugin::setParameter(VstInt32 index, float value) {
    ReverbEffect::setParameter(index, value);
    notifyEditor(index, value);
}
