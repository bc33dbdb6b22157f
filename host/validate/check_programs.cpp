// programs: selection by index and by name, edits surviving a switch, indices
// out of range, renaming.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "plugin_session.h"
#include "validate.h"
#include "validate_support.h"

namespace {

constexpr float kTolerance = 1e-6f;

// Two NaNs count as equal, so a parameter that reads NaN before and after is not reported as
// changed.
bool same(float a, float b) { return std::fabs(a - b) <= kTolerance || (std::isnan(a) && std::isnan(b)); }

// A value a host might move a parameter to from `v`.
float editedValue(float v) {
    // Moves the value 0.3 toward the other half: 0.2 gives 0.5, 0.8 gives 0.5, and 0.5 gives 0.2.
    // For inputs in 0..1 the result stays in 0..1 and differs by 0.3.
    if (!std::isfinite(v)) return 0.5f;
    return v < 0.5f ? v + 0.3f : v - 0.3f;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// The first parameter that differs, described; empty when all match.
std::string firstDifference(const PluginInstance& plugin, const std::vector<float>& got,
                            const std::vector<float>& expected) {
    // Compares only up to the shorter list.
    for (std::size_t k = 0; k < got.size() && k < expected.size(); ++k)
        if (!same(got[k], expected[k]))
            return "parameter " + std::to_string(k) + " " + quoted(plugin.paramName(static_cast<int>(k))) +
                   " reads " + number(static_cast<double>(got[k])) + ", expected " +
                   number(static_cast<double>(expected[k]));
    return {};
}

Verdict selectByIndex(const PluginInstance& plugin) {
    const int n = plugin.numPrograms();
    if (n <= 0) return Verdict::skip("no programs");
    // Walks forward, then backward. With three programs the order is 0, 1, 2, 2, 1, 0, and each
    // selection must be reported back by effGetProgram.
    for (int pass = 0; pass < 2; ++pass)
        for (int j = 0; j < n; ++j) {
            const int i = pass == 0 ? j : n - 1 - j;
            plugin.setProgram(i);
            const int now = plugin.program();
            if (now != i)
                return Verdict::fail("after effSetProgram " + std::to_string(i) + " effGetProgram answers " +
                                     std::to_string(now));
        }
    return Verdict::pass();
}

// Hosts list programs by name: a nameless or twice-named program is hard to
// pick (a warning); one that is not what it was called once selected is a fault.
Verdict selectByName(const PluginInstance& plugin) {
    const int n = plugin.numPrograms();
    if (n <= 0) return Verdict::skip("no programs");
    const std::vector<std::string> names = programNames(plugin);
    std::string warning;
    for (int i = 0; i < n; ++i) {
        const std::string& name = names[static_cast<std::size_t>(i)];
        // found is the first index holding this name. With names A, B, A, program 2 finds 0, so it
        // gets the duplicate warning and is not selected.
        int found = -1;
        for (int j = 0; j < n && found < 0; ++j)
            if (names[static_cast<std::size_t>(j)] == name) found = j;
        // Only the first warning is kept. A single unnamed program is still selected and tested,
        // but two unnamed programs also count as a duplicate.
        if (name.empty() && warning.empty()) warning = "program " + std::to_string(i) + " has no name";
        if (found != i) {
            if (warning.empty())
                warning = "programs " + std::to_string(found) + " and " + std::to_string(i) + " are both named " +
                          quoted(name) + ", so " + std::to_string(i) + " cannot be chosen by name";
            continue;
        }
        // Only programs that are the first with their name get here. Each must be selectable and
        // must keep that name once selected.
        plugin.setProgram(i);
        if (plugin.program() != i)
            return Verdict::fail("selecting " + quoted(name) + " gives program " + std::to_string(plugin.program()));
        const std::string current = plugin.programName();
        if (current != name)
            return Verdict::fail("program " + std::to_string(i) + " is " + quoted(name) +
                                 " in the program list but " + quoted(current) + " once selected");
    }
    return Verdict::warnIf(warning);
}

Verdict editsKept(const PluginInstance& plugin) {
    if (plugin.numPrograms() < 2) return Verdict::skip("fewer than two programs");
    if (plugin.numParams() < 1) return Verdict::skip("no parameters");
    plugin.setProgram(1);
    // Program 1's values are read before any edit, to detect edits leaking into it.
    const std::vector<float> fresh1 = parameterValues(plugin);
    plugin.setProgram(0);
    const std::vector<float> before = parameterValues(plugin);
    const std::string name0 = plugin.programName();
    for (int k = 0; k < plugin.numParams(); ++k)
        plugin.setParameter(k, editedValue(before[static_cast<std::size_t>(k)]));
    const std::vector<float> edited = parameterValues(plugin);
    // If the plug-in refused every new value, there is no edit to keep, so the check is skipped.
    if (firstDifference(plugin, edited, before).empty()) return Verdict::skip("no parameter took a new value");

    plugin.setProgram(1);
    const std::string leak = firstDifference(plugin, parameterValues(plugin), fresh1);
    if (!leak.empty()) return Verdict::fail("program 1 after editing program 0: " + leak);
    plugin.setProgram(0);
    const std::string lost = firstDifference(plugin, parameterValues(plugin), edited);
    if (!lost.empty()) return Verdict::fail("edits of program 0 lost by switching to 1 and back: " + lost);
    if (plugin.programName() != name0)
        return Verdict::fail("program 0's name changed from " + quoted(name0) + " to " + quoted(plugin.programName()));
    return Verdict::pass();
}

Verdict outOfRangeIgnored(const PluginInstance& plugin) {
    const int n = plugin.numPrograms();
    // Moving to program 1 and editing parameter 0 gives a state that differs from the defaults, so
    // an out-of-range index that resets anything shows up.
    if (n >= 2) plugin.setProgram(1);
    if (plugin.numParams() > 0) plugin.setParameter(0, editedValue(plugin.getParameter(0)));
    const int program = plugin.program();
    const std::vector<float> values = parameterValues(plugin);
    const std::string name = plugin.programName();
    // 1 << 40 and its negative lie outside the 32-bit range. They can only be sent through
    // dispatch, which takes a VstIntPtr.
    const VstIntPtr bad[] = {n,
                             static_cast<VstIntPtr>(n) + 1,
                             -1,
                             std::numeric_limits<VstInt32>::max(),
                             std::numeric_limits<VstInt32>::min(),
                             static_cast<VstIntPtr>(1) << 40,
                             -(static_cast<VstIntPtr>(1) << 40)};
    for (VstIntPtr index : bad) {
        plugin.dispatch(effSetProgram, 0, index);
        const std::string what = "effSetProgram " + std::to_string(index) + " (of " + std::to_string(n) + " programs)";
        if (plugin.program() != program)
            return Verdict::fail(what + " changed the current program to " + std::to_string(plugin.program()));
        const std::string changed = firstDifference(plugin, parameterValues(plugin), values);
        if (!changed.empty()) return Verdict::fail(what + " changed a parameter: " + changed);
        if (plugin.programName() != name)
            return Verdict::fail(what + " changed the program name to " + quoted(plugin.programName()));
    }
    for (VstInt32 index : {n, n + 1, -1, std::numeric_limits<VstInt32>::max()}) {
        const BoundedText answer = boundedText(plugin, effGetProgramNameIndexed, index, 0, kProgramNameBytes);
        if (!answer.problem.empty())
            return Verdict::fail("effGetProgramNameIndexed " + std::to_string(index) + " " + answer.problem);
        // A non-zero result means the plug-in claims a name for an index that is out of range.
        if (answer.result != 0)
            return Verdict::fail("effGetProgramNameIndexed " + std::to_string(index) + " names a program that " +
                                 "does not exist (" + quoted(answer.text) + ")");
    }
    return Verdict::pass();
}

Verdict rename(const PluginInstance& plugin) {
    const int n = plugin.numPrograms();
    if (n <= 0) return Verdict::skip("no programs");
    // Renames program 1 when there are at least two programs, so program 0 can show whether the
    // rename spread; otherwise renames program 0.
    const int target = n >= 2 ? 1 : 0;
    const int other = target == 1 ? 0 : -1;
    const std::string otherName = other >= 0 ? programNames(plugin)[static_cast<std::size_t>(other)] : "";
    plugin.setProgram(target);
    const std::string old = plugin.programName();
    char wanted[kProgramNameBytes] = "marvex renamed it";
    // When the old name already equals the new text, a different text is used, so a change can be
    // seen.
    if (old == wanted) std::strcpy(wanted, "marvex renamed it 2");
    char text[kProgramNameBytes];
    // The plug-in receives a copy, so nothing it does to the buffer can alter wanted, which is
    // compared afterwards.
    std::memcpy(text, wanted, sizeof text);
    plugin.dispatch(effSetProgramName, 0, 0, text);
    const BoundedText now = boundedText(plugin, effGetProgramName, 0, 0, kProgramNameBytes);
    if (!now.problem.empty()) return Verdict::fail("effGetProgramName after renaming " + now.problem);
    Verdict verdict = Verdict::pass();
    // An unchanged name means the plug-in ignores renames, which counts as a skip, not a failure.
    if (now.text == old)
        verdict = Verdict::skip("the plug-in keeps its program names");
    else if (now.text != wanted)
        verdict = Verdict::fail("renamed to " + quoted(wanted) + ", reads " + quoted(now.text));
    else if (other >= 0 && programNames(plugin)[static_cast<std::size_t>(other)] != otherName)
        verdict = Verdict::fail("renaming program " + std::to_string(target) + " renamed program " +
                                std::to_string(other) + " too");
    // The old name is restored only if it changed. snprintf truncates it to kProgramNameBytes and
    // terminates it.
    if (now.text != old) {
        char restore[kProgramNameBytes] = {};
        std::snprintf(restore, sizeof restore, "%s", old.c_str());
        plugin.dispatch(effSetProgramName, 0, 0, restore);
    }
    return verdict;
}

}  // namespace

// All five checks share one started instance, so order matters. selectByName leaves its last
// selected program, editsKept leaves program 0 edited, and outOfRangeIgnored moves to program 1
// before rename.
void programChecks(GroupContext& ctx) {
    Subject subject(ctx.path);
    Instance instance(subject);
    instance.start(44100.0f, 512);
    const PluginInstance& plugin = instance.plugin();
    Report& report = ctx.report;
    report.check("programs: select by index", [&] { return selectByIndex(plugin); });
    report.check("programs: select by name", [&] { return selectByName(plugin); });
    report.check("programs: edits kept when switching", [&] { return editsKept(plugin); });
    report.check("programs: out-of-range indices ignored", [&] { return outOfRangeIgnored(plugin); });
    report.check("programs: rename", [&] { return rename(plugin); });
}
