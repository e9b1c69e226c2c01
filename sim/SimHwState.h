// The live state of a simulated hardware monitor: its register file and the
// physics behind it (fan speeds, temperatures, the chip's own fan duties).
// Everything lives in one plain struct of fixed-width fields with the same
// layout in the 32-bit Windows build and the 64-bit native build, so that
// several processes, native and under Wine, can map one state file and see
// one board. A spin lock inside the struct guards it across processes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace sim {

struct HwLiveState {
    static constexpr uint32_t kMagic = 0x4D485351; // "QSHM"
    static constexpr uint32_t kVersion = 1;

    uint32_t magic;
    uint32_t version;
    uint32_t size;          // sizeof(HwLiveState) of the writer
    uint32_t boardHash;     // chip and profile the state belongs to
    uint32_t lockOwner;     // 0 free, else the holder's lock id
    uint32_t lockStamp;     // low 32 bits of the wall clock (ms) when taken
    uint64_t originMs;      // time base of the board's start
    uint64_t lastMs;        // physics advanced up to here
    uint64_t rng;           // noise generator state
    uint64_t addressWriter; // accessor that last wrote the address register
    uint64_t bankWriter;    // accessor that last wrote the bank register
    uint64_t interleaves;   // sequences another accessor entered
    uint8_t address;
    uint8_t pad0[7];
    uint8_t regs[8][256]; // banks 0-7; unbanked registers live in bank 0
    uint8_t pinned[256];  // one bit per bank * 256 + register: held by a test
    double fanRpm[3];
    double fanDrive[3];          // drive fraction the fan last saw, 0..1
    double tempC[3];             // lagged temperatures before scripted offsets
    double chipDuty[3];          // the chip's own duty in its automatic modes, 0..1
    uint64_t stepRemainderMs[3]; // time towards the next automatic-mode step
    uint8_t fanTurning[3];
    uint8_t pad1[5];
};

static_assert(sizeof(double) == 8, "doubles are 64-bit in both flavours");
static_assert(offsetof(HwLiveState, lockOwner) == 16, "lock word position");
static_assert(offsetof(HwLiveState, originMs) == 24, "layout");
static_assert(offsetof(HwLiveState, address) == 72, "layout");
static_assert(offsetof(HwLiveState, regs) == 80, "layout");
static_assert(offsetof(HwLiveState, pinned) == 80 + 2048, "layout");
static_assert(offsetof(HwLiveState, fanRpm) == 80 + 2048 + 256, "layout");
static_assert(offsetof(HwLiveState, stepRemainderMs) == 2384 + 96, "layout");
static_assert(offsetof(HwLiveState, fanTurning) == 2384 + 120, "layout");
static_assert(sizeof(HwLiveState) == 2512, "same size in both flavours");

// Where a live state is kept: process memory or a mapped state file.
class IHwStateStore {
public:
    virtual ~IHwStateStore() = default;
    virtual HwLiveState* State() = 0;
    virtual bool Shared() const = 0;
};

std::unique_ptr<IHwStateStore> MakeLocalStateStore();
// Maps the state file (created when missing, grown when short); null and a
// reason in error when it cannot.
std::unique_ptr<IHwStateStore> MapStateFile(const std::string& path, std::string& error);

// Wall clock in milliseconds since the epoch (the time base of shared
// boards whose clock is not manual).
uint64_t WallClockMs();

// The lock inside the state. Waits are bounded: a holder that has kept the
// lock longer than a whole operation ever takes is taken for dead and the
// lock is taken over, so a program killed inside an access cannot freeze
// the board for the others.
class CHwStateLock {
public:
    explicit CHwStateLock(HwLiveState& state);
    ~CHwStateLock();
    CHwStateLock(const CHwStateLock&) = delete;
    CHwStateLock& operator=(const CHwStateLock&) = delete;
    // True when the lock was taken over from a holder presumed dead.
    bool Recovered() const { return recovered_; }

    static constexpr uint32_t kDeadAfterMs = 500;

private:
    HwLiveState& state_;
    uint32_t id_;
    bool recovered_ = false;
};

// The operating system's id of this process.
uint32_t CurrentProcessNumber();

// The calling thread's accessor id: the process's random tag in the high
// half, a per-thread number in the low half.
uint64_t AccessorId();
// A lock id of the calling thread (non-zero, differs between threads and
// processes).
uint32_t LockId();

// The state file the environment names (QUARN_SIM_STATE), unless a test
// overrides it; "" for a board of the process's own.
std::string StateFileSetting();
// Tests: a state file that wins over the environment; nullptr removes the
// override, "" forces a board of the process's own.
void OverrideStateFile(const char* path);

} // namespace sim
