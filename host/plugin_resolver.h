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
    std::string_view fileName;  // without the library ending (.so, .dll)
};

// The family's plug-ins by short name, in the order `marvex demo` runs them
// (plugins/family.txt).
std::span<const KnownPlugin> knownPlugins();

// Where a process looks; the colon lists (semicolon lists on Windows) and the
// other texts may be null.
struct SearchEnvironment {
    const char* marvexPath = nullptr;  // $MARVEX_PLUGIN_PATH
    const char* vstPath = nullptr;     // $VST_PATH
    const char* lxvstPath = nullptr;   // $LXVST_PATH
    const char* home = nullptr;        // $HOME
    std::string exeDir;                // the folder holding marvex
    std::string_view installVstDir = "lib/vst";
    const char* programFiles = nullptr;        // Windows: %ProgramFiles%
    const char* commonProgramFiles = nullptr;  // Windows: %CommonProgramFiles%
};

// The folders searched, in order: $MARVEX_PLUGIN_PATH, <exeDir>/../vst (build
// tree), <exeDir>/../<installVstDir> (install prefix; an absolute installVstDir
// is used as it is), $VST_PATH, $LXVST_PATH, ~/.vst, ~/.lxvst, /usr/lib/vst,
// /usr/local/lib/vst, /usr/lib/lxvst, /usr/local/lib/lxvst. On Windows:
// %MARVEX_PLUGIN_PATH%, %VST_PATH%, <exeDir>\..\vst (build tree), <exeDir>,
// <programFiles>\VSTPlugins, <commonProgramFiles>\VST2,
// <programFiles>\Steinberg\VSTPlugins (C:\Program Files and its Common
// Files when not set). Duplicates are dropped. findPlugin also looks one level
// down in each.
std::vector<std::string> pluginSearchDirs(const SearchEnvironment& environment);

// The same for this process.
std::vector<std::string> defaultPluginSearchDirs();

// The folder holding the running executable (empty when it cannot be told).
std::string executableDir();

// The library file names a plug-in name stands for: the short name's file, else the
// name itself with ".so" (".dll" on Windows) added when it has no such ending.
std::vector<std::string> candidateFileNames(std::string_view given);

// The path to load, or nothing when no search folder holds a candidate. Each
// folder is searched before its subfolders (in name order), which are searched
// before the next folder. A name containing '/' (or, on Windows, '\\' or ':')
// is a path and is returned as it is when the file exists.
std::optional<std::string> findPlugin(std::string_view given, const std::vector<std::string>& dirs);

// As findPlugin, but throws CommandError saying what was looked for and where.
std::string resolvePlugin(std::string_view given, const std::vector<std::string>& dirs);
