// identity: what a host reads before it runs anything.
#include <algorithm>
#include <filesystem>
#include <memory>

#include "platform_paths.h"
#include "validate.h"
#include "validate_support.h"

namespace {

// Channel counts above this fail the channels check. Inputs may be 0, but outputs must be at least
// 1.
constexpr int kMaxChannels = 64;
// Upper bound on numPrograms and numParams. A count above it, or below 0, fails.
constexpr int kMaxCount = 100000;
// Only the first 256 programs have their names read, so a plug-in that claims many more still gets
// a bounded number of requests.
constexpr int kMaxProgramsRead = 256;
// Categories from 0 up to 11 are accepted; an answer of 12 or more fails.
constexpr VstIntPtr kCategoryCount = 12;  // unknown .. generator

// Shows the ID as uniqueIdText gives it and also as eight hex digits, so an ID of 1 prints with
// (0x00000001).
std::string idText(VstInt32 id) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(id));
    return "'" + uniqueIdText(id) + "' (" + hex + ")";
}

// Collects the first few faults and quality problems of a check that looks at
// many things; any fault fails it, quality problems alone warn.
struct Problems {
    // Keeps the text of the first three problems only, while count keeps rising, so the summary
    // can say how many were dropped.
    struct List {
        std::string text;
        int count = 0;
        void add(const std::string& problem) {
            // The post-increment compares the old count. Problems 1 to 3 are appended with
            // semicolons between them; from the fourth on they are only counted.
            if (count++ < 3) text += (text.empty() ? "" : "; ") + problem;
        }
        // With five problems this gives the first three followed by " (and 2 more)". With three or
        // fewer it gives just the text.
        std::string summary() const {
            return text + (count > 3 ? " (and " + std::to_string(count - 3) + " more)" : "");
        }
    };
    List faults, warnings;
    void add(const std::string& problem) { faults.add(problem); }
    void warn(const std::string& problem) { warnings.add(problem); }
    // Any fault fails whatever the warnings are. Warnings decide the verdict only when there is no
    // fault.
    Verdict verdict() const {
        if (faults.count > 0) return Verdict::fail(faults.summary());
        if (warnings.count > 0) return Verdict::warn(warnings.summary());
        return Verdict::pass();
    }
};

// `what` names the request in the reason, e.g. "effGetParamName 3". A name
// that fills its buffer to the last byte was probably cut short; parameter
// texts are exempt, 8 characters being the width hosts show.
void checkText(Problems& problems, const PluginInstance& plugin, VstInt32 opcode, VstInt32 index, std::size_t limit,
               const std::string& what) {
    // A non-empty problem from boundedText is a fault. Otherwise the answer is judged only on
    // whether it fills its buffer.
    const BoundedText answer = boundedText(plugin, opcode, index, 0, limit);
    if (!answer.problem.empty())
        problems.add(what + " " + answer.problem);
    else if (answer.fills && limit > kParamTextBytes)
        problems.warn(what + " fills its " + std::to_string(limit) + "-byte buffer ('" + answer.text +
                      "'), probably cut short");
}

// Works on the shared instance that the later identity checks also use, so it puts back the
// program and each parameter value it changes.
Verdict namesWithinBuffers(Instance& instance) {
    const PluginInstance& plugin = instance.plugin();
    Problems problems;
    checkText(problems, plugin, effGetEffectName, 0, kEffectNameBytes, "effGetEffectName");
    checkText(problems, plugin, effGetVendorString, 0, kVendorStringBytes, "effGetVendorString");
    checkText(problems, plugin, effGetProductString, 0, kProductStringBytes, "effGetProductString");

    const int programs = std::min(plugin.numPrograms(), kMaxProgramsRead);
    // Remembered so that it can be selected again after the loop below has switched through every
    // program.
    const int current = plugin.program();
    for (int p = 0; p < programs; ++p) {
        const std::string n = std::to_string(p);
        checkText(problems, plugin, effGetProgramNameIndexed, p, kProgramNameBytes, "effGetProgramNameIndexed " + n);
        // effGetProgramName only speaks for the current program, so each program is selected
        // before it is asked.
        plugin.setProgram(p);
        checkText(problems, plugin, effGetProgramName, 0, kProgramNameBytes, "effGetProgramName of program " + n);
    }
    // Runs only when the loop switched programs.
    if (programs > 0) plugin.setProgram(current);

    for (int i = 0; i < plugin.numParams(); ++i) {
        const std::string n = std::to_string(i);
        checkText(problems, plugin, effGetParamName, i, kParamTextBytes, "effGetParamName " + n);
        checkText(problems, plugin, effGetParamLabel, i, kParamTextBytes, "effGetParamLabel " + n);
        const float value = plugin.getParameter(i);
        // The display text is read at both ends and the middle of the range, then at the value
        // read before. Because that value comes last, the parameter is left where it started.
        for (float v : {0.0f, 1.0f, 0.5f, value}) {
            plugin.setParameter(i, v);
            checkText(problems, plugin, effGetParamDisplay, i, kParamTextBytes,
                      "effGetParamDisplay " + n + " (at " + number(static_cast<double>(v)) + ")");
        }
    }
    return problems.verdict();
}

