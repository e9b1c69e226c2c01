#include "sim/PhysicalMemory.h"

#include <windows.h>

namespace sim {

void* AllocateLow(size_t size) {
    return VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void FreeLow(void* p, size_t) { VirtualFree(p, 0, MEM_RELEASE); }

} // namespace sim
