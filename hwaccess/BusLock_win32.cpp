// The system-wide part of the bus locks: the named mutexes that monitoring
// programs share. Created with a null access list so that every user's
// programs can open them; an abandoned mutex (its holder died) counts as
// taken, since the bus itself is free again.
#include "hwaccess/BusLock.h"

#include <windows.h>

#include <cstring>
#include <mutex>

namespace {

HANDLE OpenOrCreate(const char* name) {
    SECURITY_DESCRIPTOR sd;
    SECURITY_ATTRIBUTES sa;
    std::memset(&sa, 0, sizeof sa);
    sa.nLength = sizeof sa;
    if (InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
        SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE))
        sa.lpSecurityDescriptor = &sd;
    HANDLE h = CreateMutexA(&sa, FALSE, name);
    if (!h)
        h = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name);
    if (!h) {
        // Systems without session namespaces (Windows 9x, NT 4) refuse the
        // "Global\" prefix: the plain name is system-wide there.
        const char* plain = std::strchr(name, '\\');
        if (plain)
            h = CreateMutexA(nullptr, FALSE, plain + 1);
    }
    return h;
}

HANDLE Mutex(Bus bus) {
    static HANDLE handles[3];
    static std::once_flag once[3];
    const unsigned i = static_cast<unsigned>(bus);
    std::call_once(once[i], [i, bus] { handles[i] = OpenOrCreate(CBusGuard::SystemName(bus)); });
    return handles[i];
}

} // namespace

namespace buslock {

bool HasSystemMutex(Bus bus) { return Mutex(bus) != nullptr; }

bool AcquireSystem(Bus bus, uint32_t timeoutMs) {
    HANDLE h = Mutex(bus);
    if (!h)
        return true; // no named mutex on this system: the other locks stand alone
    const DWORD r = WaitForSingleObject(h, timeoutMs);
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

void ReleaseSystem(Bus bus) {
    if (HANDLE h = Mutex(bus))
        ReleaseMutex(h);
}

} // namespace buslock
