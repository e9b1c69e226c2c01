// A simulated board's state file with any contents, as a program finds it
// when it maps the file: the state is either taken over as it is (whole and
// of this board), refused (another board's), or rebuilt from the profile;
// whatever it held, the board then runs a while, its readings stay numbers
// and the state stays whole. Nothing may loop on what the file held.
//
// The board's time is where the cost of an input lies: the physics steps in
// 50 ms substeps, and a state last stepped long ago catches up ten minutes
// of them (12,000) when it is taken over. The state's times are therefore
// read relative to the moment it is mapped: its last step lies between a
// quarter of a second behind that moment and a tenth of a second ahead (a
// program with a clock ahead of this one's), its start as far before its
// last step as the file says; and the board then runs two short rounds
// (the wall clock sets the moment, so an input may step a substep more or
// less from one run to the next). The long
// catch-up, the same work for every state older than ten minutes, is a unit
// case of the state file (SimHwState tests), not a cost of every input.
#include "fuzz/FuzzTargets.h"
#include "sim/BoardProfile.h"
#include "sim/SimHwMonitor.h"
#include "sim/SimHwState.h"
#include "sim/SimMachine.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// A state in process memory that says it is shared, so that it goes the
// way of a mapped state file.
class CFuzzStore : public sim::IHwStateStore {
public:
    explicit CFuzzStore(sim::HwLiveState* s) : s_(s) {}
    sim::HwLiveState* State() override { return s_; }
    bool Shared() const override { return true; }
    std::string Path() const override { return "fuzz.state"; }
    bool HolderAlive(uint32_t) override { return false; } // no other program runs

private:
    sim::HwLiveState* s_;
};

constexpr uint8_t kRegisters[] = {0x20, 0x27, 0x28, 0x29, 0x2A, 0x47, 0x4B, 0x4E, 0x50, 0x5D};

struct Board {
    sim::CSimClock clock;
    sim::HwBoardParams params;
    uint32_t hash = 0;
    Board() {
        clock.SetManual();
        params.seed = 7;
        // The identity of this board as a state records it.
        std::unique_ptr<sim::HwLiveState> fresh(new sim::HwLiveState());
        sim::CSimHwMonitor hm(sim::ChipModel::W83627THF, params, 0x295,
                              std::make_unique<CFuzzStore>(fresh.get()), clock, "fuzz.board");
        hash = fresh->boardHash;
    }
};

// Moves the state's times next to the moment it is mapped (see above); a
// state whose last step lies before its start keeps that fault.
void PlaceInTime(sim::HwLiveState& s) {
    if (s.lastMs < s.originMs) return;
    const uint64_t age = s.lastMs - s.originMs;
    const uint64_t now = sim::WallClockMs();
    const uint64_t last = now - 250 + s.lastMs % 350;
    s.lastMs = last;
    s.originMs = age <= last ? last - age : 0;
}

} // namespace

int FuzzHwState(const uint8_t* data, size_t size) {
    static Board board;
    // One state for every input, cleared each time (a global of its own, so
    // that a read or write past its end is still found).
    static sim::HwLiveState stateFile;
    sim::HwLiveState* const state = &stateFile;
    std::memset(state, 0, sizeof(sim::HwLiveState));
    // The first byte says whether the state is of this board (so that whole
    // states of it are taken over and run as they are); the rest is the file.
    if (size == 0) return 0;
    const bool ours = data[0] & 1;
    std::memcpy(state, data + 1, std::min(size - 1, sizeof(sim::HwLiveState)));
    if (ours) state->boardHash = board.hash;
    PlaceInTime(*state);
    // An access lock the file says another program holds is waited for 5 ms
    // before that program is asked whether it still runs (and, being gone,
    // loses it): the same wait for every such input, and the takeover is a
    // unit case of the lock. The state comes with the lock free.
    state->lockOwner = 0;
    std::unique_ptr<sim::CSimHwMonitor> hm;
    static const bool quiet = (sim::SetStateFileReport([](const char*) {}), true);
    (void)quiet;
    try {
        hm = std::make_unique<sim::CSimHwMonitor>(sim::ChipModel::W83627THF, board.params, 0x295,
                                                  std::make_unique<CFuzzStore>(state),
                                                  board.clock, "fuzz.board");
    } catch (const sim::ProfileError&) {
        FuzzCheck(!ours, "a state of this board is never refused");
        return 0; // another board's: refused, left as it was
    }
    FuzzCheck(sim::CheckState(*state) == sim::StateCheck::Valid, "a state in use is whole");
    // Rounds of 50 ms and 200 ms: a single substep, then a chip step of the
    // automatic modes over a few substeps.
    constexpr uint64_t kRoundMs[] = {50, 200};
    for (uint64_t ms : kRoundMs) {
        board.clock.Advance(ms);
        for (uint8_t reg : kRegisters) {
            hm->Out(0x295, reg, 1);
            hm->In(0x296, 1);
        }
        hm->Step();
        for (int n = 0; n < 3; ++n) {
            FuzzCheck(std::isfinite(hm->FanRpm(n)) && hm->FanRpm(n) >= 0, "fan speed");
            FuzzCheck(std::isfinite(hm->Temperature(n)), "temperature");
        }
    }
    FuzzCheck(sim::CheckState(*state) == sim::StateCheck::Valid, "the state stays whole");
    return 0;
}
