// The road from an access function to the hardware: a device channel takes
// one driver request (same buffer in and out, as DeviceIoControl). The
// driver channel talks to the kernel driver; the simulated one hands the
// same bytes to the simulated machine. Platform pieces live in one file per
// platform (Device_win32.cpp / Device_posix.cpp, Ring0_win32.cpp).
#pragma once

#include "hwaccess/Hal.h"

#include <cstdint>
#include <memory>
#include <string>

namespace sim {
class CSimMachine;
}

namespace hal {

class IDeviceChannel {
public:
    virtual ~IDeviceChannel() = default;
    virtual bool Control(uint32_t code, void* buffer, uint32_t inSize, uint32_t outSize) = 0;
};

class CSimDeviceChannel : public IDeviceChannel {
public:
    explicit CSimDeviceChannel(sim::CSimMachine& machine) : machine_(machine) {}
    bool Control(uint32_t code, void* buffer, uint32_t inSize, uint32_t outSize) override;
    sim::CSimMachine& Machine() { return machine_; }

private:
    sim::CSimMachine& machine_;
};

// Platform device: whether a real driver can exist here, opening it, and a
// channel over an open handle.
bool PlatformHasDriverDevice();
QHANDLE OpenDriverDevice();
std::unique_ptr<IDeviceChannel> MakeDriverChannel(QHANDLE handle);
// A fresh handle that stands for the simulated device; the caller owns it.
QHANDLE NewSimulatedHandle();

// Windows 9x ring-0 access; only ever reached on that platform with no
// simulated board selected.
int Ring0PortRead(uint16_t port, unsigned width, uint32_t* value);
int Ring0PortWrite(uint16_t port, unsigned width, uint32_t value);
int Ring0ReadMsr(uint32_t index, uint32_t* low, uint32_t* high);
// On 9x physical memory is addressed directly.
int DirectMemoryRead(uint32_t address, unsigned width, uint32_t* value);
int DirectMemoryWrite(uint32_t address, unsigned width, uint32_t value);

} // namespace hal
