/*
 * Builds the three Turtle documents of a bundle as text from a made effect, sharing the prefixes,
 * string quoting and number formatting. Each builder makes its own PortLayout from the effect's
 * tables, so port indices and symbols match what the DSP and editor count. URIs for the editor and
 * the presets come from uiUri and presetUri in both the manifest and the documents that describe
 * them, so the names agree. descriptionProblems checks the tables first; the generator writes
 * nothing while it reports any problem.
 */
#include "turtle_writer.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

#include "port_layout.h"

namespace {

constexpr const char* kPrefixes =
    "@prefix doap:   <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:   <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:    <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pset:   <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdfs:   <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix ui:     <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units:  <http://lv2plug.in/ns/extras/units#> .\n\n";

// Escapes only double quotes and backslashes: a"b becomes "a\"b".
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string effectName(BankedEffect& effect) {
    char name[kVstMaxEffectNameLen + 1] = {};
    effect.getEffectName(name);
    return name;
}

// The program count a VST 2.x host sees, read from the effect's record.
int programCount(BankedEffect& effect) { return effect.getAeffect()->numPrograms; }

PortLayout layoutOf(const BankedEffect& effect) { return PortLayout(effect.parameters(), effect.readings()); }

// Non-empty, starting with a letter or underscore and going on with letters, digits or
// underscores: "gain_2" passes, "2gain" and "" do not.
bool validSymbol(const char* symbol) {
    if (!symbol || !*symbol) return false;
    for (const char* c = symbol; *c; ++c) {
        const bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || *c == '_';
        const bool digit = *c >= '0' && *c <= '9';
        // A digit is accepted only past the first character (c != symbol).
        if (!letter && !(digit && c != symbol)) return false;
    }
    return true;
}

struct AudioPort {
    const char* direction;
    const char* symbol;
    const char* name;
};
// Ports 0 to 3 in the order of PortLayout's kLeftIn..kRightOut; descriptionProblems reserves these
// symbols so no control port can reuse them.
constexpr AudioPort kAudio[PortLayout::kAudioPorts] = {
    {"lv2:InputPort", "in_l", "Left In"},
    {"lv2:InputPort", "in_r", "Right In"},
    {"lv2:OutputPort", "out_l", "Left Out"},
    {"lv2:OutputPort", "out_r", "Right Out"},
};

// start: the value the effect starts with (its first program's), so a host
// that sets each port to its default hears what a VST 2.x host hears first.
void writeControlInput(std::ostream& out, std::uint32_t port, const ParameterInfo& row, float start) {
    // Writes only the port's properties; the caller opens and closes its brackets. Minimum and
    // maximum are the port values of normalized 0 and 1.
    out << "        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << port << " ;\n"
        << "        lv2:symbol " << quoted(row.symbol) << " ;\n"
        << "        lv2:name " << quoted(row.fullName) << " ;\n"
        << "        lv2:default " << turtleNumber(portValue(row, start)) << " ;\n"
        << "        lv2:minimum " << turtleNumber(portValue(row, 0.0f)) << " ;\n"
        << "        lv2:maximum " << turtleNumber(portValue(row, 1.0f));
    if (row.kind == ParameterKind::Switch) out << " ;\n        lv2:portProperty lv2:toggled";
    // The row's unit text follows the units: prefix as it stands.
    if (row.port.unit) out << " ;\n        units:unit units:" << row.port.unit;
    out << "\n";
}

void writeReadingOutput(std::ostream& out, std::uint32_t port, const ReadingInfo& reading) {
    // No default; optional because the DSP writes a reading only to a connected port.
    out << "        a lv2:OutputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << port << " ;\n"
        << "        lv2:symbol " << quoted(reading.symbol) << " ;\n"
        << "        lv2:name " << quoted(reading.name) << " ;\n"
        << "        lv2:minimum " << turtleNumber(reading.minimum) << " ;\n"
        << "        lv2:maximum " << turtleNumber(reading.maximum) << " ;\n"
        << "        lv2:portProperty lv2:connectionOptional\n";
}

}  // namespace

std::string uiUri(const std::string& pluginUri) { return pluginUri + ":ui"; }

// Counted from 0, numbered from 1 in at least two digits: program 0 gives ":preset:01", program 11
// gives ":preset:12".
std::string presetUri(const std::string& pluginUri, int program) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d", program + 1);
    return pluginUri + ":preset:" + number;
}

