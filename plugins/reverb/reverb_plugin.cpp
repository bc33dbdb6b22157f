#include "reverb_plugin.h"

#include <new>

#include "reverb_editor.h"

ReverbPlugin::ReverbPlugin(audioMasterCallback callback) : ReverbEffect(callback) {
    setUniqueId(fourCharId('R', 'E', 'V', 'a'));
    // The editor registers itself with the effect, which owns it from then on.
    if (!new (std::nothrow) ReverbEditor(this)) reportCreationFailure();
}

ReverbPlugin::~ReverbPlugin() = default;

void ReverbPlugin::setParameter(VstInt32 index, float value) {
    ReverbEffect::setParameter(index, value);
    notifyEditor(index, value);
}
