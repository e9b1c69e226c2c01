#include "sim/PhysicalMemory.h"

#include <sys/mman.h>

namespace sim {

void* AllocateLow(size_t size) {
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_32BIT
    flags |= MAP_32BIT;
#endif
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    if (reinterpret_cast<uintptr_t>(p) + size > 0xFFFFFFFFull) {
        munmap(p, size);
        return nullptr;
    }
    return p;
}

void FreeLow(void* p, size_t size) { munmap(p, size); }

} // namespace sim
