// Natively there are no named mutexes: a simulated board belongs to this
// process alone, or is shared through its state file, whose bus locks the
// guards take (BusLock.cpp). On the real device the system-wide part is a
// lock file a bus under /run/lock (RealDevice_posix.cpp), which every
// program of the suite on the machine takes.
#include "hwaccess/BusLock.h"
#include "hwaccess/RealDevice.h"

namespace buslock {

bool AcquireSystem(Bus bus, uint32_t timeoutMs) {
    return hal::RealLockFiles().Acquire(static_cast<unsigned>(bus), timeoutMs);
}

void ReleaseSystem(Bus bus) {
    hal::RealLockFiles().Release(static_cast<unsigned>(bus));
}

bool HasSystemMutex(Bus) {
    return hal::RealDeviceInUse();
}

} // namespace buslock
