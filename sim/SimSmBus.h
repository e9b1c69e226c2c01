// Simulated SMBus: the devices on the bus (a serial-presence-detect EEPROM,
// a device that never acknowledges) and the host controllers of the south
// bridges in each vendor's register protocol: the Intel ICH and VIA hosts
// (one register layout; ICH block transfers byte by byte with a byte-done
// handshake, VIA ones through a 32-byte block buffer), the SiS 96x host and
// the nVidia host (the ACPI SMBus host interface). Each host is a register
// file at its base address; the south bridge moves it when its base
// register is rewritten.
#pragma once

#include "sim/PortSpace.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace sim {

// A bus device. Block transfers reach it as byte accesses at successive
// offsets from the command byte (wrapping at 256).
class ISimSmBusDevice {
public:
    virtual ~ISimSmBusDevice() = default;
    // False: the device does not acknowledge its address.
    virtual bool Acknowledges() const = 0;
    virtual uint8_t Read(uint8_t offset) = 0;
    virtual void Write(uint8_t offset, uint8_t value) = 0;
};

// A 256-byte EEPROM (a memory module's SPD).
class CSimEeprom : public ISimSmBusDevice {
public:
    CSimEeprom();
    explicit CSimEeprom(const std::array<uint8_t, 256>& contents);
    bool Acknowledges() const override { return true; }
    uint8_t Read(uint8_t offset) override { return bytes_[offset]; }
    void Write(uint8_t offset, uint8_t value) override { bytes_[offset] = value; }
    const std::array<uint8_t, 256>& Bytes() const { return bytes_; }

    // The serial-presence data of a 256 MB DDR400 module, checksum at 63.
    static std::array<uint8_t, 256> DdrModuleSpd();

private:
    std::array<uint8_t, 256> bytes_;
};

// Sits on the bus and never acknowledges.
class CSimSilentDevice : public ISimSmBusDevice {
public:
    bool Acknowledges() const override { return false; }
    uint8_t Read(uint8_t) override { return 0xFF; }
    void Write(uint8_t, uint8_t) override {}
};

// One transaction as the host put it on the bus.
struct SmBusTransaction {
    uint8_t addressByte; // as loaded into the host's address register
    uint8_t command;
    bool read;
    bool block;
    bool acknowledged;
};

// The wires: devices by 7-bit address.
class CSimSmBusSegment {
public:
    // addressByte is the 8-bit form (0xA0); bit 0 is ignored. Not owned.
    void Attach(uint8_t addressByte, ISimSmBusDevice* device);
    ISimSmBusDevice* Find(uint8_t addressByte) const;

private:
    std::map<uint8_t, ISimSmBusDevice*> devices_;
};

enum class SmBusFault {
    None,
    StuckBusy,    // the host reports busy for ever and starts nothing
    NeverComplete // a started transaction never ends
};

// What the hosts share: a byte register file at a movable base, the bus,
// the fault, and the log of transactions.
class CSimSmBusHost : public IPortDevice {
public:
    CSimSmBusHost(CSimSmBusSegment& bus, uint16_t size);

    uint32_t In(uint16_t port, unsigned width) override;
    void Out(uint16_t port, uint32_t value, unsigned width) override;

    uint16_t Size() const { return size_; }
    uint16_t BaseAddress() const { return base_; }
    void SetBaseAddress(uint16_t base) { base_ = base; }
    // Whether the bridge decodes the host's ports (enable bits); a host
    // that is off reads all ones and ignores writes.
    void SetDecodeTest(std::function<bool()> test) { decodes_ = std::move(test); }

    void SetFault(SmBusFault fault) { fault_ = fault; }
    SmBusFault Fault() const { return fault_; }
    std::vector<SmBusTransaction> Transactions() const { return log_; }
    void ClearTransactions() { log_.clear(); }

protected:
    virtual uint8_t ReadRegister(uint8_t offset) = 0;
    virtual void WriteRegister(uint8_t offset, uint8_t value) = 0;

    // Moves bytes between the bus and a buffer; false when nobody answered.
    bool Transfer(uint8_t addressByte, uint8_t command, bool read, bool block, uint8_t* data,
                  int count);
    // Logs the address phase; the device when it acknowledged, else null.
    ISimSmBusDevice* Address(uint8_t addressByte, uint8_t command, bool read, bool block);
    void LogHung(uint8_t addressByte, uint8_t command, bool read, bool block);

    CSimSmBusSegment& bus_;

private:
    uint16_t size_;
    uint16_t base_ = 0;
    std::function<bool()> decodes_;
    SmBusFault fault_ = SmBusFault::None;
    std::vector<SmBusTransaction> log_;
};

// Intel ICH and VIA hosts: 0 status, 2 control, 3 command, 4 address,
// 5 data 0, 6 data 1, 7 block data. Status bits: 0 busy, 1 interrupt
// (done), 2 device error, 3 collision, 4 failed, 7 byte done; bits 1-7
// clear when written with 1.
class CSimPiixSmBus : public CSimSmBusHost {
public:
    enum class Style { Ich, Via };
    CSimPiixSmBus(CSimSmBusSegment& bus, Style style);

    uint8_t Status() const;
    uint8_t Peek(uint8_t offset) const { return regs_[offset & 7]; }

protected:
    uint8_t ReadRegister(uint8_t offset) override;
    void WriteRegister(uint8_t offset, uint8_t value) override;

private:
    enum class Block { None, Read, Write };
    void Start(uint8_t control);
    void Progress();
    void Finish(uint8_t statusBits);

    Style style_;
    std::array<uint8_t, 8> regs_{};
    uint8_t status_ = 0;
    bool busy_ = false;
    // ICH byte-by-byte block transfer in progress.
    Block block_ = Block::None;
    int count_ = 0;
    int moved_ = 0;
    bool taken_ = false;  // the last byte delivered was read out
    bool loaded_ = false; // a byte waits in the block data register
    ISimSmBusDevice* device_ = nullptr;
    // VIA block buffer.
    std::array<uint8_t, 32> buffer_{};
    unsigned index_ = 0;
};

// SiS 96x host: 0 status, 3 control, 4 address, 5 command, 7 count, 8-0x27
// data. Control: bit 5 resets the host, bit 4 starts protocol bits 0-2
// (2 byte data, 5 block). Status: bit 3 done, bit 1 device error; written
// bits clear.
class CSimSisSmBus : public CSimSmBusHost {
public:
    explicit CSimSisSmBus(CSimSmBusSegment& bus);
    uint8_t Peek(uint8_t offset) const { return regs_[offset]; }

protected:
    uint8_t ReadRegister(uint8_t offset) override;
    void WriteRegister(uint8_t offset, uint8_t value) override;

private:
    std::array<uint8_t, 0x28> regs_{};
};

// nVidia host: 0 protocol, 1 status, 2 address, 3 command, 4-0x23 data,
// 0x24 block count. Writing the protocol starts it (bit 0 read; 0x06 byte
// data, 0x0A block). Status: bit 7 done, bits 0-4 the status code (0 ok,
// 0x10 address not acknowledged, 0x1A host busy).
class CSimNvidiaSmBus : public CSimSmBusHost {
public:
    static constexpr uint8_t kDone = 0x80, kNoAck = 0x10, kHostBusy = 0x1A;
    explicit CSimNvidiaSmBus(CSimSmBusSegment& bus);
    uint8_t Peek(uint8_t offset) const { return regs_[offset]; }

protected:
    uint8_t ReadRegister(uint8_t offset) override;
    void WriteRegister(uint8_t offset, uint8_t value) override;

private:
    std::array<uint8_t, 0x40> regs_{};
};

} // namespace sim
