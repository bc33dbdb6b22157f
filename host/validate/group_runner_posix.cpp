// Running a group in a forked child process of its own process group.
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
#include "group_protocol.h"
#include "validate_support.h"

namespace {

using Clock = std::chrono::steady_clock;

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
    runGroupChecks(group, options, path, all, [results](const std::string& message) { writeAll(results, message); });
    std::fflush(nullptr);
    _exit(0);
}

// True once the child has ended; it stays a zombie (its id cannot be reused)
// until reaped.
bool childEnded(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

}  // namespace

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
            watch.receive(chunk, static_cast<std::size_t>(n), print, outcome.tally);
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
    finishGroup(group, watch, digest, problem, outcome, print);
    return outcome;
}
