// Windows: a plug-in DLL calls the C runtime's allocator through its own
// imports, which marvex does not intercept, so the heap watch is not
// available. What remains is the measure of the heap in use.
#include <malloc.h>

#include "alloc_hook.h"

namespace allocwatch {

const char* unavailableReason() {
    return "heap calls are not watched on Windows (a plug-in DLL reaches the allocator through its own imports)";
}

void arm(bool) {}
void reset() {}
unsigned long count() { return 0; }
std::string describeFirst() { return {}; }
void prepare() {}
bool poisonFreedMemory(bool) { return false; }

bool heapMeasurable() { return true; }

std::size_t heapInUse() {
    // The C runtime's heap, where every DLL built against msvcrt allocates.
    std::size_t used = 0;
    _HEAPINFO entry{};
    while (_heapwalk(&entry) == _HEAPOK)
        if (entry._useflag == _USEDENTRY) used += entry._size;
    return used;
}

}  // namespace allocwatch
