// File names as marvex handles them: UTF-8 text everywhere in the program, and
// std::filesystem paths only at the edges. On Windows a path built from a
// narrow string would be read in the ANSI code page, so every conversion goes
// through these two functions (on Linux both are plain copies).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

inline std::filesystem::path pathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

#ifdef _WIN32
inline constexpr std::string_view kPluginFileSuffix = ".dll";
inline constexpr std::string_view kPathListSeparators = ";";
inline constexpr std::string_view kPathCharacters = "/\\:";  // a name holding one of these is a path
#else
inline constexpr std::string_view kPluginFileSuffix = ".so";
inline constexpr std::string_view kPathListSeparators = ":";
inline constexpr std::string_view kPathCharacters = "/";
#endif
