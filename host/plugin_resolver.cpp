/*
 * Turns what the user typed into a plug-in file path. pluginSearchDirs builds an ordered,
 * deduplicated folder list from a SearchEnvironment, defaultPluginSearchDirs fills that
 * environment from the process, and findPlugin tries each candidate file name in each folder and
 * then in its sorted subfolders. resolvePlugin wraps findPlugin and turns a miss into an error
 * naming what was looked for and where. The Windows and Linux builds differ in list separators,
 * library ending, search folders and how the executable's folder is found.
 */
#include "plugin_resolver.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include "platform_windows.h"
#endif

#include "cli_args.h"
#include "cli_errors.h"
#include "marvex_family.h"
#include "platform_paths.h"

namespace fs = std::filesystem;

#ifndef MARVEX_INSTALL_VST_DIR
// Taken relative to the folder above the executable unless it is absolute; the build can define
// its own.
#define MARVEX_INSTALL_VST_DIR "lib/vst"
#endif

namespace {
constexpr KnownPlugin kKnownPlugins[] = {MARVEX_FAMILY_PLUGINS};

bool isFile(const fs::path& path) {
    std::error_code ec;
    // The error_code form returns false for a missing or unreadable path instead of throwing.
    return fs::is_regular_file(path, ec);
}

// The folders directly inside dir, in name order (nothing when unreadable).
std::vector<fs::path> subfolders(const fs::path& dir) {
    std::vector<fs::path> found;
    std::error_code ec;
    // The loop stops at the first error, keeping what was found so far.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) found.push_back(it->path());
    }
    // Sorting makes the search order independent of the order the system lists entries in.
    std::sort(found.begin(), found.end());
    return found;
}

void addDir(std::vector<std::string>& dirs, const fs::path& dir) {
    if (dir.empty()) return;
    // Normalizing lets two spellings of one folder dedupe: "a/b/../c" and "a/c" both become "a/c".
    // The first occurrence keeps its place in the order.
    const std::string text = utf8FromPath(dir.lexically_normal());
    if (std::find(dirs.begin(), dirs.end(), text) == dirs.end()) dirs.push_back(text);
}
}  // namespace

std::span<const KnownPlugin> knownPlugins() { return kKnownPlugins; }

namespace {
// A $PATH-like list: colons on Linux, semicolons on Windows.
void addColonList(std::vector<std::string>& dirs, const char* list) {
    if (!list) return;
    std::string_view rest = list;
    while (true) {
        const std::size_t colon = rest.find_first_of(kPathListSeparators);
        // npos as a length takes the rest. Empty entries become empty paths that addDir drops, so
        // "a::b" adds only a and b.
        addDir(dirs, pathFromUtf8(rest.substr(0, colon)));
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
}

// Such a name is treated as a path and is never looked up in the search folders.
bool namesAPath(std::string_view given) { return given.find_first_of(kPathCharacters) != std::string_view::npos; }
}  // namespace

#ifdef _WIN32

std::vector<std::string> pluginSearchDirs(const SearchEnvironment& environment) {
    std::vector<std::string> dirs;
    addColonList(dirs, environment.marvexPath);
    addColonList(dirs, environment.vstPath);
    if (!environment.exeDir.empty()) {
        const fs::path exe = pathFromUtf8(environment.exeDir);
        // The build-tree folder comes first, then the executable's own folder.
        addDir(dirs, exe / ".." / "vst");  // the build tree
        addDir(dirs, exe);
    }
    // Unset variables fall back to C:\Program Files, with Common Files under whichever Program
    // Files is used.
    const fs::path programs = pathFromUtf8(environment.programFiles ? environment.programFiles : "C:\\Program Files");
    const fs::path common = environment.commonProgramFiles ? pathFromUtf8(environment.commonProgramFiles)
                                                           : programs / "Common Files";
    addDir(dirs, programs / "VSTPlugins");
    addDir(dirs, common / "VST2");
    addDir(dirs, programs / "Steinberg" / "VSTPlugins");
    return dirs;
}

std::string executableDir() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) return {};
        // n equal to the buffer size means the name was cut short, so the buffer doubles and the
        // call repeats: 260, 520, 1040 and so on.
        if (n < name.size()) {
            name.resize(n);
            break;
        }
        name.resize(name.size() * 2);
    }
    return utf8FromPath(fs::path(name).parent_path());
}

std::vector<std::string> defaultPluginSearchDirs() {
    // The environment read wide, so that folder names keep every character.
    const auto variable = [](const wchar_t* name) -> std::optional<std::string> {
        const wchar_t* value = _wgetenv(name);
        // An empty variable counts as unset.
        if (!value || !*value) return std::nullopt;
        return utf8FromWide(value);
    };
    const auto marvexPath = variable(L"MARVEX_PLUGIN_PATH"), vstPath = variable(L"VST_PATH"),
               programFiles = variable(L"ProgramFiles"), commonFiles = variable(L"CommonProgramFiles");
    SearchEnvironment environment;
    // These c_str pointers stay valid because the optional strings live until the function
    // returns.
    environment.marvexPath = marvexPath ? marvexPath->c_str() : nullptr;
    environment.vstPath = vstPath ? vstPath->c_str() : nullptr;
    environment.programFiles = programFiles ? programFiles->c_str() : nullptr;
    environment.commonProgramFiles = commonFiles ? commonFiles->c_str() : nullptr;
    environment.exeDir = executableDir();
    return pluginSearchDirs(environment);
}

