// Windows: the console's Ctrl-C, Ctrl-Break and close events come to a
// handler on a thread of their own. It removes the armed files, then lets the
// default handler end the process (status STATUS_CONTROL_C_EXIT), so the
// caller still sees the interruption. Partial files are opened shared for
// deletion, so removing them works while they are still being written.
#include <windows.h>

#include <atomic>
#include <cstring>

#include "cli_errors.h"
#include "interrupt_cleanup.h"
#include "platform_windows.h"

namespace {

constexpr int kSlots = 8;
constexpr std::size_t kMaxPath = 4096;  // UTF-16 units

struct Slot {
    std::atomic<bool> claimed{false};
    std::atomic<bool> armed{false};
    wchar_t path[kMaxPath] = {};
};
Slot slots[kSlots];

BOOL WINAPI removePartialFiles(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        for (Slot& slot : slots)
            if (slot.armed.load()) DeleteFileW(slot.path);
    }
    return FALSE;  // on to the default handler, which ends the process
}

void installHandler() {
    static std::atomic<bool> installed{false};
    if (!installed.exchange(true)) SetConsoleCtrlHandler(removePartialFiles, TRUE);
}

}  // namespace

int removeOnInterrupt(const std::string& path) {
    const std::wstring wide = wideFromUtf8(path);
    if (wide.size() >= kMaxPath) throw CommandError("path too long: " + path);
    installHandler();
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = slots[i];
        if (slot.claimed.exchange(true)) continue;
        std::memcpy(slot.path, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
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
