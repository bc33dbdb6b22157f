// What the LV2 tests of one plug-in share: the effect as the glue sees it,
// its port layout, and the bundle's libraries loaded as a host loads them.
#pragma once

#include <dlfcn.h>

#include <memory>
#include <string>

#include "banked_effect.h"
#include "plugin_facts.h"
#include "port_layout.h"
#include "recording_host.h"

namespace lv2test {

inline std::unique_ptr<BankedEffect> makeEffect() {
    return std::unique_ptr<BankedEffect>(lv2PluginFacts().createEffect(recordingHost));
}

inline PortLayout layoutOf(const BankedEffect& effect) { return PortLayout(effect.parameters(), effect.readings()); }

// A library of the bundle, open for the test's lifetime.
class Module {
public:
    explicit Module(const char* path) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~Module() {
        if (handle) dlclose(handle);
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    bool loaded() const { return handle != nullptr; }
    void* symbol(const char* name) const { return handle ? dlsym(handle, name) : nullptr; }

private:
    void* handle;
};

}  // namespace lv2test
