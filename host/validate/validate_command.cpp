// marvex validate: resolves the plug-ins, runs every check group for each (in a
// child process per group unless --no-fork), prints the results as they come
// and a summary per plug-in and overall.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "alloc_hook.h"
#include "cli_args.h"
#include "cli_errors.h"
#include "commands.h"
#include "plugin_resolver.h"
#include "validate.h"

namespace {

constexpr OptionSpec kOptions[] = {{"--quick", false, false},
                                   {"--no-fork", false, false},
                                   {"--only", true, true},
                                   {"--timeout", true, false}};

constexpr CheckGroup kGroups[] = {
    {"identity", identityChecks},     {"programs", programChecks}, {"parameters", parameterChecks},
    {"processing", processingChecks}, {"automation", automationChecks}, {"bad-audio", badAudioChecks},
    {"realtime", realtimeChecks},     {"instances", instanceChecks}, {"threads", threadChecks},
    {"editor", editorChecks},
};

struct GroupOutcome {
    Tally tally;
    bool unloadable = false;
};

// Thrown by a group whose plug-in cannot be loaded at all.
struct Unloadable {};

void printLine(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Runs the group's checks with results going to `sink`; returns the exit
// status the group's process would have.
int runChecks(const CheckGroup& group, GroupContext& ctx) {
    try {
        group.run(ctx);
    } catch (const Unloadable&) {
        return kUnloadableStatus;
    } catch (const std::exception& e) {
        ctx.report.record(std::string(group.name), Verdict::fail(std::string("validator error: ") + e.what()));
    }
    return 0;
}

GroupOutcome runInProcess(const CheckGroup& group, const ValidateOptions& options, const std::string& path,
                          const std::vector<std::string>& all) {
    GroupOutcome outcome;
    Report report({nullptr, [&](const std::string& line) {
                       printLine(line);
                       outcome.tally.add(line);
                   }});
    GroupContext ctx{options, path, all, report};
    outcome.unloadable = runChecks(group, ctx) == kUnloadableStatus;
    return outcome;
}

void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

std::string signalName(int sig) {
    const char* abbrev = sigabbrev_np(sig);
    return abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(sig);
}

GroupOutcome runForked(const CheckGroup& group, const ValidateOptions& options, const std::string& path,
                       const std::vector<std::string>& all) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw CommandError("cannot create a pipe for the check process");
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) throw CommandError("cannot start a check process");
    if (pid == 0) {
        close(fds[0]);
        // Whatever the plug-in prints goes to stderr, away from the report.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        const int out = fds[1];
        Report report({[out](const std::string& check) { writeAll(out, "B " + check + "\n"); },
                       [out](const std::string& line) { writeAll(out, "R " + line + "\n"); }});
        GroupContext ctx{options, path, all, report};
        const int status = runChecks(group, ctx);
        std::fflush(nullptr);
        _exit(status);
    }
    close(fds[1]);

    GroupOutcome outcome;
    std::string pending, current;
    bool currentDone = true;
    bool timedOut = false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(options.groupTimeoutSeconds);
    auto takeLine = [&](const std::string& line) {
        if (line.rfind("B ", 0) == 0) {
            current = line.substr(2);
            currentDone = false;
        } else if (line.rfind("R ", 0) == 0) {
            printLine(line.substr(2));
            outcome.tally.add(line.substr(2));
            currentDone = true;
        }
    };
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char chunk[4096];
        const ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(chunk, static_cast<std::size_t>(n));
        for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
            takeLine(pending.substr(0, eol));
            pending.erase(0, eol + 1);
        }
    }
    close(fds[0]);
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    std::string problem;
    if (timedOut)
        problem = "did not finish within " + std::to_string(static_cast<int>(options.groupTimeoutSeconds)) + " s";
    else if (WIFSIGNALED(status))
        problem = "the plug-in crashed (" + signalName(WTERMSIG(status)) + ")";
    else if (WIFEXITED(status) && WEXITSTATUS(status) == kUnloadableStatus)
        outcome.unloadable = true;
    else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        problem = "the check process ended with status " + std::to_string(WEXITSTATUS(status)) +
                  " (a sanitizer report or an exit in the plug-in: see stderr)";
    if (!problem.empty()) {
        const std::string line =
            !currentDone ? Report::format(current, Verdict::fail(problem))
                         : Report::format(std::string(group.name), Verdict::fail(problem + " after its checks"));
        printLine(line);
        outcome.tally.add(line);
    }
    return outcome;
}

std::string displayName(const std::string& path) {
    std::string name = std::filesystem::path(path).stem().string();
    for (char& c : name)
        if (c == ' ' || c == ':' || c == '\t') c = '_';
    return name.empty() ? "plug-in" : name;
}

std::vector<std::string> selectedGroups(const ParsedArgs& parsed) {
    std::vector<std::string> groups;
    for (const std::string& value : parsed.values("--only")) {
        std::size_t start = 0;
        while (start <= value.size()) {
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

// Used by the identity group: the plug-in could not even be loaded.
[[noreturn]] void throwUnloadable() { throw Unloadable{}; }

int runValidate(const Arguments& args) {
    const ParsedArgs parsed = parseArgs(args, kOptions, "validate");
    if (parsed.help) {
        std::fputs(commandUsage("validate").data(), stdout);
        return 0;
    }
    if (parsed.positionals.empty()) throw UsageError("validate needs at least one PLUGIN (see 'marvex help validate')");
    ValidateOptions options;
    options.quick = parsed.has("--quick");
    options.fork = !parsed.has("--no-fork");
    options.groups = selectedGroups(parsed);
    const auto timeout = parsed.value("--timeout");
    options.groupTimeoutSeconds = timeout                 ? parseNumber(*timeout, "--timeout", 0.1, 86400.0)
                                  : options.quick ? 120.0
                                                  : 300.0;

    const auto start = std::chrono::steady_clock::now();
    allocwatch::prepare();

    // Resolve everything first, so the instance checks can load the others.
    const auto dirs = defaultPluginSearchDirs();
    std::vector<std::string> paths;
    std::vector<std::string> unresolved;
    for (const std::string& given : parsed.positionals) {
        try {
            paths.push_back(resolvePlugin(given, dirs));
        } catch (const CommandError& e) {
            unresolved.push_back(e.what());
        }
    }

    Tally total;
    for (const std::string& problem : unresolved) {
        const std::string line = Report::format("identity: entry and magic", Verdict::fail(problem));
        printLine(line);
        total.add(line);
        printLine("");
    }
    for (const std::string& path : paths) {
        printLine(displayName(path) + " (" + path + ")");
        Tally tally;
        for (const CheckGroup& group : kGroups) {
            if (!options.groups.empty() &&
                std::find(options.groups.begin(), options.groups.end(), group.name) == options.groups.end())
                continue;
            const GroupOutcome outcome = options.fork ? runForked(group, options, path, paths)
                                                      : runInProcess(group, options, path, paths);
            tally.add(outcome.tally);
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
    return total.failed > 0 ? 1 : 0;
}
