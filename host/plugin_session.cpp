#include "plugin_session.h"

#include "cli_args.h"
#include "cli_errors.h"
#include "host_callback.h"
#include "plugin_resolver.h"

std::unique_ptr<LoadedPlugin> LoadedPlugin::load(std::string_view given) {
    return loadPath(resolvePlugin(given, defaultPluginSearchDirs()));
}

std::unique_ptr<LoadedPlugin> LoadedPlugin::loadPath(const std::string& path) {
    std::string error;
    auto library = PluginLibrary::open(path, error);
    if (!library) throw CommandError(error);
    auto instance = PluginInstance::create(*library, error, marvexHostCallback);
    if (!instance) throw CommandError(error);
    return std::unique_ptr<LoadedPlugin>(new LoadedPlugin(std::move(library), std::move(instance)));
}

LoadedPlugin::LoadedPlugin(std::unique_ptr<PluginLibrary> lib, std::unique_ptr<PluginInstance> instance)
    : library(std::move(lib)), effect(std::move(instance)) {}

LoadedPlugin::~LoadedPlugin() {
    stop();
    effect.reset();
    library.reset();
}

void LoadedPlugin::open() {
    if (opened) return;
    effect->open();
    opened = true;
}

void LoadedPlugin::prepare(float sampleRate, int blockSize, const PluginSettings& settings) {
    setHostTiming(sampleRate, blockSize);
    open();
    effect->setSampleRate(sampleRate);
    effect->setBlockSize(blockSize);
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
    if (anyIndexed || count == 0) return names;
    const int current = plugin.program();
    for (int i = 0; i < count; ++i) {
        plugin.setProgram(i);
        names[static_cast<std::size_t>(i)] = plugin.programName();
    }
    plugin.setProgram(current);
    return names;
}

int findProgram(const PluginInstance& plugin, std::string_view given) {
    const int count = std::max(plugin.numPrograms(), 0);
    if (isIndexText(given)) {
        const long long index = parseInteger(given, "--program", 0, 1LL << 30);
        if (index >= count)
            throw CommandError("program " + std::string(given) + " does not exist (the plug-in has " +
                               std::to_string(count) + " programs, 0 to " + std::to_string(count - 1) + ")");
        return static_cast<int>(index);
    }
    const auto names = programNames(plugin);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == given) return static_cast<int>(i);
    throw CommandError("unknown program '" + std::string(given) + "' (see 'marvex info' for the program names)");
}

int findParameter(const PluginInstance& plugin, std::string_view given) {
    const int count = std::max(plugin.numParams(), 0);
    if (isIndexText(given)) {
        const long long index = parseInteger(given, "parameter index", 0, 1LL << 30);
        if (index >= count)
            throw CommandError("parameter " + std::string(given) + " does not exist (the plug-in has " +
                               std::to_string(count) + " parameters, 0 to " + std::to_string(count - 1) + ")");
        return static_cast<int>(index);
    }
    const std::string wanted = lowercase(given);
    std::string known;
    for (int i = 0; i < count; ++i) {
        const std::string name = plugin.paramName(i);
        if (!name.empty() && lowercase(name) == wanted) return i;
        if (!name.empty()) known += (known.empty() ? "" : ", ") + name;
    }
    throw CommandError("unknown parameter '" + std::string(given) + "'" +
                       (known.empty() ? std::string(" (the plug-in names none; use an index)")
                                      : " (parameters: " + known + ")"));
}

ParameterAssignment parseAssignment(const PluginInstance& plugin, std::string_view text) {
    const std::size_t equals = text.rfind('=');
    if (equals == std::string_view::npos || equals == 0)
        throw UsageError("--set needs PARAM=VALUE, not '" + std::string(text) + "'");
    const std::string_view name = text.substr(0, equals);
    const std::string_view value = text.substr(equals + 1);
    const double v = parseNumber(value, "the value for parameter '" + std::string(name) + "'", 0.0, 1.0);
    return {findParameter(plugin, name), static_cast<float>(v)};
}

void applySettings(const PluginInstance& plugin, const PluginSettings& settings) {
    // Check everything before changing anything.
    std::optional<int> program;
    if (settings.program) program = findProgram(plugin, *settings.program);
    std::vector<ParameterAssignment> assignments;
    for (const std::string& text : settings.assignments) assignments.push_back(parseAssignment(plugin, text));

    if (program) plugin.setProgram(*program);
    for (const ParameterAssignment& a : assignments) plugin.setParameter(a.index, a.value);
}
