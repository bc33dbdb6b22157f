/*
 * LoadedPlugin ties a resolved library to one instance made with marvexHostCallback. It records
 * whether that instance has been opened and is running, so open and stop can be called repeatedly.
 * prepare takes a loaded plug-in to a processing one: host timing, effOpen, rate, block size, the
 * user's settings, then resume. The free functions resolve program and parameter names or indices
 * typed by the user and apply them, throwing UsageError that lists the known names when nothing
 * matches.
 */
#include "plugin_session.h"

#include "cli_args.h"
#include "cli_errors.h"
#include "host_callback.h"
#include "plugin_resolver.h"

std::unique_ptr<LoadedPlugin> LoadedPlugin::load(std::string_view given) {
    // A failed search reaches the caller as the CommandError thrown by resolvePlugin.
    return loadPath(resolvePlugin(given, defaultPluginSearchDirs()));
}

std::unique_ptr<LoadedPlugin> LoadedPlugin::loadPath(const std::string& path) {
    std::string error;
    auto library = PluginLibrary::open(path, error);
    if (!library) throw CommandError(error);
    // The one error string carries the message from whichever step failed.
    auto instance = PluginInstance::create(*library, error, marvexHostCallback);
    if (!instance) throw CommandError(error);
    return std::unique_ptr<LoadedPlugin>(new LoadedPlugin(std::move(library), std::move(instance)));
}

LoadedPlugin::LoadedPlugin(std::unique_ptr<PluginLibrary> lib, std::unique_ptr<PluginInstance> instance)
    : library(std::move(lib)), effect(std::move(instance)) {}

LoadedPlugin::~LoadedPlugin() {
    // Processing is switched off, then the instance is closed before its library is unloaded,
    // since the record's code lives in the library.
    stop();
    effect.reset();
    library.reset();
}

void LoadedPlugin::open() {
    // effOpen is sent at most once per LoadedPlugin.
    if (opened) return;
    effect->open();
    opened = true;
}

void LoadedPlugin::prepare(float sampleRate, int blockSize, const PluginSettings& settings) {
    // Host timing is set first, before any call into the plug-in.
    setHostTiming(sampleRate, blockSize);
    open();
    effect->setSampleRate(sampleRate);
    effect->setBlockSize(blockSize);
    // Settings go in after rate and block size and before resume, so processing starts with them.
    // A UsageError thrown here leaves running false.
    applySettings(*effect, settings);
    effect->resume();
    running = true;
}

void LoadedPlugin::stop() {
    if (!running) return;
    effect->stop();
    running = false;
}

std::vector<std::string> programNames(const PluginInstance& plugin) {
    const int count = std::max(plugin.numPrograms(), 0);
    std::vector<std::string> names;
    bool anyIndexed = false;
    for (int i = 0; i < count; ++i) {
        names.push_back(plugin.programNameIndexed(i));
        anyIndexed = anyIndexed || !names.back().empty();
    }
    // If the plug-in names any program by index, those names are used as they are, blanks
    // included.
    if (anyIndexed || count == 0) return names;
    // Otherwise each program is selected in turn so its current name can be read, and the program
    // selected before is restored afterwards.
    const int current = plugin.program();
    for (int i = 0; i < count; ++i) {
        plugin.setProgram(i);
        names[static_cast<std::size_t>(i)] = plugin.programName();
    }
    plugin.setProgram(current);
    return names;
}

namespace {

// Names are compared as a user types them: case and surrounding spaces aside
// (the compressor's parameter names begin with a space).
std::string comparable(std::string_view name) { return lowercase(trimmed(name)); }

std::string nameList(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
        const std::string shown(trimmed(name));
        // Blank names are left out of the list shown to the user.
        if (!shown.empty()) list += (list.empty() ? "" : ", ") + shown;
    }
    return list;
}

std::string knownNames(const char* what, const std::vector<std::string>& names) {
    const std::string list = nameList(names);
    return list.empty() ? std::string(" (the plug-in names none; use an index)")
                        : " (" + std::string(what) + ": " + list + ")";
}

// Index text, range-checked against a count; `what` is "program" or "parameter".
int indexWithin(std::string_view given, int count, const char* what, const char* plural) {
    // parseInteger bounds the index to 0..2^30, and the count check then gives a message with the
    // valid range, e.g. "program 5 does not exist (the plug-in has 3 programs, 0 to 2)".
    const long long index = parseInteger(given, std::string(what) + " index", 0, 1LL << 30);
    if (index >= count)
        throw UsageError(std::string(what) + " " + std::string(given) + " does not exist (the plug-in has " +
                         std::to_string(count) + " " + plural +
                         (count > 0 ? ", 0 to " + std::to_string(count - 1) : std::string()) + ")");
    return static_cast<int>(index);
}

}  // namespace

int findProgram(const PluginInstance& plugin, std::string_view given) {
    const int count = std::max(plugin.numPrograms(), 0);
    // Text that reads as an index is always taken as one, even when a program carries that text as
    // its name.
    if (isIndexText(trimmed(given))) return indexWithin(trimmed(given), count, "program", "programs");
    const auto names = programNames(plugin);
    const std::string wanted = comparable(given);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!wanted.empty() && comparable(names[i]) == wanted) return static_cast<int>(i);
    throw UsageError("unknown program '" + std::string(given) + "'" + knownNames("programs", names));
}

int findParameter(const PluginInstance& plugin, std::string_view given) {
    const int count = std::max(plugin.numParams(), 0);
    if (isIndexText(trimmed(given))) return indexWithin(trimmed(given), count, "parameter", "parameters");
    std::vector<std::string> names;
    const std::string wanted = comparable(given);
    for (int i = 0; i < count; ++i) {
        names.push_back(plugin.paramName(i));
        // Returns at the first match. On a miss, every parameter name has been collected and goes
        // into the error message.
        if (!wanted.empty() && comparable(names.back()) == wanted) return i;
    }
    throw UsageError("unknown parameter '" + std::string(given) + "'" + knownNames("parameters", names));
}

ParameterAssignment parseAssignment(const PluginInstance& plugin, std::string_view text) {
    // rfind splits at the last '=', so a name may itself contain '='; a text starting with '=' has
    // no name and is rejected.
    const std::size_t equals = text.rfind('=');
    if (equals == std::string_view::npos || equals == 0)
        throw UsageError("--set needs PARAM=VALUE, not '" + std::string(text) + "'");
    const std::string_view name = text.substr(0, equals);
    const std::string_view value = trimmed(text.substr(equals + 1));
    // Values must lie within 0..1, the only range parseNumber accepts here.
    const double v = parseNumber(value, "the value for parameter '" + std::string(name) + "'", 0.0, 1.0);
    return {findParameter(plugin, name), static_cast<float>(v)};
}

void applySettings(const PluginInstance& plugin, const PluginSettings& settings) {
    // Check everything before changing anything.
    std::optional<int> program;
    // Every lookup and parse runs first, so a bad program or assignment throws before the plug-in
    // is changed.
    if (settings.program) program = findProgram(plugin, *settings.program);
    std::vector<ParameterAssignment> assignments;
    for (const std::string& text : settings.assignments) assignments.push_back(parseAssignment(plugin, text));

    // The program is set first, then the assignments in the order they were given.
    if (program) plugin.setProgram(*program);
    for (const ParameterAssignment& a : assignments) plugin.setParameter(a.index, a.value);
}
