// The built plug-in libraries, as the test parameter.
#pragma once

#include <sstream>
#include <string>
#include <vector>

// Splits the comma-separated PLUGIN_PATHS into the library paths that the family tests take as
// their parameter.
inline std::vector<std::string> builtPlugins() {
    std::vector<std::string> paths;
    std::stringstream list(PLUGIN_PATHS);
    for (std::string path; std::getline(list, path, ',');) paths.push_back(path);
    return paths;
}

// Keeps the text after the last slash, up to its first dot, so "lib/MarvexVerb.so" gives
// "MarvexVerb"; a path with no slash is used whole, because npos + 1 wraps to 0.
inline std::string pluginTestName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    std::string name = path.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    return name;
}
