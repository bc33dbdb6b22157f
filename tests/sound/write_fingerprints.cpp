// Writes the fingerprints of every sound case of the plug-ins given, as
// rendered by whatever path each picks, to stdout:
//   write_fingerprints PLUGIN.so... > fingerprints.txt
// fingerprints.txt was written once with the plug-ins as they were before
// their loops became block-wise; the same-sound test holds the reference path
// to it.
#include <cstdio>
#include <exception>

#include "sound_cases.h"

int main(int argc, char** argv) {
    try {
        for (int a = 1; a < argc; ++a) {
            std::string error;
            auto library = PluginLibrary::open(argv[a], error);
            if (!library) throw std::runtime_error(error);
            auto probe = PluginInstance::create(*library, error);
            if (!probe) throw std::runtime_error(error);
            const VstInt32 id = probe->uniqueId();
            const std::string prefix = uniqueIdText(id) + "/";
            probe.reset();
            const std::size_t readingCount = sound::readingIndices(id).size();
            for (const sound::SoundCase& c : sound::casesFor(id)) {
                const sound::Rendering r = sound::render(*library, c);
                std::puts(sound::formatFingerprint(sound::fingerprintOf(prefix + c.key, r, readingCount)).c_str());
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "write_fingerprints: %s\n", e.what());
        return 1;
    }
    return 0;
}