// Each listed capability must be answered with -1, 0 or 1; any other answer is a fault.
Verdict canDoAnswers(const PluginInstance& plugin) {
    static constexpr const char* kCapabilities[] = {
        "1in1out",     "1in2out",          "2in1out",     "2in2out",         "2in4out",       "4in4out",
        "bypass",      "receiveVstEvents", "sendVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo",
        "offline",     "noRealTime",       "plugAsChannelInsert", "plugAsSend", "mixDryWet",    "midiProgramNames",
        "conformsToWindowRules", "",
    };
    Problems problems;
    for (const char* capability : kCapabilities) {
        const VstIntPtr answer = plugin.canDo(capability);
        if (answer < -1 || answer > 1)
            problems.add("canDo \"" + std::string(capability) + "\" answers " + std::to_string(answer) +
                         " (not -1, 0 or 1)");
    }
    // An invented capability name. Only an answer of 1 to it is a fault; -1 and 0 pass.
    const VstIntPtr unknown = plugin.canDo("marvexValidatorNoSuchCapability");
    if (unknown == 1) problems.add("canDo answers yes to a capability nobody defines");
    return problems.verdict();
}

// Four lifetimes in turn, each ended by its block's closing brace: untouched, opened only, started
// and processing then suspended, and started with no suspend.
Verdict effCloseCycle(const Subject& subject) {
    {
        Instance cold(subject);  // closed untouched
    }
    {
        Instance opened(subject);
        opened.open();
    }
    {
        Instance used(subject);
        used.start(44100.0f, 512);
        Buffers buffers(used.inputs(), used.outputs(), 512);
        SignalSource source;
        const std::string bad =
            feed(used, buffers, source, Signal::Noise, 2048, 512, preferredMode(used), false, "processing before effClose");
        if (!bad.empty()) return Verdict::fail(bad);
        used.suspend();
    }
    {
        // Some hosts close a running effect without switching it off first.
        std::string error;
        // Made through PluginInstance::create instead of Instance. It is started and then reaches
        // its scope end without a suspend.
        auto running = PluginInstance::create(subject.lib(), error, validatorHostCallback);
        if (!running) return Verdict::fail("a later instance could not be created: " + error);
        running->start(44100.0f, 256);
    }
    return Verdict::pass();
}

}  // namespace

void identityChecks(GroupContext& ctx) {
    Report& report = ctx.report;
    std::unique_ptr<Subject> subject;
    std::unique_ptr<Instance> instance;
    // Subject and instance are built inside this check. If either constructor throws, instance
    // stays null and the line below stops the group.
    report.check("identity: entry and magic", [&] {
        subject = std::make_unique<Subject>(ctx.path);
        instance = std::make_unique<Instance>(*subject);  // checks the magic
        return Verdict::pass();
    });
    // Every later check needs a loaded instance, so a plug-in that does not load ends the group
    // here.
    if (!instance) throwUnloadable();
    // Opened once here. From now on, plugin is a reference into this instance for every check
    // below.
    instance->open();
    const PluginInstance& plugin = instance->plugin();

    report.check("identity: channels", [&] {
        const int ins = plugin.numInputs(), outs = plugin.numOutputs();
        if (ins < 0 || ins > kMaxChannels) return Verdict::fail("numInputs is " + std::to_string(ins));
        if (outs < 1 || outs > kMaxChannels) return Verdict::fail("numOutputs is " + std::to_string(outs));
        return Verdict::pass();
    });

    report.check("identity: programs and parameters", [&] {
        const int programs = plugin.numPrograms(), params = plugin.numParams();
        if (programs < 0 || programs > kMaxCount) return Verdict::fail("numPrograms is " + std::to_string(programs));
        if (params < 0 || params > kMaxCount) return Verdict::fail("numParams is " + std::to_string(params));
        const int current = plugin.program();
        // When there are programs, the current one must be a valid index; with five programs that
        // means 0 to 4.
        if (programs > 0 && (current < 0 || current >= programs))
            return Verdict::fail("effGetProgram answers " + std::to_string(current) + " of " +
                                 std::to_string(programs) + " programs");
        return Verdict::pass();
    });

    report.check("identity: unique ID", [&] {
        const VstInt32 id = plugin.uniqueId();
        if (id == 0) return Verdict::fail("the unique ID is 0");
        // Loads every other path given for validation and fails on the first whose ID matches. The
        // plug-in's own path is skipped.
        for (const std::string& other : ctx.allPaths) {
            if (other == ctx.path) continue;
            try {
                Subject otherSubject(other);
                Instance otherInstance(otherSubject);
                if (otherInstance->uniqueId() == id)
                    return Verdict::fail(idText(id) + " is also the unique ID of " +
                                         utf8FromPath(pathFromUtf8(other).filename()));
            } catch (const std::exception&) {
                // That plug-in's own validation reports why it does not load.
            }
        }
        return Verdict::pass();
    });

    report.check("identity: names within their buffers", [&] { return namesWithinBuffers(*instance); });
    report.check("identity: canDo", [&] { return canDoAnswers(plugin); });

    report.check("identity: category and VST version", [&] {
        const VstIntPtr category = plugin.category();
        if (category < 0 || category >= kCategoryCount)
            return Verdict::fail("effGetPlugCategory answers " + std::to_string(category));
        const VstIntPtr version = plugin.vstVersion();
        // Accepted versions are 0, 1, and 2000 through 2499. For example, 100 or 2500 fails.
        if (!(version == 0 || version == 1 || (version >= 2000 && version <= 2499)))
            return Verdict::fail("effGetVstVersion answers " + std::to_string(version));
        return Verdict::pass();
    });

    // Works from the Subject with instances of its own, so the shared instance is left as it is.
    report.check("identity: effClose", [&] { return effCloseCycle(*subject); });
}
