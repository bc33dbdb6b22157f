// marvex edit: the plug-in's editor in a window of its own, with the plug-in
// playing the demo input in real time on an audio thread (nothing is sent to a
// sound card) so that meters and read-outs move. Closing the window ends it.
#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <cstdio>
#include <thread>
#include <vector>

#include "cli_errors.h"
#include "commands.h"
#include "common_options.h"
#include "demo_signal.h"
#include "editor_frame.h"
#include "editor_view.h"
#include "host_callback.h"

namespace {

constexpr OptionSpec kOptions[] = {kProgramOption, kSetOption, kRateOption};
constexpr auto kIdleInterval = std::chrono::milliseconds(15);
// The window's size until an editor that tells its size only once open has done so.
constexpr EditorSize kProvisionalSize{400, 300};

std::atomic<bool> interrupted{false};
extern "C" void onInterrupt(int) { interrupted = true; }

// Plays the demo in a loop at the pace of real time.
void playInRealTime(const PluginInstance& plugin, const StereoSignal& demo, const std::atomic<bool>& stop) {
    std::vector<float> outL(kDefaultBlockSize), outR(kDefaultBlockSize);
    const auto blockTime = std::chrono::duration<double>(static_cast<double>(kDefaultBlockSize) / demo.sampleRate);
    auto next = std::chrono::steady_clock::now();
    std::size_t position = 0;
    while (!stop.load()) {
        if (position + kDefaultBlockSize > demo.frames()) position = 0;
        float* ins[2] = {const_cast<float*>(demo.left.data()) + position,
                         const_cast<float*>(demo.right.data()) + position};
        float* outs[2] = {outL.data(), outR.data()};
        plugin.processReplacing(ins, outs, kDefaultBlockSize);
        position += kDefaultBlockSize;
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(blockTime);
        std::this_thread::sleep_until(next);
    }
}

}  // namespace

int runEdit(const Arguments& args) {
    const ParsedArgs parsed = parseArgs(args, kOptions, "edit");
    if (parsed.help) {
        std::fputs(commandUsage("edit").data(), stdout);
        return 0;
    }
    if (parsed.positionals.size() != 1) throw UsageError("edit needs exactly one PLUGIN (see 'marvex help edit')");
    const int rate = sampleRateFrom(parsed);

    auto plugin = LoadedPlugin::load(parsed.positionals[0]);
    const PluginInstance& instance = plugin->instance();
    const std::string name = instance.effectName().empty() ? plugin->path() : instance.effectName();
    requireEditor(instance, name);
    const std::optional<EditorSize> early = reportedEditorSize(instance, name);
    plugin->prepare(static_cast<float>(rate), kDefaultBlockSize, pluginSettingsFrom(parsed));
    EditorFrame frame(name + " - marvex", early.value_or(kProvisionalSize).width,
                      early.value_or(kProvisionalSize).height);
    EditorSizeRequests sizeRequests;

    // Many editors tell their size only once they are open: open first, then ask.
    if (instance.dispatch(effEditOpen, 0, 0, frame.parentHandle()) == 0)
        throw CommandError(name + " did not open its editor");
    std::optional<EditorSize> size = sizeRequests.take();
    if (!size) size = reportedEditorSize(instance, name);
    if (!size) {
        instance.dispatch(effEditClose);
        throw CommandError(name + " reports no editor size, even with its editor open");
    }
    frame.resize(size->width, size->height);
    frame.show();
    const StereoSignal demo = generateDemoSignal(rate);
    std::atomic<bool> stop{false};
    std::thread audio([&] { playInRealTime(instance, demo, stop); });

    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    std::printf("%s: editor open, %d x %d, playing the demo input; close the window to end\n", name.c_str(),
                size->width, size->height);
    std::fflush(stdout);
    while (!interrupted.load() && frame.handleEvents()) {
        instance.dispatch(effEditIdle);
        if (const auto resized = sizeRequests.take()) {
            frame.resize(resized->width, resized->height);
            std::printf("%s: editor resized to %d x %d\n", name.c_str(), resized->width, resized->height);
            std::fflush(stdout);
        }
        std::this_thread::sleep_for(kIdleInterval);
    }
    stop = true;
    audio.join();
    instance.dispatch(effEditClose);
    return 0;
}
