// The generated Turtle against the parameter and reading tables: every port
// of the plug-in, its range, default and properties, and every preset value,
// which must map back to the very float the VST 2.x plug-in gets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "lv2_test_support.h"
#include "turtle_writer.h"

using namespace lv2test;

namespace {

// The bundle file names and the two numbers handed to the writer. The tests below look only at
// port and preset text.
BundleNames testNames() { return {"x.so", "x_ui.so", "x.ttl", "presets.ttl", 1, 2}; }

// The port blocks of a description ("[ ... ]"), by lv2:index.
std::map<std::uint32_t, std::string> portBlocks(const std::string& turtle) {
    std::map<std::uint32_t, std::string> blocks;
    // The first block starts at "lv2:port [". Later ports continue the same list as ", [", so
    // later searches look for '[' alone.
    std::size_t at = turtle.find("lv2:port [");
    while (at != std::string::npos) {
        // A block ends at the next closing bracket indented by four spaces.
        const std::size_t end = turtle.find("    ]", at + 1);
        const std::string block = turtle.substr(at, end - at);
        const std::size_t index = block.find("lv2:index ");
        if (index != std::string::npos)
            blocks[static_cast<std::uint32_t>(std::strtoul(block.c_str() + index + 10, nullptr, 10))] = block;
        // Once no closing bracket is found, the walk stops.
        at = end == std::string::npos ? end : turtle.find('[', end);
    }
    return blocks;
}

// The number after key in block, or NaN.
float numberAfter(const std::string& block, const std::string& key) {
    const std::size_t at = block.find(key + " ");
    // A missing key gives NaN, and NaN compares unequal to everything, so any EXPECT_EQ on it
    // fails.
    return at == std::string::npos ? std::nanf("") : std::strtof(block.c_str() + at + key.size() + 1, nullptr);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(Lv2Description, TheTablesMakeAValidDescription) {
    auto effect = makeEffect();
    ASSERT_TRUE(effect);
    EXPECT_TRUE(descriptionProblems(*effect).empty());
}

TEST(Lv2Description, EveryParameterButTheReadOnlyOnesIsAControlInputInTableOrder) {
    auto effect = makeEffect();
    const PortLayout layout = layoutOf(*effect);
    const ParameterTable table = effect->parameters();
    const auto blocks = portBlocks(pluginTurtle(lv2PluginFacts(), *effect, testNames()));
    ASSERT_EQ(blocks.size(), layout.portCount());

    // Control ports are numbered from just after the audio ports.
    std::uint32_t port = PortLayout::kAudioPorts;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const ParameterInfo& row = table[i];
        const auto index = static_cast<std::int32_t>(i);
        if (row.kind == ParameterKind::ReadOnly) {
            // A read-only row gets no port and does not advance the numbering.
            EXPECT_EQ(layout.portOfParameter(index), PortLayout::kNoPort) << row.fullName;
            continue;
        }
        SCOPED_TRACE(row.fullName);
        ASSERT_EQ(layout.portOfParameter(index), port);
        const std::string& block = blocks.at(port);
        EXPECT_TRUE(has(block, "lv2:InputPort , lv2:ControlPort"));
        EXPECT_TRUE(has(block, std::string("lv2:symbol \"") + row.symbol + "\""));
        EXPECT_TRUE(has(block, std::string("lv2:name \"") + row.fullName + "\""));
        // The range ends are the row's port values at normalized 0 and 1.
        EXPECT_EQ(numberAfter(block, "lv2:minimum"), portValue(row, 0.0f));
        EXPECT_EQ(numberAfter(block, "lv2:maximum"), portValue(row, 1.0f));
        // The default is the value the plug-in starts with, as a VST 2.x host finds it.
        const float start = effect->getParameter(index);
        // The default, mapped back to normalized, must equal the starting parameter bit for bit.
        EXPECT_EQ(normalizedValue(row, numberAfter(block, "lv2:default")), start);
        EXPECT_EQ(has(block, "lv2:toggled"), row.kind == ParameterKind::Switch);
        EXPECT_EQ(has(block, "units:unit"), row.port.unit != nullptr);
        if (row.port.isIdentity()) {
            // An identity mapping leaves a normalized value unchanged. Every other mapping must
            // name its unit in the block.
            EXPECT_EQ(portValue(row, 0.37f), 0.37f);
        } else {
            EXPECT_TRUE(has(block, std::string("units:") + row.port.unit));
        }
        ++port;
    }
    // The control inputs end exactly where the reading ports begin.
    EXPECT_EQ(port, layout.firstReadingPort());

    const ReadingTable readings = effect->readings();
    ASSERT_EQ(layout.readingPortCount(), readings.size());
    for (const ReadingInfo& reading : readings) {
        SCOPED_TRACE(reading.name);
        const std::string& block = blocks.at(port);
        // Reading ports follow in table order, each resolving to its own table entry.
        EXPECT_EQ(layout.readingAt(port), &reading);
        EXPECT_TRUE(has(block, "lv2:OutputPort , lv2:ControlPort"));
        EXPECT_TRUE(has(block, std::string("lv2:symbol \"") + reading.symbol + "\""));
        EXPECT_TRUE(has(block, "lv2:connectionOptional"));
        ++port;
    }
}

TEST(Lv2Description, EveryPresetValueMapsBackToTheProgramsNormalizedValue) {
    auto effect = makeEffect();
    const PortLayout layout = layoutOf(*effect);
    const std::string presets = presetsTurtle(lv2PluginFacts(), *effect);
    const int programs = effect->getAeffect()->numPrograms;
    for (int p = 0; p < programs; ++p) {
        const std::string uri = "<" + presetUri(lv2PluginFacts().uri, p) + ">";
        const std::size_t start = presets.find(uri);
        ASSERT_NE(start, std::string::npos) << uri;
        // A preset runs from its URI to the " .\n" that ends the statement.
        const std::string preset = presets.substr(start, presets.find(" .\n", start) - start);
        EXPECT_TRUE(has(preset, std::string("rdfs:label \"") + effect->programName(p) + "\""));
        for (std::uint32_t i = 0; i < layout.controlInputCount(); ++i) {
            const std::uint32_t port = PortLayout::kAudioPorts + i;
            const ParameterInfo& row = *layout.parameterRowAt(port);
            // The symbol's line is matched with its " ;\n" ending, so a symbol that is a prefix of
            // another cannot match it.
            const std::string key = std::string("lv2:symbol \"") + row.symbol + "\" ;\n";
            const std::size_t at = preset.find(key);
            ASSERT_NE(at, std::string::npos) << row.symbol << " in program " << p;
            // The key carries the eight-space indentation of the value line inside the preset.
            const float value = numberAfter(preset.substr(at + key.size()), "        pset:value");
            // Written, read back and mapped to normalized, the value must be the very float the
            // program holds.
            EXPECT_EQ(normalizedValue(row, value), effect->programValue(p, layout.parameterAt(port)))
                << row.symbol << " in program " << p;
        }
    }
}

TEST(Lv2Description, NumbersReadBackAsTheSameFloat) {
    // Every value printed by turtleNumber must parse back to the same float, including 1/3, 1e-7
    // and values near the float maximum.
    for (float v : {0.0f, 0.1f, 0.2f, 1.0f / 3.0f, 12.5f, -20.0f, 499.99997f, 1e-7f, 3.4e38f})
        EXPECT_EQ(std::strtof(turtleNumber(v).c_str(), nullptr), v) << turtleNumber(v);
}
