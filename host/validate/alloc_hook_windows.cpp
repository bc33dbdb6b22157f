// Windows: a plug-in DLL reaches the C runtime's allocator (and the heap
// functions of KERNEL32) through its own import table, where the DLL's
// static C++ runtime sends operator new and delete as well. The watch
// rewrites those imports in every module that is not part of Windows or
// marvex.exe itself: each replacement counts the call while the calling
// thread is armed, remembers the first one with its caller, and goes on to
// the original function. Freed memory is not poisoned here.
#include <windows.h>
// After windows.h, which they need.
#include <malloc.h>
#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "platform_windows.h"

namespace {

// Whether the calling thread is armed, in a native TLS slot: reading it
// neither allocates nor calls back into the allocator.
const DWORD armedSlot = TlsAlloc();

// No backtrace here: only the address the hook returns to is kept.
struct Offender {
    const char* function = nullptr;
    std::size_t size = 0;
    bool sized = false;
    void* caller = nullptr;
};

// Counts calls from armed threads since the last reset.
std::atomic<unsigned long> calls{0};
std::atomic<bool> firstTaken{false};
Offender first;

// If TlsAlloc failed, no thread is ever armed and arm does nothing.
bool armed() { return armedSlot != TLS_OUT_OF_INDEXES && TlsGetValue(armedSlot) != nullptr; }

// Nothing here allocates, so no re-entry guard is needed.
void note(const char* function, std::size_t size, bool sized, void* caller) {
    if (!armed()) return;
    calls.fetch_add(1, std::memory_order_relaxed);
    // The exchange leaves exactly one thread writing first between resets.
    if (!firstTaken.exchange(true)) first = {function, size, sized, caller};
}

template <typename F>
F original(const wchar_t* dll, const char* name) {
    // Looks up the real function in the already loaded DLL at static initialization. Hooks forward
    // to these pointers, never through a patched table.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(dll), name)));
}

// The address after the call instruction inside the caller's module; describeAddress subtracts 1
// to land inside the call.
#define MARVEX_CALLER __builtin_return_address(0)

using MallocFn = void*(__cdecl*)(std::size_t);
using FreeFn = void(__cdecl*)(void*);
using CallocFn = void*(__cdecl*)(std::size_t, std::size_t);
using ReallocFn = void*(__cdecl*)(void*, std::size_t);
using AlignedMallocFn = void*(__cdecl*)(std::size_t, std::size_t);
using AlignedReallocFn = void*(__cdecl*)(void*, std::size_t, std::size_t);
using StrdupFn = char*(__cdecl*)(const char*);
using HeapAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
using HeapFreeFn = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);
using HeapReAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, LPVOID, SIZE_T);

const auto realMalloc = original<MallocFn>(L"msvcrt.dll", "malloc");
const auto realFree = original<FreeFn>(L"msvcrt.dll", "free");
const auto realCalloc = original<CallocFn>(L"msvcrt.dll", "calloc");
const auto realRealloc = original<ReallocFn>(L"msvcrt.dll", "realloc");
const auto realAlignedMalloc = original<AlignedMallocFn>(L"msvcrt.dll", "_aligned_malloc");
const auto realAlignedFree = original<FreeFn>(L"msvcrt.dll", "_aligned_free");
const auto realAlignedRealloc = original<AlignedReallocFn>(L"msvcrt.dll", "_aligned_realloc");
const auto realStrdup = original<StrdupFn>(L"msvcrt.dll", "_strdup");
const auto realHeapAlloc = original<HeapAllocFn>(L"kernel32.dll", "HeapAlloc");
const auto realHeapFree = original<HeapFreeFn>(L"kernel32.dll", "HeapFree");
const auto realHeapReAlloc = original<HeapReAllocFn>(L"kernel32.dll", "HeapReAlloc");

