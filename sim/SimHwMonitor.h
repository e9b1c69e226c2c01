// The hardware monitor block behind a Super I/O chip: an address register at
// base + 5 and a data register at base + 6. Winbond parts select a bank
// through register 0x4E (reachable in every bank; the banks hold registers
// 0x50-0x5F, the other registers are the same in every bank); ITE parts have
// no banks. The chip models are live: fan outputs drive fan models whose
// speeds appear in the count registers, temperatures follow the fans that
// cool them and scripted events, voltages come from the nominal supplies
// through the chip's scaling, with noise. Physics advances from the machine
// clock on every register access (or an explicit Step); nothing runs in a
// background thread.
//
// The live state sits in one HwLiveState: in process memory, or in a state
// file shared by every program that maps it (see SimHwState.h).
#pragma once

#include "sim/PortSpace.h"
#include "sim/SimClock.h"
#include "sim/SimHwState.h"
#include "sim/SimSuperIo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sim {

// --- What a board puts behind the chip's inputs ------------------------------

struct FanParams {
    bool present = true;
    double maxRpm = 3000;    // at full drive
    double stallDuty = 0.20; // a turning fan stops below this drive
    double startDuty = 0.35; // a standing fan needs this drive to start
    double lagMs = 400;      // first-order time constant
};

// From startS on, the temperature climbs (or falls) to levelC over overS
// seconds and stays that much warmer than its physics afterwards; levelC is
// reached with the cooling fan at full speed, a slower fan makes it hotter.
struct TempEvent {
    double startS = 0;
    double levelC = 0;
    double overS = 0;
};

struct TempParams {
    double fullC = 40; // with its cooling fan at full speed
    double riseC = 15; // warmer than fullC with the cooling fan standing
    int fan = 0;       // 1-3: the fan that cools it; 0 none
    double lagS = 15;  // first-order time constant
    std::vector<TempEvent> events;
};

struct VoltParams {
    bool present = false;
    double volts = 0;   // nominal supply
    double lsb = 0.016; // volts per count on the input
    double offset = 0;  // volts at count 0 (negative rails)
};

struct HwBoardParams {
    FanParams fans[3];
    TempParams temps[3];
    VoltParams volts[9]; // in0-in8
    uint64_t seed = 1;
    double rpmNoise = 0.004;     // relative standard deviation
    double tempNoise = 0.1;      // degrees
    double voltNoise = 0.3;      // counts
    bool itePolarityHigh = true; // the board's fan drivers switch on a high output
};

// --- The chip's register layout ----------------------------------------------

enum class FanOutput : uint8_t {
    None,          // fan on a fixed supply: always full speed
    Pwm8,          // an 8-bit duty register
    WinbondCruise, // output, mode field, output type, target and tolerance
    Ite,           // on/off or automatic, polarity, 7-bit duty
};

struct ChipFanLayout {
    uint8_t countReg;
    FanOutput output;
    uint8_t outReg;
    uint8_t modeReg, modeShift; // two-bit mode field
    uint8_t typeReg, typeBit;   // output type: set = DC, clear = PWM
    uint8_t targetReg;
    uint8_t tolReg, tolShift; // four-bit tolerance
};

struct ChipTempLayout {
    uint16_t reg; // bank << 8 | register; 0 when the chip has no such input
    bool half;    // bit 7 of reg + 1 carries half a degree
};

struct ChipVoltLayout {
    uint16_t reg; // bank << 8 | register; 0 when absent
    double lsb;
    double offset;
    double volts; // what a typical board feeds in
};

struct HwChipLayout {
    ChipModel model;
    bool banked;
    bool fourBitDuty; // duty in bits 7-4 of the output register
    bool vrmCore;     // in0 at 4.88 mV + offset while bit 0 of 0x18 is set
    double vrmOffset;
    ChipFanLayout fans[3];
    ChipTempLayout temps[3];
    ChipVoltLayout volts[9];
};

const HwChipLayout& LayoutOf(ChipModel model);
// Power-on (BIOS-left) register values of the chip.
void PowerOnRegisters(const HwChipLayout& layout, const HwBoardParams& board, HwLiveState& state);

