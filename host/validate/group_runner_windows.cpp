// Windows: each group runs in a child process, marvex.exe itself started with
// CreateProcessW and a hidden command that names the group. The child's report
// messages come on one pipe, whatever the plug-in prints (its stdout and
// stderr) on another. The child and anything it starts live in a job object,
// which the parent ends at the timeout, or once the child has gone.
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "cli_errors.h"
#include "group_protocol.h"
#include "platform_windows.h"
#include "validate_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// A kernel handle closed with its owner.
struct Handle {
    HANDLE h = nullptr;
    Handle() = default;
    explicit Handle(HANDLE handle) : h(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void reset() {
        if (h) CloseHandle(h);
        h = nullptr;
    }
};

// One argument quoted so that CommandLineToArgvW gives it back unchanged.
std::wstring quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    for (std::size_t i = 0;; ++i) {
        std::size_t backslashes = 0;
        while (i < arg.size() && arg[i] == L'\\') ++i, ++backslashes;
        if (i == arg.size()) {
            out.append(backslashes * 2, L'\\');
            break;
        }
        if (arg[i] == L'"') {
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        out += arg[i];
    }
    return out + L"\"";
}

// What the two reader threads hand the parent's loop.
struct Inbox {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<std::pair<int, std::string>> chunks;  // (pipe, data)
    int open = 2;                                      // pipes not yet at their end
};

void readPipe(HANDLE pipe, int which, Inbox& inbox) {
    char buffer[8192];
    DWORD n = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        const std::lock_guard<std::mutex> hold(inbox.lock);
        inbox.chunks.emplace_back(which, std::string(buffer, n));
        inbox.arrived.notify_all();
    }
    const std::lock_guard<std::mutex> hold(inbox.lock);
    --inbox.open;
    inbox.arrived.notify_all();
}

std::string exceptionName(DWORD code) {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION: return "access violation";
        case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
        case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer division by zero";
        case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
        case EXCEPTION_BREAKPOINT: return "breakpoint";
        case EXCEPTION_IN_PAGE_ERROR: return "in-page error";
        case 0xC0000409: return "stack buffer overrun";
        case 0xC0000374: return "heap corruption";
        default: return "exception";
    }
}

std::string hex(DWORD code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
    return text;
}

}  // namespace

GroupOutcome runGroupForked(const CheckGroup& group, const ValidateOptions& options, const std::string& path,
                            const std::vector<std::string>& all, const LinePrinter& print) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE resultsRead = nullptr, resultsWrite = nullptr, outputRead = nullptr, outputWrite = nullptr;
    if (!CreatePipe(&resultsRead, &resultsWrite, &inheritable, 0))
        throw CommandError("cannot create a pipe for the check process");
    Handle resultsReadEnd(resultsRead), resultsWriteEnd(resultsWrite);
    if (!CreatePipe(&outputRead, &outputWrite, &inheritable, 0))
        throw CommandError("cannot create a pipe for the check process");
    Handle outputReadEnd(outputRead), outputWriteEnd(outputWrite);
    SetHandleInformation(resultsRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
    Handle nul(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                           nullptr));

    wchar_t exe[32768];
    const DWORD exeLength = GetModuleFileNameW(nullptr, exe, static_cast<DWORD>(std::size(exe)));
    if (exeLength == 0 || exeLength >= std::size(exe)) throw CommandError("cannot tell where marvex.exe is");
    std::wstring commandLine = quoted(exe);
    for (const std::string& arg : groupChildArguments(group, options, path, all, reinterpret_cast<std::uintptr_t>(resultsWrite)))
        commandLine += L" " + quoted(wideFromUtf8(arg));

    Handle job(CreateJobObjectW(nullptr, nullptr));
    if (!job.h) throw CommandError("cannot create a job object for the check process");
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // Nothing of the group outlives marvex, and a crash ends the process
    // instead of asking the user.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    SetInformationJobObject(job.h, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul.h;
    startup.hStdOutput = outputWrite;
    startup.hStdError = outputWrite;
    PROCESS_INFORMATION child{};
    std::fflush(stdout);
    std::fflush(stderr);
    if (!CreateProcessW(exe, commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &child))
        throw CommandError("cannot start a check process: " + systemMessage(GetLastError()));
    Handle process(child.hProcess), thread(child.hThread);
    AssignProcessToJobObject(job.h, process.h);
    ResumeThread(thread.h);
    resultsWriteEnd.reset();
    outputWriteEnd.reset();

    Inbox inbox;
    std::thread resultsReader(readPipe, resultsRead, 0, std::ref(inbox));
    std::thread outputReader(readPipe, outputRead, 1, std::ref(inbox));

    GroupOutcome outcome;
    ChildWatch watch;
    OutputDigest digest;
    bool timedOut = false;
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.groupTimeoutSeconds));
    // Until the child has ended and both pipes are drained. What the plug-in
    // started may hold the pipes open after the child ended: once they are
    // quiet, it goes with the job.
    std::unique_lock<std::mutex> hold(inbox.lock);
    for (;;) {
        if (Clock::now() >= deadline) {
            timedOut = true;
            break;
        }
        const bool quiet = !inbox.arrived.wait_until(hold, std::min(deadline, Clock::now() + std::chrono::milliseconds(100)),
                                                     [&] { return !inbox.chunks.empty() || inbox.open == 0; });
        while (!inbox.chunks.empty()) {
            const auto [which, data] = std::move(inbox.chunks.front());
            inbox.chunks.pop_front();
            hold.unlock();
            if (which == 0)
                watch.receive(data.data(), data.size(), print, outcome.tally);
            else
                digest.add(data.data(), data.size());
            hold.lock();
        }
        const bool ended = WaitForSingleObject(process.h, 0) == WAIT_OBJECT_0;
        if (ended && (inbox.open == 0 || quiet)) break;
    }
    hold.unlock();
    TerminateJobObject(job.h, 1);
    WaitForSingleObject(process.h, INFINITE);
    // Every writer is gone with the job: the readers reach the pipes' ends.
    resultsReader.join();
    outputReader.join();
    for (auto& [which, data] : inbox.chunks) {
        if (which == 0)
            watch.receive(data.data(), data.size(), print, outcome.tally);
        else
            digest.add(data.data(), data.size());
    }

    DWORD status = 0;
    GetExitCodeProcess(process.h, &status);
    std::string problem;
    if (timedOut)
        problem = "did not finish within " + number(options.groupTimeoutSeconds) + " s";
    else if (status >= 0x80000000u)
        problem = "the plug-in crashed (" + exceptionName(status) + ", " + hex(status) + ")";
    else if (status != 0)
        problem = "the check process ended with status " + std::to_string(status) +
                  " (an exit or abort in the plug-in: see the plug-in output below)";
    finishGroup(group, watch, digest, problem, outcome, print);
    return outcome;
}

int runGroupChild(const CheckGroup& group, const ValidateOptions& options, const std::string& path,
                  const std::vector<std::string>& all, std::uintptr_t resultsHandle) {
    // A crash ends this process at once, without a dialog: the parent reports it.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    const auto results = reinterpret_cast<HANDLE>(resultsHandle);
    runGroupChecks(group, options, path, all, [results](const std::string& message) {
        DWORD written = 0;
        for (std::size_t done = 0; done < message.size(); done += written)
            if (!WriteFile(results, message.data() + done, static_cast<DWORD>(message.size() - done), &written,
                           nullptr) ||
                written == 0)
                return;
    });
    std::fflush(nullptr);
    // As _exit on Linux: no static destructors or DLL detach code of the plug-in.
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}
