// Watching heap traffic on the processing thread. On Linux the marvex
// executable replaces malloc, free, calloc, realloc, the aligned variants and
// every global operator new/delete, and exports them: plug-ins loaded with
// dlopen resolve these names through the global scope, so their calls land
// here as well. The replacements forward to glibc and, while the calling
// thread is armed, count the call and keep a backtrace of the first one. On
// Windows the plug-ins' imports of the allocator are rewritten instead
// (alloc_hook_windows.cpp).
#pragma once

#include <cstddef>
#include <string>

namespace allocwatch {

// Null when the hooks are active; otherwise why they are not (sanitizer
// runtimes bring allocators of their own, which must stay in charge).
const char* unavailableReason();

// Arms or disarms counting for the calling thread only.
void arm(bool on);

// Forgets counted calls and the first offender.
void reset();

// Calls counted since reset on armed threads.
unsigned long count();

// "operator new(64 bytes) from Foo::processReplacing(...) in libfoo.so+0x1234",
// for the first call counted since reset; empty when there was none.
std::string describeFirst();

// Resolves the first frames of backtrace() once, so that the first counted
// call does not have the unwinder load itself (which allocates). On Windows:
// rewrites the imports of the modules loaded so far (reset does it too).
void prepare();

// While on (any thread), freed blocks are filled with a pattern that makes
// pointers read from them unusable and are kept out of circulation (up to a
// bound), so that code using memory after freeing it crashes on the spot
// instead of reading plausible leftovers. False when the hooks are inactive,
// and on Windows, which does not poison.
bool poisonFreedMemory(bool on);

// Bytes of the C heap in use (blocks handed out and not freed), and whether
// that measure means anything (not under a sanitizer's allocator).
std::size_t heapInUse();
bool heapMeasurable();

// Armed for the lifetime of the object on the calling thread.
class Armed {
public:
    Armed() { arm(true); }
    ~Armed() { arm(false); }
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
};

}  // namespace allocwatch
