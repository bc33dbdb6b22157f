// marvex info: everything a host can learn about a plug-in without running it.
#include <algorithm>
#include <cstdio>
#include <string>

#include "cli_errors.h"
#include "commands.h"
#include "common_options.h"

namespace {

// Only the program and parameter-setting options are accepted. Both are applied before anything is
// printed.
constexpr OptionSpec kOptions[] = {kProgramOption, kSetOption};

// Lists the set flags by name in table order, then appends every set bit missing from the table as
// "bit N". For example, HasEditor plus one unnamed bit N gives "HasEditor bit N", and zero gives
// "none".
std::string flagNames(VstInt32 flags) {
    static constexpr struct {
        VstInt32 bit;
        const char* name;
    } kFlags[] = {
        {effFlagsHasEditor, "HasEditor"},         {effFlagsHasClip, "HasClip"},
        {effFlagsHasVu, "HasVu"},                 {effFlagsCanMono, "CanMono"},
        {effFlagsCanReplacing, "CanReplacing"},   {effFlagsProgramChunks, "ProgramChunks"},
        {effFlagsIsSynth, "IsSynth"},             {effFlagsNoSoundInStop, "NoSoundInStop"},
        {effFlagsExtIsAsync, "ExtIsAsync"},       {effFlagsExtHasBuffer, "ExtHasBuffer"},
    };
    std::string text;
    VstInt32 known = 0;
    for (const auto& flag : kFlags) {
        // known collects every named bit, so the second loop reports only the bits the table
        // lacks.
        known |= flag.bit;
        if (flags & flag.bit) text += (text.empty() ? "" : " ") + std::string(flag.name);
    }
    for (int bit = 0; bit < 32; ++bit) {
        // The bit is shifted as an unsigned 1 and then cast, so bit 31 becomes the sign bit of the
        // VstInt32 mask.
        const auto mask = static_cast<VstInt32>(1u << bit);
        if ((flags & mask) && !(known & mask)) text += (text.empty() ? "bit " : " bit ") + std::to_string(bit);
    }
    return text.empty() ? "none" : text;
}

const char* categoryName(VstIntPtr category) {
    static constexpr const char* kNames[] = {"unknown",     "effect",      "synth",        "analysis",
                                             "mastering",   "spatializer", "room effect",  "surround effect",
                                             "restoration", "offline",     "shell",        "generator"};
    // A category outside the table, negative or too large, gets a fixed text instead of indexing
    // past the array.
    if (category < 0 || category >= static_cast<VstIntPtr>(std::size(kNames))) return "not a known category";
    return kNames[category];
}

// A canDo reply has three states: positive is yes, negative is no, zero is unknown.
const char* canDoText(VstIntPtr answer) { return answer > 0 ? "yes" : answer < 0 ? "no" : "don't know"; }

// The label is padded to 13 columns so all values start in the same column.
void field(const char* name, const std::string& value) { std::printf("%-13s%s\n", name, value.c_str()); }

}  // namespace

int runInfo(const Arguments& args) {
    const ParsedArgs parsed = parseArgs(args, kOptions, "info");
    if (parsed.help) {
        std::fputs(commandUsage("info").data(), stdout);
        return 0;
    }
    // Missing or extra positionals are usage errors, which main turns into exit status 2.
    if (parsed.positionals.size() != 1) throw UsageError("info needs exactly one PLUGIN (see 'marvex help info')");
    const PluginSettings settings = pluginSettingsFrom(parsed);

    auto loaded = LoadedPlugin::load(parsed.positionals[0]);
    const PluginInstance& plugin = loaded->instance();
    // The plug-in is opened and given the default rate and block size before the settings are
    // applied. What is printed therefore reflects the chosen program and parameters.
    loaded->open();
    plugin.setSampleRate(static_cast<float>(kDefaultRate));
    plugin.setBlockSize(kDefaultBlockSize);
    applySettings(plugin, settings);

    char hex[16];
    // Shows the ID as eight hex digits. The 16-byte buffer holds "0x", the eight digits and the
    // terminator.
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(plugin.uniqueId()));
    field("File:", loaded->path());
    field("Effect:", plugin.effectName());
    field("Vendor:", plugin.vendorString());
    field("Product:", plugin.productString());
    field("Unique ID:", uniqueIdText(plugin.uniqueId()) + " (" + hex + ")");
    field("Version:", std::to_string(plugin.version()) + " (vendor version " +
                          std::to_string(plugin.vendorVersion()) + ")");
    field("Inputs:", std::to_string(plugin.numInputs()));
    field("Outputs:", std::to_string(plugin.numOutputs()));
    field("Flags:", std::to_string(plugin.flags()) + " (" + flagNames(plugin.flags()) + ")");
    field("VST version:", std::to_string(plugin.vstVersion()));
    const VstIntPtr category = plugin.category();
    field("Category:", std::to_string(category) + " (" + categoryName(category) + ")");
    std::string canDo;
    // Joins the answers for three layouts, e.g. "1in1out yes, 1in2out don't know, 2in2out no".
    for (const char* capability : {"1in1out", "1in2out", "2in2out"})
        canDo += (canDo.empty() ? "" : ", ") + std::string(capability) + " " + canDoText(plugin.canDo(capability));
    field("Can do:", canDo);

    const auto programs = programNames(plugin);
    // The current program is marked with "*". A current index outside the list marks no row.
    const int current = plugin.program();
    std::printf("\nPrograms (%zu):\n", programs.size());
    for (std::size_t i = 0; i < programs.size(); ++i)
        std::printf("  %c %3zu  %s\n", static_cast<int>(i) == current ? '*' : ' ', i, programs[i].c_str());

    // A negative parameter count is treated as zero, so neither a header nor any rows are printed.
    const int params = std::max(plugin.numParams(), 0);
    std::printf("\nParameters (%d):\n", params);
    // Column widths start at the header widths ("name" is 4, "display" is 7) and grow to the
    // longest entry.
    std::size_t nameWidth = 4, displayWidth = 7;
    for (int i = 0; i < params; ++i) {
        nameWidth = std::max(nameWidth, plugin.paramName(i).size());
        displayWidth = std::max(displayWidth, plugin.paramDisplay(i).size());
    }
    const int nw = static_cast<int>(nameWidth), dw = static_cast<int>(displayWidth);
    if (params > 0) std::printf("  %3s  %-*s  %6s  %-*s  %s\n", "#", nw, "name", "value", dw, "display", "unit");
    for (int i = 0; i < params; ++i) {
        char line[512];
        // snprintf cuts a row at 511 characters rather than writing past line.
        std::snprintf(line, sizeof line, "  %3d  %-*s  %6.4f  %-*s  %s", i, nw, plugin.paramName(i).c_str(),
                      static_cast<double>(plugin.getParameter(i)), dw, plugin.paramDisplay(i).c_str(),
                      plugin.paramLabel(i).c_str());
        std::string text = line;
        // Removes the trailing spaces left by padding, as when the unit is empty.
        text.erase(text.find_last_not_of(' ') + 1);
        std::printf("%s\n", text.c_str());
    }
    return 0;
}
