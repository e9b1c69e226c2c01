// Natively there are no named mutexes: a simulated board belongs to this
// process alone, or is shared through its state file, whose bus locks the
// guards take (BusLock.cpp). A real device's lock file will plug in there
// the same way.
#include "hwaccess/BusLock.h"

namespace buslock {

bool AcquireSystem(Bus, uint32_t) { return true; }

void ReleaseSystem(Bus) {}

bool HasSystemMutex(Bus) { return false; }

} // namespace buslock
