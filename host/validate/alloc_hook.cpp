// The replacement allocation functions of the marvex executable. They forward
// to glibc's own entry points (__libc_malloc and friends) and, when the calling
// thread is armed, note the call. Nothing here allocates, locks or logs while
// noting: the counter is atomic and the first offender's backtrace goes into a
// static record that is only read after the thread disarmed.
#include "alloc_hook.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "elf_symbols.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// Clang reports sanitizers through __has_feature; the memory sanitizer is detected only this way.
#define MARVEX_SANITIZED_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC defines these macros instead of supporting __has_feature.
#define MARVEX_SANITIZED_ALLOCATOR 1
#endif

namespace {

// Return addresses kept for the first offender, enough to get past the hook and the runtime front
// ends.
constexpr int kMaxFrames = 32;

// Fixed-size, so recording an offender needs no allocation.
struct Offender {
    const char* function = nullptr;
    std::size_t size = 0;
    bool sized = false;
    int depth = 0;
    void* frames[kMaxFrames] = {};
};

// Freed blocks held back while poisoning, at most this many bytes in all.
constexpr std::size_t kQuarantineBytes = std::size_t{256} << 20;
constexpr unsigned char kFreedPattern = 0xFE;  // 0xFEFE... is no address a process can use

// Process-wide, unlike armed: when on, frees from any thread are quarantined.
std::atomic<bool> poisoning{false};
// Only grows; quarantined bytes are never handed back.
std::atomic<std::size_t> quarantined{0};

thread_local bool armed = false;
thread_local bool noting = false;  // backtrace() itself may come back through malloc
// Relaxed is enough, since this is a tally read after the armed work is over.
std::atomic<unsigned long> calls{0};
std::atomic<bool> firstTaken{false};
// Written only by the thread that wins firstTaken, and read by describeFirst.
Offender first;

// Unreferenced when the hooks are compiled out under a sanitizer.
[[maybe_unused]] void note(const char* function, std::size_t size, bool sized) {
    if (!armed || noting) return;
    noting = true;
    calls.fetch_add(1, std::memory_order_relaxed);
    // The exchange lets exactly one thread fill first between resets, even when several armed
    // threads allocate at once.
    if (!firstTaken.exchange(true)) {
        first.function = function;
        first.size = size;
        first.sized = sized;
        // A nested allocation from backtrace returns early through noting and is neither counted
        // nor recorded.
        first.depth = backtrace(first.frames, kMaxFrames);
    }
    noting = false;
}

// Names that are not mangled C++, such as "malloc", give a nonzero status and come back unchanged.
std::string demangled(const std::string& name) {
    int status = 0;
    char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (status != 0 || !text) return name;
    std::string out = text;
    // __cxa_demangle returns a malloc'd buffer, so it is released with free.
    std::free(text);
    return out;
}

// A path with no slash is returned whole.
std::string baseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The C and C++ runtime: frames there are the allocator's front ends
// (operator new, std::string, ...), not the code that asked for memory.
bool runtimeLibrary(const char* path) {
    const std::string name = baseName(path);
    // rfind(prefix, 0) == 0 is a starts-with test; "libc-" catches versioned file names of the C
    // library.
    for (const char* prefix : {"libc.so", "libc-", "libstdc++", "libgcc_s", "libm.so", "ld-linux"})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

std::string describeFrame(void* address) {
    Dl_info info{};
    const auto pc = reinterpret_cast<std::uintptr_t>(address) - 1;  // inside the call, not after it
    if (!dladdr(reinterpret_cast<void*>(pc), &info) || !info.dli_fname) {
        char text[32];
        std::snprintf(text, sizeof text, "%p", address);
        return text;
    }
    // The offset from the module's load base is what functionContaining searches and what the
    // "+0x" suffix prints.
    const auto offset = pc - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    std::string symbol = functionContaining(info.dli_fname, offset);
    // dladdr's nearest exported symbol is used only when pc lies less than 0x1000 bytes past it;
    // otherwise the frame gets no name.
    if (symbol.empty() && info.dli_sname && info.dli_saddr &&
        pc - reinterpret_cast<std::uintptr_t>(info.dli_saddr) < 0x1000)
        symbol = info.dli_sname;
    char where[64];
    std::snprintf(where, sizeof where, "+0x%lx", static_cast<unsigned long>(offset));
    // Gives "Foo::process() (libfoo.so+0x1234)", or just "(libfoo.so+0x1234)" without a symbol.
    std::string text = symbol.empty() ? std::string() : demangled(symbol) + " ";
    return text + "(" + baseName(info.dli_fname) + where + ")";
}

}  // namespace

namespace allocwatch {

// Under a sanitizer this reports false and changes nothing.
bool poisonFreedMemory(bool on) {
#ifdef MARVEX_SANITIZED_ALLOCATOR
    (void)on;
    return false;
#else
    // Frees on every thread check this flag, not only frees on armed threads.
    poisoning.store(on);
    return true;
#endif
}

const char* unavailableReason() {
#ifdef MARVEX_SANITIZED_ALLOCATOR
    return "built with a sanitizer, whose allocator replaces the allocation hooks";
#else
    return nullptr;
#endif
}

// Only the calling thread's flag changes; Armed sets and clears it around a scope.
void arm(bool on) { armed = on; }

void reset() {
    calls.store(0);
    firstTaken.store(false);
    // first is a plain struct written without synchronization, so reset should run while no thread
    // is armed.
    first = Offender{};
}

unsigned long count() { return calls.load(); }

// Also true on this path when the hooks are active.
bool heapMeasurable() { return unavailableReason() == nullptr; }

std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    // uordblks counts bytes in use in the arenas and hblkhd counts mmapped blocks. Quarantined
    // blocks never reach __libc_free, so they stay counted as in use.
    return info.uordblks + info.hblkhd;
}

void prepare() {
    void* frames[4];
    // Four frames are enough to load the unwinder; the result is discarded.
    backtrace(frames, 4);
}

std::string describeFirst() {
    if (!firstTaken.load() || !first.function) return {};
    std::string text = first.function;
    if (first.sized) text += "(" + std::to_string(first.size) + " bytes)";
    Dl_info self{};
    // Finds this executable's load base; frames sharing it are the hook functions themselves.
    dladdr(reinterpret_cast<void*>(&prepare), &self);
    // Frames in this executable are the hook; runtime frames are allocator front ends.
    int caller = -1;
    // First choice is the innermost frame outside both this executable and the C/C++ runtime.
    for (int i = 0; i < first.depth; ++i) {
        Dl_info info{};
        if (!dladdr(first.frames[i], &info) || info.dli_fbase == self.dli_fbase) continue;
        if (info.dli_fname && runtimeLibrary(info.dli_fname)) continue;
        caller = i;
        break;
    }
    // If every frame is in the executable or the runtime, the first frame outside the executable
    // is taken instead, so the allocation is still attributed.
    if (caller < 0) {
        for (int i = 0; i < first.depth; ++i) {
            Dl_info info{};
            if (dladdr(first.frames[i], &info) && info.dli_fbase != self.dli_fbase) {
                caller = i;
                break;
            }
        }
    }
    if (caller >= 0) text += " from " + describeFrame(first.frames[caller]);
    return text;
}

}  // namespace allocwatch

