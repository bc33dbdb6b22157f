// The few dlfcn calls the shared tests and the plug-in loader make, on
// LoadLibrary: lets the Linux test sources load the Windows DLLs unchanged.
#pragma once

#include <windows.h>

#include <string>

inline constexpr int RTLD_NOW = 2;
inline constexpr int RTLD_LOCAL = 0;

inline std::string& dlLastError() {
    static std::string error;
    return error;
}

inline void* dlopen(const char* path, int) {
    if (!path) return nullptr;
    const int n = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, path, -1, wide.data(), n);
    HMODULE module = LoadLibraryW(wide.c_str());
    if (!module) dlLastError() = "LoadLibrary failed with error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(module);
}

inline void* dlsym(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

inline int dlclose(void* handle) { return FreeLibrary(static_cast<HMODULE>(handle)) ? 0 : -1; }

inline const char* dlerror() { return dlLastError().empty() ? nullptr : dlLastError().c_str(); }
