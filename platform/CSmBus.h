// Drives the SMBus host controller of the south bridge that CChipset found:
// byte and block reads and writes of a bus device's registers in the
// register protocol of the bridge's vendor (Intel, VIA, SiS, nVidia).
// The address argument is the 8-bit address byte, read/write bit in bit 0.
// Every wait is bounded. A transfer is one call of a per-vendor function so
// that a bus guard can be held around it; transfers must not interleave on
// one controller.
#pragma once

#include "platform/CChipset.h"

#include <cstdint>

class QUARN_HWA_API CSmBus : public CChipset {
public:
    // Largest block the controllers move in one transfer.
    static constexpr int kMaxBlock = 32;
    // Polls of a status wait inside a block transfer, and attempts of an
    // nVidia transfer.
    static constexpr int kLongWait = 4096;

    CSmBus();
    ~CSmBus();

    // Always on controller 1; the last argument is not used. 1 / 0; an
    // unknown vendor gives 0 without touching a port.
    int ByteRead(uint8_t address, uint8_t command, uint8_t* value, int controller);
    int ByteWrite(uint8_t address, uint8_t command, uint8_t value, int controller);
    int BlockRead(uint8_t address, uint8_t command, uint8_t* buffer, int length, int controller);
    int BlockWrite(uint8_t address, uint8_t command, const uint8_t* data, int length,
                   int controller);

    int GetDelayCount() const { return m_delayCount; }
    void SetDelayCount(int count) { m_delayCount = count; }
    int GetReadyPolls() const { return m_readyPolls; }
    void SetReadyPolls(int polls) { m_readyPolls = polls; }

    // Per vendor; controller 1 selects base 1, any other value base 2.
    int ByteRead_Intel(uint8_t address, uint8_t command, uint8_t* value, int controller);
    int ByteWrite_Intel(uint8_t address, uint8_t command, uint8_t value, int controller);
    int BlockRead_Intel(uint8_t address, uint8_t command, uint8_t* buffer, int length,
                        int controller);
    int BlockWrite_Intel(uint8_t address, uint8_t command, const uint8_t* data, int length,
                         int controller);
    int ByteRead_VIA(uint8_t address, uint8_t command, uint8_t* value, int controller);
    int ByteWrite_VIA(uint8_t address, uint8_t command, uint8_t value, int controller);
    int BlockRead_VIA(uint8_t address, uint8_t command, uint8_t* buffer, int length,
                      int controller);
    int BlockWrite_VIA(uint8_t address, uint8_t command, const uint8_t* data, int length,
                       int controller);
    int ByteRead_SiS(uint8_t address, uint8_t command, uint8_t* value, int controller);
    int ByteWrite_SiS(uint8_t address, uint8_t command, uint8_t value, int controller);
    int BlockRead_SiS(uint8_t address, uint8_t command, uint8_t* buffer, int length,
                      int controller);
    int BlockWrite_SiS(uint8_t address, uint8_t command, const uint8_t* data, int length,
                       int controller);
    int ByteRead_nVidia(uint8_t address, uint8_t command, uint8_t* value, int controller);
    int ByteWrite_nVidia(uint8_t address, uint8_t command, uint8_t value, int controller);
    int BlockRead_nVidia(uint8_t address, uint8_t command, uint8_t* buffer, int length,
                         int controller);
    int BlockWrite_nVidia(uint8_t address, uint8_t command, const uint8_t* data, int length,
                          int controller);

protected:
    void Initial_Intel();
    void Initial_VIA();
    void Initial_nVidia();
    // One I/O delay: delay-count writes of 0 to port 0xEB.
    void new_io_delay();
    // Polls the host busy bit (status bit 0) up to ready-polls times: 1 when
    // it is clear, 0 when it stays set or a read fails.
    int Check_Smbus_Ready_Intel(int controller);
    int Check_Smbus_Ready_VIA(int controller);
    int Check_Smbus_Ready_SiS(int controller);
    int Check_Smbus_Ready_nVidia(int controller);

private:
    uint16_t Base(int controller) const { return controller == 1 ? m_base1 : m_base2; }
    int CheckReady(uint16_t base);
    int HostFailed(uint16_t base);
    int ByteTransfer_Piix(uint8_t address, uint8_t command, uint8_t* value, bool read,
                          uint16_t base);
    int SisReset(uint16_t base, bool clearStatus);
    int SisWaitDone(uint16_t base, uint8_t& status);
    int NvidiaByteTransfer(uint8_t address, uint8_t command, uint8_t* value, bool read,
                           uint16_t base);

    uint16_t m_base1;
    uint16_t m_base2;
    int m_delayCount;
    int m_readyPolls;
};
