// What the Windows seams share: text in UTF-16 for the system, in UTF-8 for
// the rest of marvex, and the system's own words for an error code.
#pragma once

#ifdef _WIN32

#include <string>
#include <string_view>

std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

// "The specified module could not be found (error 126)".
std::string systemMessage(unsigned long code);

#endif
