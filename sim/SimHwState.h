// The live state of a simulated hardware monitor: its register file and the
// physics behind it (fan speeds, temperatures, the chip's own fan duties).
// Everything lives in one plain struct of fixed-width fields with the same
// layout in the 32-bit Windows build and the 64-bit native build, so that
// several processes, native and under Wine, can map one state file and see
// one board. Locks inside the struct guard it across processes: an access
// lock for single accesses and the bus locks for whole chip operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace sim {

// The chip's automatic modes step once per this many milliseconds; a
// state's remainder towards the next step is always below it.
constexpr uint64_t kChipStepMs = 100;

// A bus lock kept in a shared state: the holder's program tag (0 free),
// taken by compare-and-swap; the process ids are for people reading a
// state file, liveness is checked through the tag (see CHwStateLock).
struct HwStateBusLock {
    uint32_t owner;
    uint32_t windowsPid; // 0 for a native program
    uint32_t unixPid;    // 0 for a Windows program
    uint32_t takeovers;  // locks taken over from programs that had died
};

struct HwLiveState {
    static constexpr uint32_t kMagic = 0x4D485351; // "QSHM"
    static constexpr uint32_t kVersion = 2;
    static constexpr unsigned kBusLocks = 3; // Super I/O, SMBus, PCI
    static constexpr unsigned kBoardNameSize = 256;
    static constexpr unsigned kBanks = 8;

    uint32_t magic;
    uint32_t version;
    uint32_t size;          // sizeof(HwLiveState) of the writer
    uint32_t boardHash;     // chip and profile the state belongs to
    uint32_t lockOwner;     // access lock: 0 free, else the holder's program tag
    uint32_t lockTakeovers; // access locks taken over from programs that had died
    uint64_t originMs;      // time base of the board's start
    uint64_t lastMs;        // physics advanced up to here
    uint64_t rng;           // noise generator state
    uint64_t addressWriter; // accessor that last wrote the address register
    uint64_t bankWriter;    // accessor that last wrote the bank register
    uint64_t interleaves;   // sequences another accessor entered
    uint8_t address;
    uint8_t pad0[3];
    uint32_t claimant; // the program that built a fresh state, until another maps it
    uint8_t regs[kBanks][256]; // banks 0-7; unbanked registers live in bank 0
    uint8_t pinned[256];       // one bit per bank * 256 + register: held by a test
    double fanRpm[3];
    double fanDrive[3];          // drive fraction the fan last saw, 0..1
    double tempC[3];             // lagged temperatures before scripted offsets
    double chipDuty[3];          // the chip's own duty in its automatic modes, 0..1
    uint64_t stepRemainderMs[3]; // time towards the next automatic-mode step
    uint8_t fanTurning[3];
    uint8_t pad1[5];
    HwStateBusLock busLocks[kBusLocks]; // held across whole chip operations
    char boardName[kBoardNameSize];     // the profile the board was built from, NUL-ended
};

static_assert(sizeof(double) == 8, "doubles are 64-bit in both flavours");
static_assert(offsetof(HwLiveState, lockOwner) == 16, "lock word position");
static_assert(offsetof(HwLiveState, originMs) == 24, "layout");
static_assert(offsetof(HwLiveState, address) == 72, "layout");
static_assert(offsetof(HwLiveState, claimant) == 76, "layout");
static_assert(offsetof(HwLiveState, regs) == 80, "layout");
static_assert(offsetof(HwLiveState, pinned) == 80 + 2048, "layout");
static_assert(offsetof(HwLiveState, fanRpm) == 80 + 2048 + 256, "layout");
static_assert(offsetof(HwLiveState, stepRemainderMs) == 2384 + 96, "layout");
static_assert(offsetof(HwLiveState, fanTurning) == 2384 + 120, "layout");
static_assert(offsetof(HwLiveState, busLocks) == 2512, "layout");
static_assert(offsetof(HwLiveState, boardName) == 2560, "layout");
static_assert(sizeof(HwLiveState) == 2816, "same size in both flavours");