std::string turtleNumber(float value) {
    char text[64];
    for (int decimals = 1; decimals <= 12; ++decimals) {
        std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) return text;
    }
    // For values that no 12-decimal text reproduces, such as 1e-20f: ten significant digits in
    // exponent form, more than a float needs to read back unchanged.
    std::snprintf(text, sizeof text, "%.9e", static_cast<double>(value));
    return text;
}

// Lists the plug-in, its editor and one entry per program, each pointing to the file that
// describes it in full; binaries and files are named relative to the bundle directory.
std::string manifestTurtle(const Lv2PluginFacts& facts, BankedEffect& effect, const BundleNames& names) {
    std::ostringstream out;
    out << kPrefixes;
    out << "<" << facts.uri << ">\n"
        << "    a lv2:Plugin ;\n"
        << "    lv2:binary <" << names.dspBinary << "> ;\n"
        << "    rdfs:seeAlso <" << names.pluginFile << "> .\n\n";
    out << "<" << uiUri(facts.uri) << ">\n"
        << "    a ui:X11UI ;\n"
        << "    ui:binary <" << names.uiBinary << "> ;\n"
        << "    rdfs:seeAlso <" << names.pluginFile << "> .\n";
    for (int p = 0; p < programCount(effect); ++p)
        out << "\n<" << presetUri(facts.uri, p) << ">\n"
            << "    a pset:Preset ;\n"
            << "    lv2:appliesTo <" << facts.uri << "> ;\n"
            << "    rdfs:seeAlso <" << names.presetsFile << "> .\n";
    return out.str();
}

// Ports appear in layout order, index 0 to portCount() - 1: the first opens with "[", each later
// one with "] , [", and "] ." closes the list.
std::string pluginTurtle(const Lv2PluginFacts& facts, BankedEffect& effect, const BundleNames& names) {
    const PortLayout layout = layoutOf(effect);
    std::ostringstream out;
    out << kPrefixes;
    out << "<" << facts.uri << ">\n"
        << "    a lv2:Plugin , lv2:" << facts.lv2Class << " ;\n"
        << "    doap:name " << quoted(effectName(effect)) << " ;\n"
        << "    doap:maintainer [ foaf:name " << quoted(BankedEffect::kVendor) << " ] ;\n"
        << "    lv2:minorVersion " << names.minorVersion << " ;\n"
        << "    lv2:microVersion " << names.microVersion << " ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable ;\n"
        << "    ui:ui <" << uiUri(facts.uri) << "> ;\n"
        << "    lv2:port [\n";
    for (std::uint32_t port = 0; port < layout.portCount(); ++port) {
        if (port > 0) out << "    ] , [\n";
        if (port < PortLayout::kAudioPorts) {
            const AudioPort& a = kAudio[port];
            out << "        a " << a.direction << " , lv2:AudioPort ;\n"
                << "        lv2:index " << port << " ;\n"
                << "        lv2:symbol " << quoted(a.symbol) << " ;\n"
                << "        lv2:name " << quoted(a.name) << "\n";
        } else if (const ParameterInfo* row = layout.parameterRowAt(port)) {
            // The default is the freshly made effect's current value, converted to port units.
            writeControlInput(out, port, *row, effect.getParameter(layout.parameterAt(port)));
        } else if (const ReadingInfo* reading = layout.readingAt(port)) {
            writeReadingOutput(out, port, *reading);
        }
    }
    out << "    ] .\n\n";

    // The editor: embedded in the host's window, idled by the host, told of
    // the readings as they change.
    out << "<" << uiUri(facts.uri) << ">\n"
        << "    a ui:X11UI ;\n"
        << "    lv2:requiredFeature ui:idleInterface , ui:parent ;\n"
        << "    lv2:optionalFeature ui:noUserResize , ui:resize , ui:touch ;\n"
        << "    lv2:extensionData ui:idleInterface";
    // One notification per reading port, bracketed like the port list; with no readings the
    // editor's statement ends right after its extension data.
    for (std::uint32_t i = 0; i < layout.readingPortCount(); ++i) {
        out << (i == 0 ? " ;\n    ui:portNotification [\n" : "    ] , [\n")
            << "        ui:plugin <" << facts.uri << "> ;\n"
            << "        lv2:symbol " << quoted(layout.readingAt(layout.firstReadingPort() + i)->symbol) << " ;\n"
            << "        ui:protocol ui:floatProtocol\n";
        if (i + 1 == layout.readingPortCount()) out << "    ]";
    }
    out << " .\n";
    return out.str();
}

