// Loading a plug-in library: dlopen on Linux, LoadLibraryW on Windows.
#pragma once

#include <string>

// The library's handle, or null with `error` saying why the system refused.
void* openModule(const std::string& path, std::string& error);
// The exported function `name`, or null.
void* moduleSymbol(void* module, const char* name);
void closeModule(void* module);