#else

std::vector<std::string> pluginSearchDirs(const SearchEnvironment& environment) {
    std::vector<std::string> dirs;
    addColonList(dirs, environment.marvexPath);
    if (!environment.exeDir.empty()) {
        // With exeDir /opt/marvex/bin and installVstDir "lib/vst", this gives /opt/marvex/vst and
        // /opt/marvex/lib/vst after normalizing.
        const fs::path prefix = fs::path(environment.exeDir) / "..";
        addDir(dirs, prefix / "vst");
        const fs::path install(environment.installVstDir);
        addDir(dirs, install.is_absolute() ? install : prefix / install);
    }
    addColonList(dirs, environment.vstPath);
    addColonList(dirs, environment.lxvstPath);
    // An empty HOME is skipped, so no ".vst" folder relative to the working directory is added.
    if (environment.home && *environment.home) {
        addDir(dirs, fs::path(environment.home) / ".vst");
        addDir(dirs, fs::path(environment.home) / ".lxvst");
    }
    for (const char* system : {"/usr/lib/vst", "/usr/local/lib/vst", "/usr/lib/lxvst", "/usr/local/lib/lxvst"})
        addDir(dirs, system);
    return dirs;
}

std::string executableDir() {
    std::error_code ec;
    // /proc/self/exe links to the running executable; on failure the result is empty and
    // pluginSearchDirs leaves out the executable's folders.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

std::vector<std::string> defaultPluginSearchDirs() {
    SearchEnvironment environment;
    environment.marvexPath = std::getenv("MARVEX_PLUGIN_PATH");
    environment.vstPath = std::getenv("VST_PATH");
    environment.lxvstPath = std::getenv("LXVST_PATH");
    environment.home = std::getenv("HOME");
    environment.exeDir = executableDir();
    environment.installVstDir = MARVEX_INSTALL_VST_DIR;
    return pluginSearchDirs(environment);
}

#endif

std::vector<std::string> candidateFileNames(std::string_view given) {
    const std::string lower = lowercase(given);
    const std::string suffix(kPluginFileSuffix);
    // A short name maps to exactly one file, compared after lowercasing what was given.
    for (const KnownPlugin& plugin : kKnownPlugins)
        if (lower == plugin.shortName) return {std::string(plugin.fileName) + suffix};
#ifdef _WIN32
    const std::string ending = lower;  // Windows file names ignore case
#else
    const std::string ending(given);
#endif
    // Only the ending check ignores case on Windows; the returned names keep the user's spelling.
    // "MarvexVerb" gives {"MarvexVerb.so", "MarvexVerb"} and "MarvexVerb.so" gives only itself. A
    // bare ".so" is not longer than the ending, so it gives {".so.so", ".so"}.
    if (ending.size() > suffix.size() && ending.ends_with(suffix)) return {std::string(given)};
    return {std::string(given) + suffix, std::string(given)};
}

std::optional<std::string> findPlugin(std::string_view given, const std::vector<std::string>& dirs) {
    if (given.empty()) return std::nullopt;
    if (namesAPath(given)) {
        // A path is never searched for; it is accepted only when it names an existing regular
        // file.
        if (isFile(pathFromUtf8(given))) return std::string(given);
        return std::nullopt;
    }
    const auto names = candidateFileNames(given);
    const auto findIn = [&](const fs::path& dir) -> std::optional<std::string> {
        // Candidates are tried in order within each folder, so the name with the ending added wins
        // over the bare name.
        for (const std::string& name : names)
            if (isFile(dir / pathFromUtf8(name))) return utf8FromPath(dir / pathFromUtf8(name));
        return std::nullopt;
    };
    for (const std::string& text : dirs) {
        const fs::path dir = pathFromUtf8(text);
        // A hit in a folder beats its subfolders, which beat the next folder, and only one level
        // down is searched.
        if (auto found = findIn(dir)) return found;
        for (const fs::path& sub : subfolders(dir))
            if (auto found = findIn(sub)) return found;
    }
    return std::nullopt;
}

std::string resolvePlugin(std::string_view given, const std::vector<std::string>& dirs) {
    if (auto found = findPlugin(given, dirs)) return *found;
    // These checks run only after the search has missed, to choose the message.
    if (given.empty()) throw UsageError("no plug-in given");
    if (namesAPath(given)) {
        std::error_code ec;
        // Tells a path that exists but is no regular file, such as a folder, apart from a missing
        // one.
        if (fs::exists(pathFromUtf8(given), ec)) throw CommandError(std::string(given) + ": not a plug-in file");
        throw CommandError(std::string(given) + ": no such file");
    }
    std::string where;
    // The folders are joined with ", ", and the message names only the first candidate file name.
    for (const std::string& dir : dirs) where += (where.empty() ? "" : ", ") + dir;
    throw CommandError("plug-in '" + std::string(given) + "' not found: looked for " +
                       candidateFileNames(given).front() + " in " + where + " and their subfolders");
}
