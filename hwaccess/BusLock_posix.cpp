// Natively the simulated board belongs to this process alone (or is shared
// through its state file, which has a lock of its own): no system part.
#include "hwaccess/BusLock.h"

namespace buslock {

bool AcquireSystem(Bus, uint32_t) { return true; }

void ReleaseSystem(Bus) {}

} // namespace buslock
