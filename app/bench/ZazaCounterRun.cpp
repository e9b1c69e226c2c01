// The counter run: headless Zaza left alone on the default board, shared
// through a state file (QUARN_SIM_STATE), on a manual clock. Prints the
// port operations and the system-wide bus lock acquisitions per simulated
// second, and the port operations of one fan reading of the board object.
// Not a test: figures for the README (build/native/bin/zaza_counter_run).
#include "app/startup/tests/StartupFixture.h"

#include "environment/CVeltoMotherboard.h"
#include "flat/FlatObjects.h"
#include "hwaccess/BusLock.h"
#include "sim/SimHwState.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using zaza::testing_support::ZazaTest;

class CounterRun : public ZazaTest {
protected:
    void Run(uint64_t ms) {
        machine_->Clock().Advance(ms);
        loop_->RunFor(ms);
    }
};

TEST_F(CounterRun, IdleZazaOnTheDefaultBoard) {
    const std::string state = Dir() + "/board.state";
    sim::OverrideStateFile(state.c_str());
    AttachBoard("default");
    ASSERT_TRUE(machine_->HwMonitor()->SharedState());
    Loaded();
    Run(10000); // the first readings and the graphs settle

    const uint64_t seconds = 60;
    const uint64_t ports = machine_->Ports().AccessCount();
    const uint64_t locks = CBusGuard::SystemAcquisitions();
    for (uint64_t s = 0; s < seconds; ++s)
        Run(1000);
    const double portRate = double(machine_->Ports().AccessCount() - ports) / seconds;
    const double lockRate = double(CBusGuard::SystemAcquisitions() - locks) / seconds;

    // One fan reading of the board object, as the fan tick asks it.
    CVeltoMotherboard* mb = flat::Get().motherboard;
    ASSERT_NE(mb, nullptr);
    uint64_t worst = 0;
    for (int fan = 1; fan <= 3; ++fan) {
        const uint64_t at = machine_->Ports().AccessCount();
        EXPECT_GT(mb->GetFanSpeed(fan, nullptr), 0);
        worst = std::max<uint64_t>(worst, machine_->Ports().AccessCount() - at);
    }
    std::printf("idle Zaza, default board, state file: %.0f port operations a second, "
                "%.0f system-wide lock acquisitions a second\n",
                portRate, lockRate);
    std::printf("one fan reading: at most %llu port operations\n",
                static_cast<unsigned long long>(worst));
    RecordProperty("port_operations_per_second", static_cast<int>(portRate));
    RecordProperty("system_locks_per_second", static_cast<int>(lockRate));
    sim::OverrideStateFile(nullptr);
}

} // namespace
