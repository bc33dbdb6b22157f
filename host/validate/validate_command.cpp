// marvex validate: resolves the plug-ins, runs every check group for each (in a
// child process per group unless --no-fork), prints the results as they come
// and a summary per plug-in and overall.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "alloc_hook.h"
#include "cli_args.h"
#include "cli_errors.h"
#include "commands.h"
#include "group_runner.h"
#include "platform_paths.h"
#include "plugin_resolver.h"
#include "validate.h"

namespace {

constexpr OptionSpec kOptions[] = {{"--quick", false, false},
                                   {"--strict", false, false},
                                   {"--no-fork", false, false},
                                   {"--only", true, true},
                                   {"--timeout", true, false}};

// Groups run for each plug-in in this order, and an unloadable outcome stops the ones after it.
// These names are what --only accepts.
constexpr CheckGroup kGroups[] = {
    {"identity", identityChecks},     {"programs", programChecks}, {"parameters", parameterChecks},
    {"processing", processingChecks}, {"automation", automationChecks}, {"bad-audio", badAudioChecks},
    {"extremes", extremeChecks},      {"realtime", realtimeChecks}, {"instances", instanceChecks},
    {"threads", threadChecks},        {"editor", editorChecks},
};

// Flushing after every line shows each result as soon as its check ends.
void printLine(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Takes the file stem and turns spaces, colons and tabs into underscores, so the name is one token
// before the ": " of the summary line. For example, "My Synth.so" gives "My_Synth". An empty stem
// gives "plug-in".
std::string displayName(const std::string& path) {
    std::string name = utf8FromPath(pathFromUtf8(path).stem());
    for (char& c : name)
        if (c == ' ' || c == ':' || c == '\t') c = '_';
    return name.empty() ? "plug-in" : name;
}

// Each --only value may list names separated by commas, such as "identity,editor". Repeated
// options add to the list, and duplicates are kept.
std::vector<std::string> selectedGroups(const ParsedArgs& parsed) {
    std::vector<std::string> groups;
    for (const std::string& value : parsed.values("--only")) {
        std::size_t start = 0;
        // Using <= lets a trailing empty field be read. "identity," yields "identity" and then "",
        // which matches no group and is a usage error; an empty value is an error the same way.
        while (start <= value.size()) {
            // When no comma is left, find returns npos and min clamps it to the value's end.
            const std::size_t comma = std::min(value.find(',', start), value.size());
            const std::string name = value.substr(start, comma - start);
            const bool known = std::any_of(std::begin(kGroups), std::end(kGroups),
                                           [&](const CheckGroup& g) { return name == g.name; });
            if (!known) {
                std::string names;
                for (const CheckGroup& g : kGroups) names += (names.empty() ? "" : ", ") + std::string(g.name);
                throw UsageError("--only: no check group '" + name + "' (groups: " + names + ")");
            }
            groups.push_back(name);
            start = comma + 1;
        }
    }
    return groups;
}

}  // namespace

#ifdef _WIN32
// The list is the command word, the group, the handle, the mode, the plug-in and then every path.
// runValidateGroupChild reads it without the command word: args[0] is the group, [1] the handle,
// [2] the mode, [3] the plug-in and the rest all paths.
std::vector<std::string> groupChildArguments(const CheckGroup& group, const ValidateOptions& options,
                                             const std::string& path, const std::vector<std::string>& all,
                                             std::uintptr_t resultsHandle) {
    std::vector<std::string> args = {kGroupChildCommand, group.name, std::to_string(resultsHandle), options.quick ? "quick" : "full",
                                     path};
    args.insert(args.end(), all.begin(), all.end());
    return args;
}

int runValidateGroupChild(const std::vector<std::string>& args) {
    if (args.size() < 4) throw UsageError("unknown command '" + std::string(kGroupChildCommand) + "'");
    const auto group = std::find_if(std::begin(kGroups), std::end(kGroups),
                                    [&](const CheckGroup& g) { return args[0] == g.name; });
    if (group == std::end(kGroups)) throw UsageError("no check group '" + args[0] + "'");
    ValidateOptions options;
    // Only quick is passed to the child; strict, fork and groups keep their defaults there, while
    // the parent does the group selection and the strict judgement.
    options.quick = args[2] == "quick";
    // The handle must lie between 1 and 2^62, or parsing throws.
    const auto handle = static_cast<std::uintptr_t>(parseInteger(args[1], "the results pipe", 1, 1LL << 62));
    const std::vector<std::string> all(args.begin() + 4, args.end());
    return runGroupChild(*group, options, args[3], all, handle);
}
#endif

int runValidate(const Arguments& args) {
    const ParsedArgs parsed = parseArgs(args, kOptions, "validate");
    if (parsed.help) {
        std::fputs(commandUsage("validate").data(), stdout);
        return 0;
    }
    if (parsed.positionals.empty()) throw UsageError("validate needs at least one PLUGIN (see 'marvex help validate')");
    ValidateOptions options;
    options.quick = parsed.has("--quick");
    options.strict = parsed.has("--strict");
    options.fork = !parsed.has("--no-fork");
    options.groups = selectedGroups(parsed);
    const auto timeout = parsed.value("--timeout");
    // --timeout accepts 0.1 s up to 86400 s. Without it, the timeout is 120 s under --quick and
    // 300 s otherwise.
    options.groupTimeoutSeconds = timeout                 ? parseNumber(*timeout, "--timeout", 0.1, 86400.0)
                                  : options.quick ? 120.0
                                                  : 300.0;

    const auto start = std::chrono::steady_clock::now();
    allocwatch::prepare();

    // Resolve everything first, so the instance checks can load the others.
    const auto dirs = defaultPluginSearchDirs();
    std::vector<std::string> paths;
    std::vector<std::string> unresolved;
    // A name that fails to resolve doesn't stop the run; its error is kept and reported below as a
    // failed identity check.
    for (const std::string& given : parsed.positionals) {
        try {
            paths.push_back(resolvePlugin(given, dirs));
        } catch (const CommandError& e) {
            unresolved.push_back(e.what());
        }
    }

    Tally total;
    for (const std::string& problem : unresolved) {
        // Each unresolved plug-in adds one failure to the total, which alone makes the exit status
        // 1.
        const std::string line = Report::format("identity: entry and magic", Verdict::fail(problem));
        printLine(line);
        total.add(line);
        printLine("");
    }
    for (const std::string& path : paths) {
        printLine(displayName(path) + " (" + path + ")");
        Tally tally;
        for (const CheckGroup& group : kGroups) {
            // With --only, groups still run in kGroups order rather than the order given, and a
            // name given twice runs once.
            if (!options.groups.empty() &&
                std::find(options.groups.begin(), options.groups.end(), group.name) == options.groups.end())
                continue;
            const GroupOutcome outcome = options.fork ? runGroupForked(group, options, path, paths, printLine)
                                                      : runGroupInProcess(group, options, path, paths, printLine);
            tally.add(outcome.tally);
            // An unloadable plug-in's later groups are neither run nor counted.
            if (outcome.unloadable) break;
        }
        printLine(displayName(path) + ": " + tally.summary());
        printLine("");
        total.add(tally);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    char timing[96];
    std::snprintf(timing, sizeof timing, "validated %zu plug-in%s in %.1f s", paths.size(),
                  paths.size() == 1 ? "" : "s", elapsed.count());
    printLine(timing);
    printLine("total: " + total.summary());
    // The strict note appears only when warnings alone decide the outcome; any failure gives
    // status 1 anyway.
    if (options.strict && total.warned > 0 && total.failed == 0)
        printLine("--strict: " + std::to_string(total.warned) + (total.warned == 1 ? " warning fails" : " warnings fail") +
                  " the run");
    // For example, 0 failed and 2 warned exits 0 normally and 1 under --strict.
    return total.failed > 0 || (options.strict && total.warned > 0) ? 1 : 0;
}
