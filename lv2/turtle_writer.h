// The Turtle of an LV2 bundle, written from the effect itself: its names, its
// parameter and reading tables and its program bank. The same tables drive
// the VST 2.x plug-in, so the two formats cannot drift apart.
#pragma once

#include <string>
#include <vector>

#include "banked_effect.h"
#include "plugin_facts.h"

struct BundleNames {
    std::string dspBinary;    // "MarvexVerb.so"
    std::string uiBinary;     // "MarvexVerb_ui.so"
    std::string pluginFile;   // "MarvexVerb.ttl": the plug-in and its editor
    std::string presetsFile;  // "presets.ttl"
    int minorVersion = 0;
    int microVersion = 0;
};

std::string manifestTurtle(const Lv2PluginFacts& facts, BankedEffect& effect, const BundleNames& names);
std::string pluginTurtle(const Lv2PluginFacts& facts, BankedEffect& effect, const BundleNames& names);
std::string presetsTurtle(const Lv2PluginFacts& facts, BankedEffect& effect);

// The URIs of the editor and of program p (counted from 0) of the plug-in at uri.
std::string uiUri(const std::string& pluginUri);
std::string presetUri(const std::string& pluginUri, int program);

// A number as Turtle writes it: the fewest decimals that read back as the
// same float.
std::string turtleNumber(float value);

// What would make a description wrong: a parameter port without a symbol, a
// symbol LV2 does not allow or that two ports share, a value in true units
// that does not map back to the exact normalized value the effect gets (each
// factory program's and each fresh value). Empty when there is nothing.
std::vector<std::string> descriptionProblems(BankedEffect& effect);