#ifndef MARVEX_SANITIZED_ALLOCATOR

extern "C" {
// These are glibc's internal allocator entry points; calling them does not come back through the
// replacements below.
void* __libc_malloc(std::size_t size);
void __libc_free(void* p);
void* __libc_calloc(std::size_t n, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}

namespace {

// Poisons and keeps a block being freed while poisoning is on; false when it
// is to be freed normally.
bool quarantine(void* p) {
    // A relaxed load is enough; a free racing a toggle may go either way.
    if (!poisoning.load(std::memory_order_relaxed)) return false;
    // Poisons the whole usable size, which can exceed the size that was requested.
    const std::size_t size = malloc_usable_size(p);
    // Once the running total passes 256 MiB, frees go straight to glibc again.
    if (quarantined.fetch_add(size, std::memory_order_relaxed) + size > kQuarantineBytes) return false;
    std::memset(p, kFreedPattern, size);
    return true;
}

}  // namespace

// Keeps these symbols exported even when the build hides symbols by default.
#define MARVEX_HOOK extern "C" __attribute__((visibility("default")))

MARVEX_HOOK void* malloc(std::size_t size) {
    note("malloc", size, true);
    return __libc_malloc(size);
}

MARVEX_HOOK void free(void* p) {
    // A null free is neither counted nor quarantined.
    if (p) note("free", 0, false);
    if (p && quarantine(p)) return;
    __libc_free(p);
}

MARVEX_HOOK void* calloc(std::size_t n, std::size_t size) {
    // The noted size can wrap when n * size overflows; __libc_calloc still gets n and size
    // separately.
    note("calloc", n * size, true);
    return __libc_calloc(n, size);
}

MARVEX_HOOK void* realloc(void* p, std::size_t size) {
    note("realloc", size, true);
    return __libc_realloc(p, size);
}

MARVEX_HOOK void* reallocarray(void* p, std::size_t n, std::size_t size) {
    // Noted before the overflow check, so a call that fails still counts.
    note("reallocarray", n * size, true);
    std::size_t total = 0;
    // An overflowing product fails with ENOMEM and leaves p untouched.
    if (__builtin_mul_overflow(n, size, &total)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(p, total);
}

MARVEX_HOOK void* memalign(std::size_t alignment, std::size_t size) {
    note("memalign", size, true);
    return __libc_memalign(alignment, size);
}

MARVEX_HOOK void* aligned_alloc(std::size_t alignment, std::size_t size) {
    note("aligned_alloc", size, true);
    // Served by __libc_memalign, like memalign.
    return __libc_memalign(alignment, size);
}

MARVEX_HOOK int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    note("posix_memalign", size, true);
    // Alignment must be a nonzero power of two and a multiple of sizeof(void*). On 64 bits, 16
    // passes, 4 fails the multiple test and 0 fails the last test.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0) return EINVAL;
    void* p = __libc_memalign(alignment, size);
    // *out is left unchanged on failure.
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}

MARVEX_HOOK void* valloc(std::size_t size) {
    note("valloc", size, true);
    return __libc_valloc(size);
}

MARVEX_HOOK void* pvalloc(std::size_t size) {
    note("pvalloc", size, true);
    return __libc_pvalloc(size);
}

namespace {

void* newMemory(std::size_t size, std::size_t alignment, const char* function) {
    note(function, size, true);
    // A zero-size request becomes 1 byte, so each new returns a distinct non-null pointer.
    if (size == 0) size = 1;
    for (;;) {
        // Only alignments above the default go to memalign; an explicit align_val_t equal to the
        // default takes the malloc path.
        void* p = alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__ ? __libc_memalign(alignment, size) : __libc_malloc(size);
        if (p) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) return nullptr;
        // The handler may free memory and let the loop retry, throw bad_alloc, or end the program.
        handler();
    }
}

void* newOrThrow(std::size_t size, std::size_t alignment, const char* function) {
    void* p = newMemory(size, alignment, function);
    if (!p) throw std::bad_alloc();
    return p;
}

// bad_alloc thrown by a new handler becomes null for the nothrow forms.
void* newOrNull(std::size_t size, std::size_t alignment, const char* function) noexcept {
    try {
        return newMemory(size, alignment, function);
    } catch (...) {
        return nullptr;
    }
}

// Every delete overload lands here and ignores size and alignment; __libc_free also releases
// memalign blocks.
void deleteMemory(void* p, const char* function) noexcept {
    if (!p) return;
    note(function, 0, false);
    if (quarantine(p)) return;
    __libc_free(p);
}

// Passed by the unaligned forms so that newMemory uses malloc.
constexpr std::size_t kPlain = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
constexpr const char* kNew = "operator new";
constexpr const char* kNewArray = "operator new[]";
constexpr const char* kDelete = "operator delete";
constexpr const char* kDeleteArray = "operator delete[]";

}  // namespace

