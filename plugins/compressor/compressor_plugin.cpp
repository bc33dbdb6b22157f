#include "compressor_plugin.h"

CompressorPlugin::CompressorPlugin(audioMasterCallback callback) : CompressorEffect(callback) {
    // No editor yet; when there is one, a failed creation calls
    // reportCreationFailure() here and the entry function returns no effect.
}

CompressorPlugin::~CompressorPlugin() = default;

void CompressorPlugin::setParameter(VstInt32 index, float value) {
    CompressorEffect::setParameter(index, value);
    notifyEditor(index, value);
}
