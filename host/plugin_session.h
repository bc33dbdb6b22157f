// One plug-in loaded for a command: library and effect together, and the
// program and parameter settings the user asked for.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin_host.h"

struct PluginSettings {
    std::optional<std::string> program;  // index or name
    std::vector<std::string> assignments;  // PARAM=VALUE, PARAM an index or a name
};

struct ParameterAssignment {
    int index = 0;
    float value = 0.0f;
};

class LoadedPlugin {
public:
    // Resolves the plug-in given (a path or a short name), loads the library and creates the
    // effect. Throws CommandError.
    static std::unique_ptr<LoadedPlugin> load(std::string_view given);
    static std::unique_ptr<LoadedPlugin> loadPath(const std::string& path);
    ~LoadedPlugin();  // effMainsChanged 0 if running, effClose, then the library is closed

    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    const PluginInstance& instance() const { return *effect; }
    const std::string& path() const { return library->path(); }

    // effOpen only (for looking at the plug-in without processing).
    void open();
    // effOpen, effSetSampleRate, effSetBlockSize, then the program and the
    // parameters, then effMainsChanged 1. Throws CommandError/UsageError for
    // settings that do not fit this plug-in.
    void prepare(float sampleRate, int blockSize, const PluginSettings& settings);
    void stop();  // effMainsChanged 0 (once)

private:
    LoadedPlugin(std::unique_ptr<PluginLibrary> lib, std::unique_ptr<PluginInstance> instance);
    // Declared in this order so the effect is closed before its library goes.
    std::unique_ptr<PluginLibrary> library;
    std::unique_ptr<PluginInstance> effect;
    bool opened = false;
    bool running = false;
};

// Every program's name; for plug-ins that do not answer effGetProgramNameIndexed,
// each program is selected in turn to read its name and the current one restored.
std::vector<std::string> programNames(const PluginInstance& plugin);

// Program index from an index or a name, ignoring case and surrounding
// spaces. Throws UsageError listing the programs when none matches.
int findProgram(const PluginInstance& plugin, std::string_view given);

// Parameter index from an index or a name, ignoring case and surrounding
// spaces. Throws UsageError listing the parameters when none matches.
int findParameter(const PluginInstance& plugin, std::string_view given);

// "PARAM=VALUE" with VALUE a normalized number 0..1. Throws UsageError.
ParameterAssignment parseAssignment(const PluginInstance& plugin, std::string_view text);

// Selects the program, then sets the parameters in order.
void applySettings(const PluginInstance& plugin, const PluginSettings& settings);
