#include "group_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli_errors.h"
#include "validate_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// The child's messages to the parent, one per line: a check begins, a report
// line, the group's end ("E done" or "E unloadable").
constexpr const char* kBegin = "B ";
constexpr const char* kResult = "R ";
constexpr const char* kEnd = "E ";
constexpr const char* kUnloadable = "unloadable";
constexpr std::size_t kOutputShown = 3;         // plug-in output lines shown after a sound group
constexpr std::size_t kOutputShownOnFault = 20;  // ... and after one whose process failed

// Thrown by a group whose plug-in cannot be loaded at all.
struct Unloadable {};

// Runs the group's checks; true when the plug-in could not be loaded.
bool runChecks(const CheckGroup& group, GroupContext& ctx) {
    try {
        group.run(ctx);
    } catch (const Unloadable&) {
        return true;
    } catch (const std::exception& e) {
        ctx.report.record(std::string(group.name), Verdict::fail(std::string("validator error: ") + e.what()));
    }
    return false;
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

[[noreturn]] void runChild(const CheckGroup& group, const ValidateOptions& options, const std::string& path,
                           const std::vector<std::string>& all, int results, int output) {
    setpgid(0, 0);
    // Whatever the plug-in prints goes to the parent's digest, away from the report.
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    close(output);
    Report report({[results](const std::string& check) { writeAll(results, kBegin + check + "\n"); },
                   [results](const std::string& line) { writeAll(results, kResult + line + "\n"); }});
    GroupContext ctx{options, path, all, report};
    const bool unloadable = runChecks(group, ctx);
    writeAll(results, std::string(kEnd) + (unloadable ? kUnloadable : "done") + "\n");
    std::fflush(nullptr);
    _exit(0);
}

// The parent's view of a running group.
struct ChildWatch {
    std::string current;  // the check that began last
    bool currentDone = true;
    bool ended = false;  // the group said it finished
    bool unloadable = false;
    std::string pending;

    void take(const std::string& line, const LinePrinter& print, Tally& tally) {
        if (line.rfind(kBegin, 0) == 0) {
            current = line.substr(2);
            currentDone = false;
        } else if (line.rfind(kResult, 0) == 0) {
            print(line.substr(2));
            tally.add(line.substr(2));
            currentDone = true;
        } else if (line.rfind(kEnd, 0) == 0) {
            ended = true;
            unloadable = line.substr(2) == kUnloadable;
        }
    }
};

// True once the child has ended; it stays a zombie (its id cannot be reused)
// until reaped.
bool childEnded(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

}  // namespace

[[noreturn]] void throwUnloadable() { throw Unloadable{}; }

void OutputDigest::add(const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\n') {
            ++complete;
            if (first.size() < keep) first.push_back(current);
            current.clear();
            partial = false;
            continue;
        }
        partial = true;
        if (first.size() < keep && current.size() < kMaxLineLength)
            current += (static_cast<unsigned char>(c) < 32 || c == 127) ? ' ' : c;
    }
}

std::vector<std::string> OutputDigest::summary(const std::string& group, std::size_t show) const {
    std::vector<std::string> out;
    const long count = lines();
    if (count == 0) return out;
    std::vector<std::string> shown(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(std::min(show, first.size())));
    if (partial && shown.size() < show && first.size() < keep) shown.push_back(current);
    std::string head = "  plug-in output during " + group + ": " + std::to_string(count) + " line" +
                       (count == 1 ? "" : "s") + " on stdout and stderr";
    if (shown.size() < static_cast<std::size_t>(count))
        head += ", the first " + std::to_string(shown.size());
    out.push_back(head + ":");
    for (const std::string& line : shown) out.push_back("  | " + line);
    return out;
}

