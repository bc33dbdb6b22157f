// marvex screenshot: a plug-in's editor as a PNG, drawn in-process without a
// display, after a second of the demo so that meters show a signal.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "cli_errors.h"
#include "commands.h"
#include "common_options.h"
#include "demo_signal.h"
#include "editor_view.h"
#include "output_file.h"
#include "platform_paths.h"
#include "png_file.h"

namespace {

constexpr OptionSpec kOptions[] = {kProgramOption, kSetOption, kForceOption};
constexpr double kWarmUpSeconds = 1.5;

void playSomeDemo(const PluginInstance& plugin, int rate) {
    StereoSignal demo = generateDemoSignal(rate);
    const std::size_t frames = std::min(demo.frames(), static_cast<std::size_t>(kWarmUpSeconds * rate));
    std::vector<float> outL(kDefaultBlockSize), outR(kDefaultBlockSize);
    for (std::size_t start = 0; start < frames; start += kDefaultBlockSize) {
        const int n = static_cast<int>(std::min<std::size_t>(kDefaultBlockSize, frames - start));
        float* ins[2] = {demo.left.data() + start, demo.right.data() + start};
        float* outs[2] = {outL.data(), outR.data()};
        plugin.processReplacing(ins, outs, n);
    }
}

}  // namespace

int runScreenshot(const Arguments& args) {
    const ParsedArgs parsed = parseArgs(args, kOptions, "screenshot");
    if (parsed.help) {
        std::fputs(commandUsage("screenshot").data(), stdout);
        return 0;
    }
    if (parsed.positionals.size() != 2)
        throw UsageError("screenshot needs PLUGIN and OUT.png (see 'marvex help screenshot')");
    const std::string& out = parsed.positionals[1];
    if (lowercase(utf8FromPath(pathFromUtf8(out).extension())) != ".png")
        throw UsageError("screenshot writes PNG pictures: OUT must end in .png, not '" + out + "'");
    const bool force = forceFrom(parsed);
    checkCanWrite(out, force);

    auto plugin = LoadedPlugin::load(parsed.positionals[0]);
    const PluginInstance& instance = plugin->instance();
    const std::string name = instance.effectName().empty() ? plugin->path() : instance.effectName();
    requireEditor(instance, name);
    // Our editors tell their size before they open; one that does not cannot
    // be one of ours, and could only be drawn on a display.
    const std::optional<EditorSize> size = reportedEditorSize(instance, name);
    if (!size) throw CommandError(headlessRefusal(name));
    plugin->prepare(static_cast<float>(kDefaultRate), kDefaultBlockSize, pluginSettingsFrom(parsed));
    playSomeDemo(instance, kDefaultRate);
    writePngFile(out, size->width, size->height, editorPicture(instance, name, *size), force);
    std::printf("%s: %s editor, %d x %d\n", out.c_str(), name.c_str(), size->width, size->height);
    return 0;
}
