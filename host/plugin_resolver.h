// Finding a plug-in library from what the user typed: a path, a short name
// ("delay") or a bare file name ("MarvexVerb.so", "MarvexVerb").
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct KnownPlugin {
    std::string_view shortName;
    std::string_view fileName;
};

// The family's plug-ins by short name, in the order `marvex demo` runs them.
// A new plug-in only needs its line here.
std::span<const KnownPlugin> knownPlugins();

// The folders searched, in order: each entry of envPath (a colon list, may be
// null), <exeDir>/../vst (build tree), <exeDir>/../<installVstDir> (install
// prefix; an absolute installVstDir is used as it is), <home>/.vst (when home is
// set), /usr/lib/vst, /usr/local/lib/vst. Duplicates are dropped.
std::vector<std::string> pluginSearchDirs(const char* envPath, const std::string& exeDir, const char* home,
                                          std::string_view installVstDir = "lib/vst");

// The same for this process: $MARVEX_PLUGIN_PATH, the running executable, $HOME.
std::vector<std::string> defaultPluginSearchDirs();

// The folder holding the running executable (empty when it cannot be told).
std::string executableDir();

// The library file names a plug-in name stands for: the short name's file, else the
// name itself with ".so" added when it has no such ending.
std::vector<std::string> candidateFileNames(std::string_view given);

// The path to load, or nothing when no search folder holds a candidate. A name
// containing '/' is a path and is returned as it is when the file exists.
std::optional<std::string> findPlugin(std::string_view given, const std::vector<std::string>& dirs);

// As findPlugin, but throws CommandError saying what was looked for and where.
std::string resolvePlugin(std::string_view given, const std::vector<std::string>& dirs);