std::string presetsTurtle(const Lv2PluginFacts& facts, BankedEffect& effect) {
    const PortLayout layout = layoutOf(effect);
    std::ostringstream out;
    out << kPrefixes;
    // Each preset sets every control input by symbol to that program's value in port units;
    // read-only parameters have no input port, so they are left out.
    for (int p = 0; p < programCount(effect); ++p) {
        if (p > 0) out << "\n";
        out << "<" << presetUri(facts.uri, p) << ">\n"
            << "    a pset:Preset ;\n"
            << "    lv2:appliesTo <" << facts.uri << "> ;\n"
            << "    rdfs:label " << quoted(effect.programName(p)) << " ;\n"
            << "    lv2:port [\n";
        for (std::uint32_t i = 0; i < layout.controlInputCount(); ++i) {
            const std::uint32_t port = PortLayout::kAudioPorts + i;
            // Never null: every index below controlInputCount is a control input.
            const ParameterInfo& row = *layout.parameterRowAt(port);
            if (i > 0) out << "    ] , [\n";
            out << "        lv2:symbol " << quoted(row.symbol) << " ;\n"
                << "        pset:value " << turtleNumber(portValue(row, effect.programValue(p, layout.parameterAt(port))))
                << "\n";
        }
        out << "    ] .\n";
    }
    return out.str();
}

// Gathers every problem instead of stopping at the first, so one run reports them all.
std::vector<std::string> descriptionProblems(BankedEffect& effect) {
    std::vector<std::string> problems;
    const ParameterTable parameters = effect.parameters();
    std::set<std::string> symbols;
    for (const AudioPort& a : kAudio) symbols.insert(a.symbol);
    // A symbol is reported once if invalid, or when insert finds it already taken by an audio port
    // or an earlier parameter or reading.
    const auto claim = [&](const char* symbol, const std::string& what) {
        if (!validSymbol(symbol))
            problems.push_back(what + ": no valid port symbol");
        else if (!symbols.insert(symbol).second)
            problems.push_back(what + ": port symbol '" + symbol + "' taken twice");
    };
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const ParameterInfo& row = parameters[i];
        const std::string what = "parameter " + std::to_string(i) + " (" + row.fullName + ")";
        // PortLayout gives an input port to any row with a symbol, so a read-only parameter must
        // have none.
        if (row.kind == ParameterKind::ReadOnly) {
            if (row.symbol) problems.push_back(what + ": read-only, so no input port, yet it has a symbol");
            continue;
        }
        claim(row.symbol, what);
        // An identity mapping writes the normalized value itself, which turtleNumber already
        // reproduces exactly.
        if (row.port.isIdentity()) continue;
        // Replays what the effect receives from a host: the value in port units as written in the
        // Turtle, read back by strtof and mapped by normalizedValue as DspInstance does. Any
        // difference, even one float step, means the effect would get a slightly different value
        // than a VST 2.x host gives it.
        const auto roundTrips = [&](float v) {
            return normalizedValue(row, std::strtof(turtleNumber(portValue(row, v)).c_str(), nullptr)) == v;
        };
        if (!roundTrips(row.defaultValue)) problems.push_back(what + ": its fresh value does not survive its unit");
        // Presets write each program's values the same way, so each must survive too.
        for (int p = 0; p < programCount(effect); ++p)
            if (!roundTrips(effect.programValue(p, static_cast<VstInt32>(i))))
                problems.push_back(what + ": its value in program " + std::to_string(p) +
                                   " does not survive its unit");
    }
    for (const ReadingInfo& reading : effect.readings())
        claim(reading.symbol, "reading " + std::to_string(reading.index) + " (" + reading.name + ")");
    // The set holds the four audio symbols plus one per distinct control symbol; past 48 controls,
    // PortLayout would drop rows and the description would not match the DSP.
    if (symbols.size() - PortLayout::kAudioPorts > PortLayout::kMaxControls)
        problems.push_back("more control ports than the LV2 glue holds");
    return problems;
}
