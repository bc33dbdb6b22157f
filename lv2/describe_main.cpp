// marvex_lv2_describe: writes an LV2 bundle's Turtle (manifest.ttl, the
// plug-in's description with its editor's, presets.ttl) from the effect it is
// linked with. Run by the build; refuses to write a description that would
// be wrong (see descriptionProblems).
//   usage: <name>_lv2_describe BUNDLE_DIR LIBRARY_NAME
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "turtle_writer.h"

namespace {

VstIntPtr VSTCALLBACK noHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BUNDLE_DIR LIBRARY_NAME\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const std::string library = argv[2];
    const Lv2PluginFacts& facts = lv2PluginFacts();
    std::unique_ptr<BankedEffect> effect(facts.createEffect(noHost));
    if (!effect || effect->creationFailed()) {
        std::fprintf(stderr, "%s: the effect could not be made\n", library.c_str());
        return 1;
    }
    const auto problems = descriptionProblems(*effect);
    for (const std::string& problem : problems) std::fprintf(stderr, "%s: %s\n", library.c_str(), problem.c_str());
    if (!problems.empty()) return 1;

    BundleNames names{library + ".so", library + "_ui.so", library + ".ttl", "presets.ttl", MARVEX_VERSION_MINOR,
                      MARVEX_VERSION_PATCH};
    const bool written = writeFile(dir + "/manifest.ttl", manifestTurtle(facts, *effect, names)) &&
                         writeFile(dir + "/" + names.pluginFile, pluginTurtle(facts, *effect, names)) &&
                         writeFile(dir + "/" + names.presetsFile, presetsTurtle(facts, *effect));
    return written ? 0 : 1;
}