// Each hook notes the call and then forwards with the same arguments and result.
void* __cdecl hookMalloc(std::size_t n) {
    note("malloc", n, true, MARVEX_CALLER);
    return realMalloc(n);
}
void __cdecl hookFree(void* p) {
    if (p) note("free", 0, false, MARVEX_CALLER);
    realFree(p);
}
void* __cdecl hookCalloc(std::size_t n, std::size_t size) {
    // The noted size can wrap on overflow; realCalloc gets both factors.
    note("calloc", n * size, true, MARVEX_CALLER);
    return realCalloc(n, size);
}
void* __cdecl hookRealloc(void* p, std::size_t n) {
    note("realloc", n, true, MARVEX_CALLER);
    return realRealloc(p, n);
}
void* __cdecl hookAlignedMalloc(std::size_t n, std::size_t alignment) {
    note("_aligned_malloc", n, true, MARVEX_CALLER);
    return realAlignedMalloc(n, alignment);
}
void __cdecl hookAlignedFree(void* p) {
    if (p) note("_aligned_free", 0, false, MARVEX_CALLER);
    realAlignedFree(p);
}
void* __cdecl hookAlignedRealloc(void* p, std::size_t n, std::size_t alignment) {
    note("_aligned_realloc", n, true, MARVEX_CALLER);
    return realAlignedRealloc(p, n, alignment);
}
char* __cdecl hookStrdup(const char* text) {
    // Counts the copy's bytes including the terminator, or 0 for a null text.
    note("_strdup", text ? std::strlen(text) + 1 : 0, true, MARVEX_CALLER);
    return realStrdup(text);
}
LPVOID WINAPI hookHeapAlloc(HANDLE heap, DWORD flags, SIZE_T n) {
    note("HeapAlloc", n, true, MARVEX_CALLER);
    return realHeapAlloc(heap, flags, n);
}
// A null pointer is forwarded but not counted.
BOOL WINAPI hookHeapFree(HANDLE heap, DWORD flags, LPVOID p) {
    if (p) note("HeapFree", 0, false, MARVEX_CALLER);
    return realHeapFree(heap, flags, p);
}
LPVOID WINAPI hookHeapReAlloc(HANDLE heap, DWORD flags, LPVOID p, SIZE_T n) {
    note("HeapReAlloc", n, true, MARVEX_CALLER);
    return realHeapReAlloc(heap, flags, p, n);
}

// Matched case-insensitively on the DLL name and exactly on the function name; imports from other
// DLL names are left alone.
struct Hook {
    const char* dll;
    const char* name;
    void* replacement;
};
const Hook kHooks[] = {
    {"msvcrt.dll", "malloc", reinterpret_cast<void*>(hookMalloc)},
    {"msvcrt.dll", "free", reinterpret_cast<void*>(hookFree)},
    {"msvcrt.dll", "calloc", reinterpret_cast<void*>(hookCalloc)},
    {"msvcrt.dll", "realloc", reinterpret_cast<void*>(hookRealloc)},
    {"msvcrt.dll", "_aligned_malloc", reinterpret_cast<void*>(hookAlignedMalloc)},
    {"msvcrt.dll", "_aligned_free", reinterpret_cast<void*>(hookAlignedFree)},
    {"msvcrt.dll", "_aligned_realloc", reinterpret_cast<void*>(hookAlignedRealloc)},
    {"msvcrt.dll", "_strdup", reinterpret_cast<void*>(hookStrdup)},
    {"kernel32.dll", "HeapAlloc", reinterpret_cast<void*>(hookHeapAlloc)},
    {"kernel32.dll", "HeapFree", reinterpret_cast<void*>(hookHeapFree)},
    {"kernel32.dll", "HeapReAlloc", reinterpret_cast<void*>(hookHeapReAlloc)},
};

// Rewrites the module's imports named in kHooks. Every offset read from the
// headers is checked against the module's image size.
void patchImports(HMODULE module) {
    const auto base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    // Only 64-bit images are patched; others are left untouched.
    if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) return;
    const DWORD imageSize = nt->OptionalHeader.SizeOfImage;
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // A module without imports has nothing to patch.
    if (directory.VirtualAddress == 0 || directory.VirtualAddress >= imageSize) return;
    // Uses 64-bit arithmetic so that rva + bytes cannot wrap before the comparison.
    const auto inImage = [&](std::uint64_t rva, std::uint64_t bytes) { return rva + bytes <= imageSize; };
    // The descriptor array ends at an entry whose Name is 0, or at the image's end.
    for (auto* import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         inImage(reinterpret_cast<const unsigned char*>(import) - base, sizeof *import) && import->Name; ++import) {
        // Without OriginalFirstThunk there is no name table to match against, so the descriptor is
        // skipped.
        if (!inImage(import->Name, 1) || !import->OriginalFirstThunk || !inImage(import->OriginalFirstThunk, 8) ||
            !inImage(import->FirstThunk, 8))
            continue;
        const char* dll = reinterpret_cast<const char*>(base + import->Name);
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA64*>(base + import->OriginalFirstThunk);
        // The address table is walked in step with the name table; the same index names and holds
        // one import.
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA64*>(const_cast<unsigned char*>(base) + import->FirstThunk);
        for (; inImage(reinterpret_cast<const unsigned char*>(names) - base, 8) && names->u1.AddressOfData;
             ++names, ++slots) {
            // Ordinal imports carry no name. Three bytes cover the 2-byte hint plus at least one
            // character.
            if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal) || !inImage(names->u1.AddressOfData, 3)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            for (const Hook& hook : kHooks) {
                if (_stricmp(dll, hook.dll) != 0 || std::strcmp(reinterpret_cast<const char*>(byName->Name), hook.name) != 0)
                    continue;
                const auto replacement = reinterpret_cast<ULONGLONG>(hook.replacement);
                // A slot already holding the hook is left alone, so patching again (reset,
                // prepare) changes nothing twice.
                if (slots->u1.Function == replacement) break;
                DWORD previous = 0;
                // The address table may sit on a read-only page, so protection is lifted for the
                // write and then restored; if lifting fails, the slot keeps the original.
                if (VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &previous)) {
                    slots->u1.Function = replacement;
                    VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, previous, &previous);
                }
                // One hook per import name, so the search stops at the first match.
                break;
            }
        }
    }
}

