#include "compressor_plugin.h"

#include <new>

#include "compressor_editor.h"

CompressorPlugin::CompressorPlugin(audioMasterCallback callback) : CompressorEffect(callback) {
    // The editor registers itself with the effect, which owns it from then on.
    if (!new (std::nothrow) CompressorEditor(this)) reportCreationFailure();
}

CompressorPlugin::~CompressorPlugin() = default;

void CompressorPlugin::setParameter(VstInt32 index, float value) {
    CompressorEffect::setParameter(index, value);
    notifyEditor(index, value);
}
