/*
 * Module loading on Windows through LoadLibraryW, GetProcAddress and FreeLibrary, reporting
 * failures in the system's words.
 */
#include <windows.h>

#include "platform_module.h"
#include "platform_windows.h"

void* openModule(const std::string& path, std::string& error) {
    // A missing dependency of the plug-in would otherwise show a message box.
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryW(wideFromUtf8(path).c_str());
    // The code is read before SetErrorMode restores the old mode, so it describes the load.
    const DWORD code = GetLastError();
    SetErrorMode(previous);
    if (!module) error = systemMessage(code);
    return reinterpret_cast<void*>(module);
}

void* moduleSymbol(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void closeModule(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }
