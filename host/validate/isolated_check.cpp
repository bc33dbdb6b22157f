/*
 * Runs a check body in a forked child process and turns what happens to that child into a Verdict
 * for the parent. The child writes its verdict to a pipe as the kind's number, a space and the
 * text, then leaves with _exit. The parent reads the pipe in poll slices of at most 100 ms until
 * end of file, the child's exit or the deadline, and then reaps the child. Being killed at the
 * deadline, dying by a signal, exiting nonzero or leaving a message without a space each become a
 * failure; otherwise the message is parsed back into a Verdict.
 */
#include "isolated_check.h"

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
#include <string>

#include "validate_support.h"

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

Verdict isolatedCheck(const std::function<Verdict()>& body, double timeoutSeconds) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return Verdict::fail("cannot create a pipe for the check process");
    // Flushing before fork keeps text buffered in the parent from being written twice, once by
    // each process.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return Verdict::fail("cannot start a check process");
    if (pid == 0) {
        close(fds[0]);
        Verdict verdict;
        try {
            verdict = body();
        } catch (const std::exception& e) {
            verdict = Verdict::fail(e.what());
        }
        const std::string message = std::to_string(static_cast<int>(verdict.kind)) + " " + verdict.text;
        // _exit skips atexit handlers and static destructors in the child's copy of the parent. A
        // failed write becomes status 1, which the parent reports as an ended check.
        if (write(fds[1], message.data(), message.size()) < 0) _exit(1);
        std::fflush(nullptr);
        _exit(0);
    }
    close(fds[1]);
    std::string message;
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    bool timedOut = false;
    for (;;) {
        // This is the whole milliseconds left. For example, with a 60 s timeout and 59.95 s gone
        // it gives 50, so poll waits 50 ms instead of 100.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        // After an empty slice, WNOWAIT checks whether the child has exited without reaping it, so
        // the waitpid below still gets its status. The loop then ends even if the pipe never
        // reported end of file.
        if (ready == 0) {
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
                break;
            continue;
        }
        char chunk[1024];
        const ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 is end of file, when every write end is closed; a read error also ends
        // collection.
        if (n <= 0) break;
        message.append(chunk, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    // Only a child still running at the deadline is killed; in every other case waitpid just waits
    // for it, retrying when interrupted.
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) return Verdict::fail("did not finish within " + number(timeoutSeconds) + " s");
    if (WIFSIGNALED(status)) {
        // sigabbrev_np gives "SEGV" for SIGSEGV, for example, or null for a number it doesn't
        // know, and then the number is shown.
        const char* abbrev = sigabbrev_np(WTERMSIG(status));
        return Verdict::fail(std::string("the plug-in crashed (") +
                             (abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(WTERMSIG(status))) +
                             ")");
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return Verdict::fail("the check process ended with status " + std::to_string(WEXITSTATUS(status)) +
                             " (a sanitizer report or an exit in the plug-in: see the plug-in output)");
    // A message without a space means the child exited with status 0 without writing its report.
    const std::size_t space = message.find(' ');
    if (space == std::string::npos) return Verdict::fail("the check process ended before it reported");
    Verdict verdict;
    // The number is the enum's value as the child cast it: Pass 0, Warn 1, Fail 2, Skip 3. For
    // example, "2 too loud" becomes Fail with the text "too loud".
    verdict.kind = static_cast<Verdict::Kind>(std::atoi(message.substr(0, space).c_str()));
    verdict.text = message.substr(space + 1);
    return verdict;
}

