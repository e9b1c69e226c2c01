// The native build has no kernel driver: every access goes to the simulated
// machine unless the real device files are selected (RealDevice_posix.cpp
// holds that device), and there is no ring 0 to reach.
#include "hwaccess/DeviceChannel.h"

namespace hal {

QHANDLE NewSimulatedHandle() {
    static char token;
    return &token;
}

int Ring0PortRead(uint16_t, unsigned, uint32_t* value) {
    *value = 0;
    return 0;
}

int Ring0PortWrite(uint16_t, unsigned, uint32_t) { return 0; }

int Ring0ReadMsr(uint32_t, uint32_t*, uint32_t*) { return 0; }

int DirectMemoryRead(uint32_t, unsigned, uint32_t* value) {
    *value = 0;
    return 0;
}

int DirectMemoryWrite(uint32_t, unsigned, uint32_t) { return 0; }

} // namespace hal
