// The simulated I/O port space: devices claim port ranges; every access can
// be traced (port, value, direction, thread) and made to fail on purpose.
#pragma once

#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace sim {

// A device behind one or more ports. Accesses arrive one at a time (the port
// space serialises single accesses, as a bus does, but never sequences).
class IPortDevice {
public:
    virtual ~IPortDevice() = default;
    virtual uint32_t In(uint16_t port, unsigned width) = 0;
    virtual void Out(uint16_t port, uint32_t value, unsigned width) = 0;
};

struct PortAccess {
    uint16_t port;
    uint32_t value;
    uint8_t width;
    bool write;
    std::thread::id thread;
};

class CPortSpace {
public:
    // Claims ports first .. first + count - 1 for the device (not owned).
    void Map(uint16_t first, uint16_t count, IPortDevice* device);
    void Unmap(IPortDevice* device);

    // One access. False when a fault was injected; the device then never
    // sees the access and a read gives 0. Unclaimed ports read all ones and
    // swallow writes.
    bool Read(uint16_t port, unsigned width, uint32_t& value);
    bool Write(uint16_t port, uint32_t value, unsigned width);

    // Trace of accesses made while tracing is on.
    void StartTrace();
    void StopTrace();
    std::vector<PortAccess> Trace() const;
    void ClearTrace();

    // Fault injection. FailNth(n): the n-th access from now (1-based) fails.
    // FailPort(p): every access to p fails until cleared.
    void FailNth(uint64_t n);
    void FailPort(uint16_t port);
    void ClearFaults();
    uint64_t AccessCount() const;
    uint64_t FaultsInjected() const;

private:
    struct Range {
        uint16_t first;
        uint32_t end;
        IPortDevice* device;
    };
    IPortDevice* Find(uint16_t port) const;
    bool Faulted(uint16_t port);
    void Record(uint16_t port, uint32_t value, unsigned width, bool write);

    // Recursive: a device may move itself from inside an access (a base
    // register rewritten through 0xCFC maps the block at its new base).
    mutable std::recursive_mutex mutex_;
    std::vector<Range> ranges_;
    bool tracing_ = false;
    std::vector<PortAccess> trace_;
    uint64_t accesses_ = 0;
    uint64_t failAt_ = 0;
    uint64_t faults_ = 0;
    std::vector<uint16_t> failPorts_;
};

inline uint32_t WidthMask(unsigned width) {
    return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1u;
}

} // namespace sim
