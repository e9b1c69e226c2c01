// Simulated south bridges: the LPC bridge's PCI functions with the base
// registers where each part keeps them, the power-management (ACPI) and
// GPIO register blocks behind those bases, and the SMBus host with its bus.
// Rewriting a base register moves the block behind it, as on the part.
#pragma once

#include "sim/PciBus.h"
#include "sim/PortSpace.h"
#include "sim/SimSmBus.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class CSimMachine;

// A byte register file at a movable I/O base; wider accesses are
// successive bytes. Bits in the write-one-to-clear mask clear when written
// with 1 and ignore 0.
class CSimRegisterBlock : public IPortDevice {
public:
    explicit CSimRegisterBlock(uint16_t size);

    uint32_t In(uint16_t port, unsigned width) override;
    void Out(uint16_t port, uint32_t value, unsigned width) override;

    uint16_t Size() const { return static_cast<uint16_t>(bytes_.size()); }
    uint16_t BaseAddress() const { return base_; }
    void SetBaseAddress(uint16_t base) { base_ = base; }
    void SetClearOnWrite(uint16_t offset, uint8_t mask) { clearMask_[offset] = mask; }

    // Raw contents for tests and builders (no side effects).
    uint8_t Peek(uint16_t offset) const { return bytes_[offset]; }
    uint16_t Peek16(uint16_t offset) const;
    uint32_t Peek32(uint16_t offset) const;
    void Poke(uint16_t offset, uint8_t value) { bytes_[offset] = value; }
    void Poke16(uint16_t offset, uint16_t value);

protected:
    virtual uint8_t ReadByte(uint16_t offset);
    virtual void WriteByte(uint16_t offset, uint8_t value);

    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> clearMask_;

private:
    uint16_t base_ = 0;
};

// ICH power-management block: GPE0 status at 0x28-0x2B latches the general
// purpose inputs 0-15 in bits 16-31; a latched bit clears when written with
// 1 but comes straight back while its input is still asserted.
class CSimIchPm : public CSimRegisterBlock {
public:
    CSimIchPm();
    void SetInput(int line, bool asserted);

protected:
    uint8_t ReadByte(uint16_t offset) override;

private:
    uint16_t inputs_ = 0;
};

// nVidia GPIO: one byte per line, lines 0-127, line 64 at the GPIO base.
// Bit 2 enables the output driver, bit 0 is the driven level, bit 5 reads
// the pin: the driven level, or the board's level when not driven.
class CSimNvidiaGpio : public CSimRegisterBlock {
public:
    static constexpr int kLines = 128;
    static constexpr int kFirstLineBelowBase = 64;
    CSimNvidiaGpio();
    void SetPinLevel(int line, bool high);

protected:
    uint8_t ReadByte(uint16_t offset) override;
    void WriteByte(uint16_t offset, uint8_t value) override;

private:
    std::array<bool, kLines> pins_{};
};

enum class BridgeFamily { Ich, Via, Vt686b, Sis962, Sis964, NvidiaMcp2, NvidiaCk8 };

struct SouthBridgeModel {
    const char* key; // profile name
    BridgeFamily family;
    uint16_t vendor;
    uint16_t device;      // the LPC bridge
    uint16_t smbusDevice; // the SMBus function where it is one of its own
    uint8_t pciDevice;    // bus 0 device of the LPC bridge
};

// Every bridge a board can carry, one per known part.
const std::vector<SouthBridgeModel>& SouthBridgeModels();
const SouthBridgeModel* FindSouthBridgeModel(const std::string& key);

struct SouthBridgeLayout {
    uint16_t acpiBase;
    uint16_t gpioBase;   // ignored where the part has no separate GPIO base
    uint16_t smbusBase;  // ignored where the part derives it
    uint16_t smbusBase2; // nVidia only
};
// The bases a BIOS of the family would set.
SouthBridgeLayout DefaultLayout(BridgeFamily family);
// Whether the bridge of a family carries a simulated SMBus host (SmBus()).
bool HasSmBusHost(BridgeFamily family);

class CSimSouthBridge {
public:
    // Adds the bridge's functions to the machine's PCI bus and maps its
    // blocks; the machine must outlive the bridge.
    CSimSouthBridge(CSimMachine& machine, const SouthBridgeModel& model,
                    const SouthBridgeLayout& layout);
    ~CSimSouthBridge();
    CSimSouthBridge(const CSimSouthBridge&) = delete;
    CSimSouthBridge& operator=(const CSimSouthBridge&) = delete;

    const SouthBridgeModel& Model() const { return model_; }
    CPciFunction& Lpc() { return *lpc_; }
    CPciFunction* SmBusFunction() { return smbusFn_; }
    CSimRegisterBlock* Pm() { return pm_.get(); }
    // The GPIO block: its own on Intel and nVidia parts, the PM block on
    // VIA and SiS parts.
    CSimRegisterBlock* Gpio() { return gpio_ ? gpio_.get() : pm_.get(); }
    CSimIchPm* IchPm();
    CSimNvidiaGpio* NvidiaGpio();
    // Host 1, and the nVidia part's second host (null elsewhere).
    CSimSmBusHost* SmBus() { return smbus_.get(); }
    CSimSmBusHost* SmBus2() { return smbus2_.get(); }
    CSimSmBusSegment& Bus() { return bus_; }
    CSimSmBusSegment& Bus2() { return bus2_; }

private:
    struct Bar {
        uint8_t pciDevice, pciFunction; // where fn sits; a test may replace it there
        CPciFunction* fn;
        uint8_t reg;
        int add;
        IPortDevice* device;
        uint16_t size;
        std::function<void(uint16_t)> setBase;
        uint32_t mapped; // base in use, or kUnmapped
    };
    static constexpr uint32_t kUnmapped = 0x10000;
    void AddBar(CPciFunction* fn, uint8_t reg, int add, IPortDevice* device, uint16_t size,
                std::function<void(uint16_t)> setBase, uint16_t initial);
    void Remap(Bar& bar);
    void Hook(CPciFunction* fn);
    // The function at (device, function) when it is still fn, else null.
    CPciFunction* Live(uint8_t device, uint8_t function, CPciFunction* fn) const;

    CSimMachine& machine_;
    SouthBridgeModel model_;
    CPciFunction* lpc_ = nullptr;
    CPciFunction* smbusFn_ = nullptr;
    std::unique_ptr<CSimRegisterBlock> pm_;
    std::unique_ptr<CSimRegisterBlock> gpio_;
    CSimSmBusSegment bus_;
    CSimSmBusSegment bus2_;
    std::unique_ptr<CSimSmBusHost> smbus_;
    std::unique_ptr<CSimSmBusHost> smbus2_;
    std::vector<Bar> bars_;
};

// The bridge built on a machine (by its profile or a test), or null.
CSimSouthBridge* FindSouthBridge(const CSimMachine& machine);

} // namespace sim
