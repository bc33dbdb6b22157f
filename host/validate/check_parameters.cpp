// parameters: every index set and read back, the texts hosts show, values a
// host should never send, and indices that do not exist.
#include <algorithm>
#include <cmath>
#include <limits>

#include "validate.h"
#include "validate_support.h"

namespace {

constexpr float kStableTolerance = 1e-6f;

// Builds the prefix of every failure message in this file: index 3 named Gain gives "parameter 3
// 'Gain'". The name is fetched again at each call, so it is the name at the moment of failure.
std::string paramLabel(const PluginInstance& plugin, int k) {
    return "parameter " + std::to_string(k) + " '" + plugin.paramName(k) + "'";
}

// The closed range 0..1, with both ends allowed. NaN and the infinities are rejected.
bool inRange(float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; }

// Tries nine values per parameter: both ends, the middle and values close to the ends. Each read
// must lie in 0..1, and writing that read back must give it again within kStableTolerance. A
// plug-in may quantize: 0.1 reading 0.125 passes as long as 0.125 then reads 0.125.
Verdict setAndReadBack(const PluginInstance& plugin) {
    // With no parameters there is nothing to exercise, so the check reports a skip rather than a
    // pass.
    if (plugin.numParams() == 0) return Verdict::skip("no parameters");
    for (int k = 0; k < plugin.numParams(); ++k) {
        // Kept so each parameter gets back its starting value before the next index is tested. The
        // other checks share this instance, so they then see the plug-in's own values.
        const float original = plugin.getParameter(k);
        for (float v : {0.0f, 1.0f, 0.5f, 0.25f, 0.75f, 0.1f, 0.9f, 0.0001f, 0.9999f}) {
            plugin.setParameter(k, v);
            const float read = plugin.getParameter(k);
            if (!inRange(read))
                return Verdict::fail(paramLabel(plugin, k) + " set to " + number(static_cast<double>(v)) + " reads " +
                                     number(static_cast<double>(read)));
            // What a host saved must restore to itself.
            plugin.setParameter(k, read);
            const float again = plugin.getParameter(k);
            if (std::fabs(again - read) > kStableTolerance)
                return Verdict::fail(paramLabel(plugin, k) + " reads " + number(static_cast<double>(read)) +
                                     ", and set to that reads " + number(static_cast<double>(again)));
        }
        // Reached only when all nine values passed. An early return leaves parameter k at the
        // value that failed.
        plugin.setParameter(k, original);
    }
    return Verdict::pass();
}

// Missing names and values, or control characters in them, leave a host
// showing nonsense: a quality problem, not a fault.
Verdict textsForHost(const PluginInstance& plugin) {
    if (plugin.numParams() == 0) return Verdict::skip("no parameters");
    // Only the first problem's text is kept, but every problem is counted. Three problems give
    // "first text (and 2 more)" at the end.
    std::string problem;
    int problems = 0;
    auto note = [&](const std::string& text) {
        if (problems++ == 0) problem = text;
    };
    for (int k = 0; k < plugin.numParams(); ++k) {
        const std::string name = plugin.paramName(k);
        // An empty name counts as missing too, since find_first_not_of on an empty string gives
        // npos.
        if (name.find_first_not_of(' ') == std::string::npos) note("parameter " + std::to_string(k) + " has no name");
        // Saved so the parameter can be put back after the three probe values below.
        const float original = plugin.getParameter(k);
        for (float v : {0.0f, 0.5f, 1.0f}) {
            plugin.setParameter(k, v);
            // The display and the label are fetched fresh after each set. The name was read once,
            // before the loop. Bytes below 32 and 127 count as control characters. Bytes of 128
            // and up, as in UTF-8 text, pass.
            for (const std::string& text : {plugin.paramDisplay(k), plugin.paramLabel(k), name})
                if (std::any_of(text.begin(), text.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }))
                    note(paramLabel(plugin, k) + " has a control character in '" + text + "'");
            // A display that is empty or only spaces counts as showing no value.
            if (plugin.paramDisplay(k).find_first_not_of(' ') == std::string::npos)
                note(paramLabel(plugin, k) + " shows no value at " + number(static_cast<double>(v)));
        }
        plugin.setParameter(k, original);
    }
    if (problems > 1) problem += " (and " + std::to_string(problems - 1) + " more)";
    return Verdict::warnIf(problem);
}

