#include "interrupt_cleanup.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

#include "cli_errors.h"

namespace {

// The handler may only touch lock-free atomics and fixed storage, and call
// async-signal-safe functions (unlink, signal, raise).
constexpr int kSlots = 8;
constexpr std::size_t kMaxPath = 4096;

struct Slot {
    std::atomic<bool> claimed{false};  // owned by a writer
    std::atomic<bool> armed{false};    // path is complete and to be removed on a signal
    char path[kMaxPath] = {};
};
Slot slots[kSlots];
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removePartialFiles(int number) {
    for (Slot& slot : slots)
        if (slot.armed.load()) ::unlink(slot.path);
    std::signal(number, SIG_DFL);
    std::raise(number);  // delivered as soon as this handler returns
}

void installHandlers() {
    static std::atomic<bool> installed{false};
    if (installed.exchange(true)) return;
    for (const int number : kSignals) {
        struct sigaction current {};
        // A signal the caller chose to ignore (nohup, a background job) stays ignored.
        if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = removePartialFiles;
        sigemptyset(&action.sa_mask);
        for (const int other : kSignals) sigaddset(&action.sa_mask, other);
        sigaction(number, &action, nullptr);
    }
}

}  // namespace

int removeOnInterrupt(const std::string& path) {
    if (path.size() >= kMaxPath) throw CommandError("path too long: " + path);
    installHandlers();
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = slots[i];
        if (slot.claimed.exchange(true)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.armed.store(true);
        return i;
    }
    throw CommandError("too many files open for writing at once");
}

void forgetOnInterrupt(int handle) {
    if (handle < 0 || handle >= kSlots) return;
    slots[handle].armed.store(false);
    slots[handle].claimed.store(false);
}