// Exported so that plug-ins resolve operator new and delete to these definitions.
#define MARVEX_NEW __attribute__((visibility("default")))

MARVEX_NEW void* operator new(std::size_t n) { return newOrThrow(n, kPlain, kNew); }
MARVEX_NEW void* operator new[](std::size_t n) { return newOrThrow(n, kPlain, kNewArray); }
MARVEX_NEW void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return newOrNull(n, kPlain, kNew); }
MARVEX_NEW void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return newOrNull(n, kPlain, kNewArray);
}
MARVEX_NEW void* operator new(std::size_t n, std::align_val_t a) {
    return newOrThrow(n, static_cast<std::size_t>(a), kNew);
}
MARVEX_NEW void* operator new[](std::size_t n, std::align_val_t a) {
    return newOrThrow(n, static_cast<std::size_t>(a), kNewArray);
}
MARVEX_NEW void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return newOrNull(n, static_cast<std::size_t>(a), kNew);
}
MARVEX_NEW void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return newOrNull(n, static_cast<std::size_t>(a), kNewArray);
}

MARVEX_NEW void operator delete(void* p) noexcept { deleteMemory(p, kDelete); }
MARVEX_NEW void operator delete[](void* p) noexcept { deleteMemory(p, kDeleteArray); }
MARVEX_NEW void operator delete(void* p, std::size_t) noexcept { deleteMemory(p, kDelete); }
MARVEX_NEW void operator delete[](void* p, std::size_t) noexcept { deleteMemory(p, kDeleteArray); }
MARVEX_NEW void operator delete(void* p, const std::nothrow_t&) noexcept { deleteMemory(p, kDelete); }
MARVEX_NEW void operator delete[](void* p, const std::nothrow_t&) noexcept { deleteMemory(p, kDeleteArray); }
MARVEX_NEW void operator delete(void* p, std::align_val_t) noexcept { deleteMemory(p, kDelete); }
MARVEX_NEW void operator delete[](void* p, std::align_val_t) noexcept { deleteMemory(p, kDeleteArray); }
MARVEX_NEW void operator delete(void* p, std::size_t, std::align_val_t) noexcept { deleteMemory(p, kDelete); }
MARVEX_NEW void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    deleteMemory(p, kDeleteArray);
}
MARVEX_NEW void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    deleteMemory(p, kDelete);
}
MARVEX_NEW void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    deleteMemory(p, kDeleteArray);
}

#endif  // MARVEX_SANITIZED_ALLOCATOR