// Takes the Instance rather than only the plug-in, because each bad value is followed by audio.
// The value must read back in 0..1, its display text must stay within kParamTextBytes, and noise
// then silence must still pass feed.
Verdict badValues(const Instance& instance) {
    const PluginInstance& plugin = instance.plugin();
    if (plugin.numParams() == 0) return Verdict::skip("no parameters");
    constexpr float inf = std::numeric_limits<float>::infinity();
    // The values are both NaN signs, both infinities, values just outside and far outside 0..1,
    // tiny values of both signs, and the smallest subnormal.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                         inf, -inf, -1.0f, 2.0f, 1e30f, -1e30f, -1e-30f, 1.0000001f,
                         1e-30f, std::numeric_limits<float>::denorm_min()};
    // Capacity 512 matches the block size passed to feed below.
    Buffers buffers(instance.inputs(), instance.outputs(), 512);
    SignalSource source;
    for (int k = 0; k < plugin.numParams(); ++k) {
        for (float v : bad) {
            // Each bad value is written over a known 0.5, not over the bad value tried before it.
            plugin.setParameter(k, 0.5f);
            plugin.setParameter(k, v);
            const std::string what = paramLabel(plugin, k) + " set to " + number(static_cast<double>(v));
            const float read = plugin.getParameter(k);
            if (!inRange(read)) return Verdict::fail(what + " reads " + number(static_cast<double>(read)));
            // Reads the display through the dispatcher with a limit of kParamTextBytes. A
            // non-empty problem means the answer broke that limit or its terminator.
            const BoundedText display = boundedText(plugin, effGetParamDisplay, k, 0, kParamTextBytes);
            if (!display.problem.empty()) return Verdict::fail(what + ": effGetParamDisplay " + display.problem);
            // The audio must survive whatever the value left.
            for (Signal signal : {Signal::Noise, Signal::Silence}) {
                // 2048 frames in blocks of 512 gives four process calls per signal.
                const std::string problem =
                    feed(instance, buffers, source, signal, 2048, 512, preferredMode(instance), true, "after " + what);
                if (!problem.empty()) return Verdict::fail(problem);
            }
        }
        // Leaves the parameter at 0.5, not its original value, before the next index.
        plugin.setParameter(k, 0.5f);
    }
    return Verdict::pass();
}

// Uses indices at and past numParams, -1, and the VstInt32 extremes. A read only has to be finite;
// any finite value passes, even outside 0..1. The three text opcodes must stay within
// kParamTextBytes. Afterwards the real parameters must be unchanged.
Verdict missingIndices(const PluginInstance& plugin) {
    const int n = plugin.numParams();
    // Nothing is restored between the bad writes, so any write that lands on a real parameter
    // shows up in the comparison with this snapshot.
    const std::vector<float> before = parameterValues(plugin);
    for (VstInt32 index : {n, n + 1, n + 100, -1, std::numeric_limits<VstInt32>::min(),
                           std::numeric_limits<VstInt32>::max()}) {
        plugin.setParameter(index, 0.5f);
        const float read = plugin.getParameter(index);
        if (!std::isfinite(read))
            return Verdict::fail("getParameter " + std::to_string(index) + " reads " +
                                 number(static_cast<double>(read)));
        // Each text opcode is queried at the bad index, and the opcode's name is kept for the
        // message.
        for (auto [opcode, name] : {std::pair{effGetParamName, "effGetParamName"},
                                    std::pair{effGetParamLabel, "effGetParamLabel"},
                                    std::pair{effGetParamDisplay, "effGetParamDisplay"}}) {
            const BoundedText text = boundedText(plugin, opcode, index, 0, kParamTextBytes);
            if (!text.problem.empty()) return Verdict::fail(std::string(name) + " " + std::to_string(index) + " " + text.problem);
        }
    }
    const std::vector<float> after = parameterValues(plugin);
    // Only the n real indices are compared.
    for (int k = 0; k < n; ++k)
        if (std::fabs(after[static_cast<std::size_t>(k)] - before[static_cast<std::size_t>(k)]) > kStableTolerance)
            return Verdict::fail("setting parameters that do not exist changed " + paramLabel(plugin, k) + " from " +
                                 number(static_cast<double>(before[static_cast<std::size_t>(k)])) + " to " +
                                 number(static_cast<double>(after[static_cast<std::size_t>(k)])));
    return Verdict::pass();
}

}  // namespace

// One instance, started at 44100 Hz with 512-frame blocks, serves all four checks in the order
// listed. Each check sees what the earlier ones left.
void parameterChecks(GroupContext& ctx) {
    Subject subject(ctx.path);
    Instance instance(subject);
    instance.start(44100.0f, 512);
    const PluginInstance& plugin = instance.plugin();
    Report& report = ctx.report;
    // setAndReadBack restores each value, but badValues leaves every parameter at 0.5. The
    // snapshot taken in missingIndices therefore holds those values.
    report.check("parameters: set and read back", [&] { return setAndReadBack(plugin); });
    report.check("parameters: texts for the host", [&] { return textsForHost(plugin); });
    report.check("parameters: NaN, values outside 0..1 and tiny values", [&] { return badValues(instance); });
    report.check("parameters: indices that do not exist", [&] { return missingIndices(plugin); });
}