std::wstring systemFolder() {
    wchar_t folder[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    // GetSystemDirectoryW returns 0 on failure and a size over MAX_PATH when the buffer is short;
    // both give an empty folder, which disables the system filter.
    return std::wstring(folder, n < MAX_PATH ? n : 0);
}

// Every module but marvex.exe and Windows' own: the plug-ins and what they brought.
void patchLoadedModules() {
    // Computed once on the first patch.
    static const std::wstring system = systemFolder();
    HMODULE modules[1024];
    DWORD bytes = 0;
    if (!K32EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &bytes)) return;
    const HMODULE self = GetModuleHandleW(nullptr);
    // bytes may report more modules than fit, so the loop is also bounded by the array.
    for (DWORD i = 0; i < bytes / sizeof(HMODULE) && i < 1024; ++i) {
        if (modules[i] == self) continue;
        wchar_t name[MAX_PATH] = {};
        const DWORD n = GetModuleFileNameW(modules[i], name, MAX_PATH);
        // Skips modules whose path cannot be read and those whose path begins with the system
        // folder, compared without case.
        if (n == 0 || (!system.empty() && _wcsnicmp(name, system.c_str(), system.size()) == 0)) continue;
        patchImports(modules[i]);
    }
}

// "(plugin.dll+0x1a2b)" for an address in a module.
std::string describeAddress(void* address) {
    HMODULE module = nullptr;
    char text[64];
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(address), &module)) {
        std::snprintf(text, sizeof text, "%p", address);
        return text;
    }
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring name(path, n);
    // With no separator, find_last_of gives npos and npos + 1 wraps to 0, keeping the whole name.
    name = name.substr(name.find_last_of(L"\\/") + 1);
    // Measured from the module base to address - 1, inside the calling instruction.
    std::snprintf(text, sizeof text, "+0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address) - 1 -
                                                  reinterpret_cast<std::uintptr_t>(module)));
    return "(" + utf8FromWide(name) + text + ")";
}

}  // namespace

namespace allocwatch {

const char* unavailableReason() { return nullptr; }

void arm(bool on) {
    if (armedSlot != TLS_OUT_OF_INDEXES) TlsSetValue(armedSlot, on ? reinterpret_cast<void*>(1) : nullptr);
}

void reset() {
    // Patches again so that modules loaded since the last call are also watched.
    patchLoadedModules();
    calls.store(0);
    firstTaken.store(false);
    first = Offender{};
}

unsigned long count() { return calls.load(); }

// Patches the modules loaded so far.
void prepare() { patchLoadedModules(); }

std::string describeFirst() {
    if (!firstTaken.load() || !first.function) return {};
    std::string text = first.function;
    if (first.sized) text += "(" + std::to_string(first.size) + " bytes)";
    // Only the immediate caller is shown, with no symbol name.
    if (first.caller) text += " from " + describeAddress(first.caller);
    return text;
}

// There is no quarantine here, so this is false whatever is asked.
bool poisonFreedMemory(bool) { return false; }

// _heapwalk needs no special allocator, so the figure is taken as meaningful.
bool heapMeasurable() { return true; }

std::size_t heapInUse() {
    // The C runtime's heap, where every DLL built against msvcrt allocates.
    std::size_t used = 0;
    _HEAPINFO entry{};
    // Stops at the first status other than _HEAPOK, whether the end of the heap or an error, and
    // returns the sum so far. Allocations made with HeapAlloc on other heaps are not included.
    while (_heapwalk(&entry) == _HEAPOK)
        if (entry._useflag == _USEDENTRY) used += entry._size;
    return used;
}

}  // namespace allocwatch
