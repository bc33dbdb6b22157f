/*
 * Module loading on Linux through dlopen, dlsym and dlclose, with dlerror's text on failure.
 */
#include <dlfcn.h>

#include "platform_module.h"

void* openModule(const std::string& path, std::string& error) {
    // RTLD_NOW makes unresolved symbols fail here rather than on first call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = why ? why : "unknown error";
    }
    return handle;
}

void* moduleSymbol(void* module, const char* name) { return dlsym(module, name); }

void closeModule(void* module) { dlclose(module); }
