// What a host lists for each plug-in's parameters: clean names that fit its
// eight characters, full names through effGetParameterProperties, display
// texts in true units, and no automation lanes for read-only indices.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "family_support.h"
#include "plugin_host.h"

namespace {

// Loads each built plug-in and checks what a host reads from it. load opens the library, creates
// one instance and starts it at 44.1 kHz. The tests then check the short parameter names, the full
// names and switch flags from effGetParameterProperties, the effCanBeAutomated answers, and the
// display texts with their labels. Loaded keeps the library next to its instance, and declaring
// library first means the instance is destroyed before it. A failed load is reported once by load,
// and the tests then skip that plug-in.
struct Loaded {
    std::unique_ptr<PluginLibrary> library;
    std::unique_ptr<PluginInstance> plugin;
};

Loaded load(const std::string& path) {
    std::string error;
    Loaded l;
    l.library = PluginLibrary::open(path, error);
    if (l.library) l.plugin = PluginInstance::create(*l.library, error);
    // error holds the message from whichever step failed, the open or the create.
    EXPECT_TRUE(l.plugin) << path << ": " << error;
    if (l.plugin) l.plugin->start(44100.0f, 512);
    return l;
}

std::string displayAt(const PluginInstance& p, int index, float value) {
    p.setParameter(index, value);
    // The display text and label are joined by a space, so an empty label leaves a trailing space,
    // as in "on " and "-15.7 ".
    return p.paramDisplay(index) + " " + p.paramLabel(index);
}

TEST(HostNames, FitEightCharactersAndComeWithFullNames) {
    for (const std::string& path : builtPlugins()) {
        const Loaded l = load(path);
        if (!l.plugin) continue;
        const PluginInstance& p = *l.plugin;
        std::set<std::string> names;
        for (int i = 0; i < p.numParams(); ++i) {
            const std::string name = p.paramName(i);
            SCOPED_TRACE(pluginTestName(path) + " parameter " + std::to_string(i) + " '" + name + "'");
            EXPECT_FALSE(name.empty());
            EXPECT_LE(name.size(), kVstMaxParamStrLen);
            // The cast to unsigned char keeps isspace defined for characters above 127.
            EXPECT_FALSE(std::isspace(static_cast<unsigned char>(name.front())));
            EXPECT_FALSE(std::isspace(static_cast<unsigned char>(name.back())));
            // insert reports false for a name already seen, so two parameters with the same short
            // name fail here.
            EXPECT_TRUE(names.insert(name).second) << "named twice";

            VstParameterProperties properties;
            // A non-zero fill means a short label the plug-in leaves unwritten has no terminator,
            // and the strlen checks below catch it.
            std::memset(&properties, 0x55, sizeof properties);
            ASSERT_EQ(p.dispatch(effGetParameterProperties, i, 0, &properties), 1);
            const std::string full = properties.label;
            // The full name may equal the short name, but it may never be shorter.
            EXPECT_GE(full.size(), name.size());
            EXPECT_LT(std::strlen(properties.shortLabel), sizeof properties.shortLabel);
            EXPECT_GT(std::strlen(properties.shortLabel), 0u);
            const bool onOff = p.paramDisplay(i) == "on" || p.paramDisplay(i) == "off";
            // The switch flag must be set exactly when the current display reads "on" or "off",
            // and cleared otherwise.
            EXPECT_EQ((properties.flags & kVstParameterIsSwitch) != 0, onOff);
        }
        VstParameterProperties properties;
        // The index one past the last parameter must be refused with 0.
        EXPECT_EQ(p.dispatch(effGetParameterProperties, p.numParams(), 0, &properties), 0);
    }
}

TEST(HostNames, OnlyReadOnlyIndicesAreNotAutomatable) {
    // The reverb's spare and its two input meters share the parameter indices.
    const std::map<std::string, std::set<int>> readOnly = {{"MarvexVerb", {0, 7, 8}}};
    for (const std::string& path : builtPlugins()) {
        const Loaded l = load(path);
        if (!l.plugin) continue;
        const auto found = readOnly.find(pluginTestName(path));
        // A plug-in missing from the map gets an empty set, so every one of its indices must
        // answer 1.
        const std::set<int> expected = found == readOnly.end() ? std::set<int>{} : found->second;
        for (int i = 0; i < l.plugin->numParams(); ++i)
            EXPECT_EQ(l.plugin->dispatch(effCanBeAutomated, i), expected.count(i) ? 0 : 1)
                << pluginTestName(path) << " " << i;
        EXPECT_EQ(l.plugin->dispatch(effCanBeAutomated, l.plugin->numParams()), 0);
    }
}

TEST(HostNames, DisplayTextsShowTrueUnits) {
    // plug-in -> (parameter, value, "text unit")
    const std::multimap<std::string, std::tuple<int, float, std::string>> cases = {
        {"marvexdelay", {0, 0.5f, "500.0 ms"}},     {"marvexdelay", {1, 0.25f, "250.0 ms"}},
        {"marvexdelay", {2, 0.2f, "20 %"}},         {"marvexdelay", {13, 1.0f, "on "}},
        {"MarvexVerb", {1, 0.5f, "250 ms"}},        {"MarvexVerb", {6, 0.0f, "-20.0 dB"}},
        {"MarvexFlanger", {0, 0.02f, "0.20 Hz"}},   {"MarvexFlanger", {4, 0.5f, "0.0 dB"}},
        {"MarvexFlanger", {4, 1.0f, "20.8 dB"}},    {"MarvexFlanger", {4, 0.25f, "-6.0 dB"}},
        {"MarvexFlanger", {4, 0.0f, "-inf dB"}},    {"MarvexFlanger", {2, 0.5f, "50 %"}},
        {"MarvexChorus", {2, 0.5f, "4.41 Hz"}},     {"MarvexChorus", {0, 1.0f, "10.00 Hz"}},
        {"MarvexCompressor", {0, 0.1f, "50 ms"}},   {"MarvexCompressor", {1, 0.2f, "1000 ms"}},
        {"MarvexCompressor", {2, 0.8f, "-15.7 "}},  {"MarvexCompressor", {5, 0.5f, "0.0 "}},
    };
    for (const std::string& path : builtPlugins()) {
        const Loaded l = load(path);
        if (!l.plugin) continue;
        // The plug-in is matched by its file name, which is case-sensitive, so "marvexdelay" and
        // "MarvexVerb" must be spelt as built.
        const auto [first, last] = cases.equal_range(pluginTestName(path));
        for (auto it = first; it != last; ++it) {
            const auto& [index, value, shown] = it->second;
            // Each case sets its value first, so a display that lags behind setParameter fails.
            EXPECT_EQ(displayAt(*l.plugin, index, value), shown) << it->first << " " << index << " at " << value;
        }
    }
}

TEST(HostNames, TheCompressorsNamesAreCleanAndItsFullNamesWhole) {
    for (const std::string& path : builtPlugins()) {
        if (pluginTestName(path) != "MarvexCompressor") continue;
        const Loaded l = load(path);
        ASSERT_TRUE(l.plugin);
        // The seven short names fit the eight-character limit, while the full names below keep the
        // words the short names cut.
        const char* names[] = {"Attack", "Release", "Thresh", "Ratio L", "Ratio R", "Master", "Mono"};
        const char* full[] = {"Attack", "Release", "Threshold", "Ratio Left", "Ratio Right", "Master Level",
                              "Mono Input"};
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(l.plugin->paramName(i), names[i]);
            // Zero-initialised, so a label the plug-in never writes reads as empty and fails the
            // comparison.
            VstParameterProperties properties{};
            l.plugin->dispatch(effGetParameterProperties, i, 0, &properties);
            EXPECT_STREQ(properties.label, full[i]);
        }
    }
}

}  // namespace
