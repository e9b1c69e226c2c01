// The kernel I/O driver's device interface: its name, its six control codes
// and the exact byte layouts of the request buffers. Both sides of the
// device channel use it: the hardware access functions that send requests
// and the simulated machine that answers them in place of the driver.
#pragma once

#include <cstdint>

namespace driver {

constexpr const char* kDeviceName = "\\\\.\\PortexII";

// CTL_CODE(type 0x8080, function, METHOD_BUFFERED, FILE_ANY_ACCESS).
constexpr uint32_t ControlCode(uint32_t function) {
    return 0x8080u << 16 | 0u << 14 | function << 2 | 0u;
}

constexpr uint32_t IOCTL_MAP_PHYSICAL_MEMORY = ControlCode(0x880);
constexpr uint32_t IOCTL_UNMAP_PHYSICAL_MEMORY = ControlCode(0x881);
constexpr uint32_t IOCTL_READ_PORT = ControlCode(0x882);
constexpr uint32_t IOCTL_WRITE_PORT = ControlCode(0x883);
constexpr uint32_t IOCTL_READ_MSR = ControlCode(0x884);
constexpr uint32_t IOCTL_WRITE_MSR = ControlCode(0x885);

static_assert(IOCTL_MAP_PHYSICAL_MEMORY == 0x80802200u, "map code");
static_assert(IOCTL_UNMAP_PHYSICAL_MEMORY == 0x80802204u, "unmap code");
static_assert(IOCTL_READ_PORT == 0x80802208u, "read port code");
static_assert(IOCTL_WRITE_PORT == 0x8080220Cu, "write port code");
static_assert(IOCTL_READ_MSR == 0x80802210u, "read MSR code");
static_assert(IOCTL_WRITE_MSR == 0x80802214u, "write MSR code");

#pragma pack(push, 1)
// Port read or write. A read request carries zero in value; the reply
// carries the value read in its low 1, 2 or 4 bytes.
struct PortRequest {
    uint16_t port;
    uint16_t reserved;
    uint32_t value;
    uint32_t width;
};

struct MsrRequest {
    uint32_t index;
    uint32_t low;
    uint32_t high;
};

// Map request and reply. Request: physical and length set, the rest zero.
// Reply: handle, physical start of the mapping (at or below the one asked
// for), and linear, the caller-space address of that start.
struct MapRequest {
    uint32_t handle;
    uint32_t physical;
    uint32_t length;
    uint32_t linear;
};

// Unmap request: the mapping handle and the access address that was used
// (not the mapping start); physical and length zero.
using UnmapRequest = MapRequest;
#pragma pack(pop)

static_assert(sizeof(PortRequest) == 12, "port request is 12 bytes");
static_assert(sizeof(MsrRequest) == 12, "MSR request is 12 bytes");
static_assert(sizeof(MapRequest) == 16, "map request is 16 bytes");

} // namespace driver
