#include "plugin_resolver.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "cli_args.h"
#include "cli_errors.h"
#include "marvex_family.h"

namespace fs = std::filesystem;

#ifndef MARVEX_INSTALL_VST_DIR
#define MARVEX_INSTALL_VST_DIR "lib/vst"
#endif

namespace {
constexpr KnownPlugin kKnownPlugins[] = {MARVEX_FAMILY_PLUGINS};

bool isFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The folders directly inside dir, in name order (nothing when unreadable).
std::vector<fs::path> subfolders(const fs::path& dir) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

void addDir(std::vector<std::string>& dirs, const fs::path& dir) {
    if (dir.empty()) return;
    const std::string text = dir.lexically_normal().string();
    if (std::find(dirs.begin(), dirs.end(), text) == dirs.end()) dirs.push_back(text);
}
}  // namespace

std::span<const KnownPlugin> knownPlugins() { return kKnownPlugins; }

namespace {
void addColonList(std::vector<std::string>& dirs, const char* list) {
    if (!list) return;
    std::string_view rest = list;
    while (true) {
        const std::size_t colon = rest.find(':');
        addDir(dirs, fs::path(rest.substr(0, colon)));
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
}
}  // namespace

std::vector<std::string> pluginSearchDirs(const SearchEnvironment& environment) {
    std::vector<std::string> dirs;
    addColonList(dirs, environment.marvexPath);
    if (!environment.exeDir.empty()) {
        const fs::path prefix = fs::path(environment.exeDir) / "..";
        addDir(dirs, prefix / "vst");
        const fs::path install(environment.installVstDir);
        addDir(dirs, install.is_absolute() ? install : prefix / install);
    }
    addColonList(dirs, environment.vstPath);
    addColonList(dirs, environment.lxvstPath);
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

std::vector<std::string> candidateFileNames(std::string_view given) {
    const std::string lower = lowercase(given);
    for (const KnownPlugin& plugin : kKnownPlugins)
        if (lower == plugin.shortName) return {std::string(plugin.fileName)};
    if (given.size() > 3 && given.substr(given.size() - 3) == ".so") return {std::string(given)};
    return {std::string(given) + ".so", std::string(given)};
}

std::optional<std::string> findPlugin(std::string_view given, const std::vector<std::string>& dirs) {
    if (given.empty()) return std::nullopt;
    if (given.find('/') != std::string_view::npos) {
        if (isFile(fs::path(given))) return std::string(given);
        return std::nullopt;
    }
    const auto names = candidateFileNames(given);
    const auto findIn = [&](const fs::path& dir) -> std::optional<std::string> {
        for (const std::string& name : names)
            if (isFile(dir / name)) return (dir / name).string();
        return std::nullopt;
    };
    for (const std::string& dir : dirs) {
        if (auto found = findIn(dir)) return found;
        for (const fs::path& sub : subfolders(dir))
            if (auto found = findIn(sub)) return found;
    }
    return std::nullopt;
}

std::string resolvePlugin(std::string_view given, const std::vector<std::string>& dirs) {
    if (auto found = findPlugin(given, dirs)) return *found;
    if (given.empty()) throw UsageError("no plug-in given");
    if (given.find('/') != std::string_view::npos) {
        std::error_code ec;
        if (fs::exists(fs::path(given), ec)) throw CommandError(std::string(given) + ": not a plug-in file");
        throw CommandError(std::string(given) + ": no such file");
    }
    std::string where;
    for (const std::string& dir : dirs) where += (where.empty() ? "" : ", ") + dir;
    throw CommandError("plug-in '" + std::string(given) + "' not found: looked for " +
                       candidateFileNames(given).front() + " in " + where + " and their subfolders");
}
