// A simulated board's state file with any contents, as a program finds it
// when it maps the file: the state is either taken over as it is (whole and
// of this board), refused (another board's), or rebuilt from the profile;
// whatever it held, the board then runs a while, its readings stay numbers
// and the state stays whole. Nothing may loop on what the file held.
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

} // namespace

int FuzzHwState(const uint8_t* data, size_t size) {
    static Board board;
    std::unique_ptr<sim::HwLiveState> state(new sim::HwLiveState());
    std::memset(state.get(), 0, sizeof(sim::HwLiveState));
    // The first byte says whether the state is of this board (so that whole
    // states of it are taken over and run as they are); the rest is the file.
    if (size == 0) return 0;
    const bool ours = data[0] & 1;
    std::memcpy(state.get(), data + 1, std::min(size - 1, sizeof(sim::HwLiveState)));
    if (ours) state->boardHash = board.hash;
    std::unique_ptr<sim::CSimHwMonitor> hm;
    static const bool quiet = (sim::SetStateFileReport([](const char*) {}), true);
    (void)quiet;
    try {
        hm = std::make_unique<sim::CSimHwMonitor>(sim::ChipModel::W83627THF, board.params, 0x295,
                                                  std::make_unique<CFuzzStore>(state.get()),
                                                  board.clock, "fuzz.board");
    } catch (const sim::ProfileError&) {
        FuzzCheck(!ours, "a state of this board is never refused");
        return 0; // another board's: refused, left as it was
    }
    FuzzCheck(sim::CheckState(*state) == sim::StateCheck::Valid, "a state in use is whole");
    for (int round = 0; round < 3; ++round) {
        board.clock.Advance(30000);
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