// Where a live state is kept: process memory or a mapped state file.
class IHwStateStore {
public:
    virtual ~IHwStateStore() = default;
    virtual HwLiveState* State() = 0;
    virtual bool Shared() const = 0;
    // The state file ("" for process memory).
    virtual std::string Path() const { return std::string(); }
    // Makes this program known to the others on the file as running, so
    // that a lock it holds is never taken for a dead program's; called
    // before every lock is taken (cheap once done).
    virtual void Join() {}
    // Whether the program with this tag is still running. True for this
    // program's own tag, and whenever it cannot be told.
    virtual bool HolderAlive(uint32_t tag) { (void)tag; return true; }
};

std::unique_ptr<IHwStateStore> MakeLocalStateStore();
// Maps the state file (created when missing, grown when short); null and a
// reason in error when it cannot.
std::unique_ptr<IHwStateStore> MapStateFile(const std::string& path, std::string& error);

// Wall clock in milliseconds since the epoch (the time base of shared
// boards whose clock is not manual).
uint64_t WallClockMs();

// What a mapped state holds.
enum class StateCheck {
    Empty,      // a new file: nothing in it yet
    Valid,      // a whole state of some board
    Damaged,    // header, sizes, indices or physics values out of range
};
// Checks every header field, size, index and count the state holds and
// that its physics values are finite and in range. On Damaged, why says
// what is wrong. Never loops on the contents.
StateCheck CheckState(const HwLiveState& state, std::string* why = nullptr);
// The board name a state holds ("" when none or not NUL-ended).
std::string StateBoardName(const HwLiveState& state);
// The board a state file holds without changing the file: true with its
// name when the file exists and holds a valid state.
bool ReadStateFileBoard(const std::string& path, std::string& boardName);

// The access lock inside the state: held for one port access (or one look
// at the physics). A holder counts as gone only when its program is gone
// (IHwStateStore::HolderAlive), never because it held the lock for long.
class CHwStateLock {
public:
    explicit CHwStateLock(IHwStateStore& store);
    ~CHwStateLock();
    CHwStateLock(const CHwStateLock&) = delete;
    CHwStateLock& operator=(const CHwStateLock&) = delete;
    // True when the lock was taken over from a program that had died.
    bool Recovered() const { return recovered_; }

private:
    HwLiveState& state_;
    bool recovered_ = false;
};

// The bus locks in a shared state, which native programs and Windows
// programs under Wine on one state file share. Waits are bounded: false
// when the lock could not be taken within timeoutMs. A lock whose program
// has died is taken over (recovered, when given, says so). A program's
// guards exclude its own threads through their in-process lock; with
// ownProgramGone (a program at exit, whose other threads are gone) a lock
// this program's tag holds counts as free.
bool AcquireStateBusLock(IHwStateStore& store, unsigned bus, uint32_t timeoutMs,
                         bool ownProgramGone = false, bool* recovered = nullptr);
void ReleaseStateBusLock(IHwStateStore& store, unsigned bus);

// The operating system's id of this process.
uint32_t CurrentProcessNumber();
// This program's tag on shared boards: random, non-zero, and new in a
// forked child.
uint32_t ProgramTag();

// The calling thread's accessor id: the program's tag in the high half, a
// per-thread number in the low half.
uint64_t AccessorId();

// Where the one-line reports about state files go (a damaged state that
// was rebuilt): standard error unless set; null sets it back.
void SetStateFileReport(void (*report)(const char* line));
void ReportStateFile(const std::string& line);

// The state file the environment names (QUARN_SIM_STATE), unless a test
// overrides it; "" for a board of the process's own.
std::string StateFileSetting();
// Tests: a state file that wins over the environment; nullptr removes the
// override, "" forces a board of the process's own.
void OverrideStateFile(const char* path);

} // namespace sim