// The board behind the chip from the profile; throws ProfileError.
class CProfile;
HwBoardParams ReadBoardParams(const CProfile& profile, ChipModel model);

// Fan count of the chip's formula, 1 350 000 / (rpm x divisor), saturated
// at 255 for a slow or standing fan.
uint8_t FanCount(double rpm, unsigned divisor);

class CSimHwMonitor : public IPortDevice {
public:
    static constexpr uint8_t kBankSelect = 0x4E;

    // A plain register file without a chip model (addressPort is base + 5).
    CSimHwMonitor(bool banked, uint16_t addressPort);
    // A live chip. The clock must outlive the block. When the store is
    // shared and already holds this board, its state is taken over as it
    // is; a store that holds another board is refused (ProfileError naming
    // both boards), one that is empty or damaged is built afresh from the
    // profile (a damaged one with a line on standard error naming the file).
    // boardName (the profile's name or path) is kept in the state.
    CSimHwMonitor(ChipModel model, const HwBoardParams& board, uint16_t addressPort,
                  std::unique_ptr<IHwStateStore> store, const CSimClock& clock,
                  const std::string& boardName = std::string());
    ~CSimHwMonitor() override;

    uint16_t AddressPort() const { return addressPort_; }
    bool Live() const { return layout_ != nullptr; }
    bool SharedState() const { return store_->Shared(); }
    // Where the live state is kept (the bus locks of a shared board live in
    // it too).
    IHwStateStore& Store() const { return *store_; }

    uint32_t In(uint16_t port, unsigned width) override;
    void Out(uint16_t port, uint32_t value, unsigned width) override;

    // A state file this program found empty and built its board in, and
    // that no other program has mapped since, is given back empty, so that
    // the program may build another board in it (a tool whose option names
    // the board after the library had loaded the default one). False, with
    // the state left as it is, otherwise.
    bool ReturnUnusedState();

    uint8_t Bank() const;
    uint8_t Address() const;
    // Raw register access for tests and builders. Poke on a live register
    // (a count, temperature or voltage) holds it at that value, as a stuck
    // sensor, until Release.
    uint8_t Peek(uint8_t bank, uint8_t reg) const;
    void Poke(uint8_t bank, uint8_t reg, uint8_t value);
    void Release(uint8_t bank, uint8_t reg);
    void ReleaseAll();

    // Advances the physics to the clock's present reading.
    void Step();
    // Physics readings (fan: 0-2, temperature: 0-2), after the last step.
    double FanRpm(int fan) const;
    double FanDrive(int fan) const;
    double Temperature(int channel) const; // with scripted offsets, no noise
    // The clock's reading when the board started: its scripted temperature
    // events count from it.
    uint64_t StartMs() const;
    // Register sequences that another thread (or program) entered before
    // they completed.
    uint64_t InterleaveCount() const;
    void ResetInterleaveCount();

protected:
    virtual uint8_t ReadRegister(uint8_t bank, uint8_t reg);
    virtual void WriteRegister(uint8_t bank, uint8_t reg, uint8_t value);

private:
    uint64_t NowMs() const;
    void Advance();                    // caller holds the state lock
    void Simulate(uint64_t ms);        // caller holds the state lock
    void RefreshLive();                // caller holds the state lock
    double Drive(int fan);             // caller holds the state lock
    void ChipStep(int fan);            // one automatic-mode step
    double TempNow(int channel) const; // caller holds the state lock
    unsigned Divisor(int fan) const;
    bool LiveRegister(uint8_t bank, uint8_t reg) const;
    bool Pinned(uint8_t bank, uint8_t reg) const;
    uint8_t& Reg(uint8_t bank, uint8_t reg) const;
    double Noise(); // standard normal
    int ModeOf(int fan) const;

    const HwChipLayout* layout_ = nullptr;
    HwBoardParams board_;
    bool banked_;
    uint16_t addressPort_;
    std::unique_ptr<IHwStateStore> store_;
    HwLiveState* s_;
    const CSimClock* clock_ = nullptr;
    uint64_t anchorWallMs_ = 0;
    uint64_t anchorClockMs_ = 0;
};

} // namespace sim
