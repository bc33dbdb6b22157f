#include "plugin_resolver.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "cli_args.h"
#include "cli_errors.h"

namespace fs = std::filesystem;

#ifndef MARVEX_INSTALL_VST_DIR
#define MARVEX_INSTALL_VST_DIR "lib/vst"
#endif

namespace {
constexpr KnownPlugin kKnownPlugins[] = {
    {"delay", "marvexdelay.so"},     {"reverb", "MarvexVerb.so"},          {"flanger", "MarvexFlanger.so"},
    {"chorus", "MarvexChorus.so"},   {"compressor", "MarvexCompressor.so"},
};

bool isFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

void addDir(std::vector<std::string>& dirs, const fs::path& dir) {
    if (dir.empty()) return;
    const std::string text = dir.lexically_normal().string();
    if (std::find(dirs.begin(), dirs.end(), text) == dirs.end()) dirs.push_back(text);
}
}  // namespace

std::span<const KnownPlugin> knownPlugins() { return kKnownPlugins; }

std::vector<std::string> pluginSearchDirs(const char* envPath, const std::string& exeDir, const char* home,
                                          std::string_view installVstDir) {
    std::vector<std::string> dirs;
    if (envPath) {
        std::string_view rest = envPath;
        while (true) {
            const std::size_t colon = rest.find(':');
            addDir(dirs, fs::path(rest.substr(0, colon)));
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    if (!exeDir.empty()) {
        const fs::path prefix = fs::path(exeDir) / "..";
        addDir(dirs, prefix / "vst");
        const fs::path install(installVstDir);
        addDir(dirs, install.is_absolute() ? install : prefix / install);
    }
    if (home && *home) addDir(dirs, fs::path(home) / ".vst");
    addDir(dirs, "/usr/lib/vst");
    addDir(dirs, "/usr/local/lib/vst");
    return dirs;
}

std::string executableDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

std::vector<std::string> defaultPluginSearchDirs() {
    return pluginSearchDirs(std::getenv("MARVEX_PLUGIN_PATH"), executableDir(), std::getenv("HOME"),
                            MARVEX_INSTALL_VST_DIR);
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
    for (const std::string& dir : dirs)
        for (const std::string& name : candidateFileNames(given)) {
            const fs::path path = fs::path(dir) / name;
            if (isFile(path)) return path.string();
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
                       candidateFileNames(given).front() + " in " + where);
}