GroupOutcome runGroupForked(const CheckGroup& group, const ValidateOptions& options, const std::string& path,
                            const std::vector<std::string>& all, const LinePrinter& print) {
    int results[2], output[2];
    if (pipe2(results, O_CLOEXEC) != 0) throw CommandError("cannot create a pipe for the check process");
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(results[0]);
        close(results[1]);
        throw CommandError("cannot create a pipe for the check process");
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) throw CommandError("cannot start a check process");
    if (pid == 0) {
        close(results[0]);
        close(output[0]);
        runChild(group, options, path, all, results[1], output[1]);
    }
    setpgid(pid, pid);  // as the child does itself: whoever comes first
    close(results[1]);
    close(output[1]);

    GroupOutcome outcome;
    ChildWatch watch;
    OutputDigest digest;
    bool timedOut = false;
    const auto deadline = Clock::now() + std::chrono::duration<double>(options.groupTimeoutSeconds);
    pollfd fds[2] = {{results[0], POLLIN, 0}, {output[0], POLLIN, 0}};
    // Until the child has ended and both pipes are drained. A plug-in may close
    // its end of the pipes and go on (or hang), so the deadline holds after
    // the pipes closed too.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        if (fds[0].fd < 0 && fds[1].fd < 0) {
            if (childEnded(pid)) break;
            usleep(static_cast<useconds_t>(std::min<long long>(left, 5)) * 1000);
            continue;
        }
        const int ready = poll(fds, 2, static_cast<int>(std::min<long long>(left, 100)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        if (ready == 0) {
            // Quiet pipes and an ended child: whatever still holds them open
            // was started by the plug-in, and goes with the process group.
            if (childEnded(pid)) break;
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            pollfd& p = fds[i];
            if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char chunk[8192];
            const ssize_t n = read(p.fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                close(p.fd);
                p.fd = -1;
                continue;
            }
            if (i == 1) {
                digest.add(chunk, static_cast<std::size_t>(n));
                continue;
            }
            watch.pending.append(chunk, static_cast<std::size_t>(n));
            for (std::size_t eol; (eol = watch.pending.find('\n')) != std::string::npos;) {
                watch.take(watch.pending.substr(0, eol), print, outcome.tally);
                watch.pending.erase(0, eol + 1);
            }
        }
    }
    for (pollfd& p : fds)
        if (p.fd >= 0) close(p.fd);
    // The child, and whatever it started, goes; the child's id stays reserved
    // until it is reaped below.
    kill(-pid, SIGKILL);
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    std::string problem;
    if (timedOut)
        problem = "did not finish within " + number(options.groupTimeoutSeconds) + " s";
    else if (WIFSIGNALED(status))
        problem = "the plug-in crashed (" + signalName(WTERMSIG(status)) + ")";
    else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        problem = "the check process ended with status " + std::to_string(WEXITSTATUS(status)) +
                  " (a sanitizer report or an exit in the plug-in: see the plug-in output below)";
    else if (!watch.ended)
        problem = "the check process ended with status 0 before the group finished (the plug-in called exit, or "
                  "closed the validator's pipe)";
    else if (watch.unloadable)
        outcome.unloadable = true;
    else if (outcome.tally.passed + outcome.tally.warned + outcome.tally.failed + outcome.tally.skipped == 0)
        problem = "the group reported no checks";
    if (!problem.empty()) {
        const std::string line =
            !watch.currentDone ? Report::format(watch.current, Verdict::fail(problem))
                               : Report::format(std::string(group.name), Verdict::fail(problem + " after its checks"));
        print(line);
        outcome.tally.add(line);
    }
    for (const std::string& line : digest.summary(group.name, problem.empty() ? kOutputShown : kOutputShownOnFault))
        print(line);
    return outcome;
}

namespace {

// For a plug-in that ends the process from inside a check run in-process.
const LinePrinter* exitPrinter = nullptr;
std::string runningCheck;

void reportUnexpectedExit() {
    if (!exitPrinter) return;
    const std::string name = runningCheck.empty() ? std::string("validate") : runningCheck;
    (*exitPrinter)(Report::format(name, Verdict::fail("the plug-in ended the process (exit) during this check")));
    std::fflush(nullptr);
    _exit(1);
}

}  // namespace

GroupOutcome runGroupInProcess(const CheckGroup& group, const ValidateOptions& options, const std::string& path,
                               const std::vector<std::string>& all, const LinePrinter& print) {
    static const bool registered = std::atexit(reportUnexpectedExit) == 0;
    (void)registered;
    GroupOutcome outcome;
    Report report({[](const std::string& check) { runningCheck = check; },
                   [&](const std::string& line) {
                       print(line);
                       outcome.tally.add(line);
                   }});
    GroupContext ctx{options, path, all, report};
    exitPrinter = &print;
    runningCheck = group.name;
    outcome.unloadable = runChecks(group, ctx);
    exitPrinter = nullptr;
    return outcome;
}
