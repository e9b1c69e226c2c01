// Chip objects built while another holder keeps the Super I/O bus: nothing
// is sent then, nothing is given up for good, and nothing is skipped
// silently. Detection, the base address and the chip's set-up (the Winbond
// divisor register) are done by the first operation that gets the bus.
#include "hwaccess/BusLock.h"
#include "hwaccess/HalState.h"
#include "hwaccess/tests/BusHolder.h"
#include "hwmonitor/tests/ChipTestSupport.h"
#include "sim/SimHwMonitor.h"
#include "sim/SimMachine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct LiveBoard {
    explicit LiveBoard(const std::string& chip) {
        machine = sim::CSimMachine::FromText("chip = " + chip + "\n", "busy.board");
        machine->Clock().SetManual();
        hal::UseMachine(machine.get());
    }
    ~LiveBoard() { hal::UseMachine(nullptr); }
    std::unique_ptr<sim::CSimMachine> machine;
};

TEST(BusyBusConstruction, WinbondSetUpIsDoneByTheFirstOperationThatGetsTheBus) {
    struct Case {
        const char* chip;
        int temperature; // a sensor identifier of the chip
    } const cases[] = {
        {"W83627HF", 0x10101}, {"W83637HF", 0x10201}, {"W83697HF", 0x10301},
        {"W83627THF", 0x10401}, {"W83687THF", 0x10501},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        LiveBoard b(c.chip);
        sim::CSimHwMonitor& hm = *b.machine->HwMonitor();
        hm.Poke(0, 0x5D, 0xFF); // divisor bits the set-up clears
        std::unique_ptr<IHwMonitor> chip;
        {
            CBusHolder holder(Bus::SuperIo);
            ASSERT_TRUE(holder.Taken());
            b.machine->Ports().StartTrace();
            chip = chiptest::MakeChip(c.chip);
            EXPECT_TRUE(b.machine->Ports().Trace().empty()) << "nothing sent on a busy bus";
            EXPECT_TRUE(chip->SuperIo().SetUpPending());
            double t = 0;
            EXPECT_EQ(chip->GetTemperatureC(c.temperature, &t), -1) << "still busy: fails";
            EXPECT_TRUE(b.machine->Ports().Trace().empty());
        }
        EXPECT_EQ(hm.Peek(0, 0x5D), 0xFF);
        double t = -100;
        EXPECT_EQ(chip->GetTemperatureC(c.temperature, &t), 1);
        EXPECT_GT(t, 10);
        EXPECT_FALSE(chip->SuperIo().SetUpPending());
        EXPECT_EQ(hm.Peek(0, 0x5D) & 0x0E, 0) << "the divisor set-up was done";
        const CSuperIo& io = chip->SuperIo();
        EXPECT_NE(io.GetChipId(), 0xFFFF);
        EXPECT_EQ(io.GetHwMonitorPort(), 0x0295);
    }
}

// The set-up that fails on a port access is not dropped: the operation
// that tried it fails, the next one does it.
TEST(BusyBusConstruction, AFailedSetUpFailsItsOperationAndIsTriedAgain) {
    LiveBoard b("W83627HF");
    sim::CSimHwMonitor& hm = *b.machine->HwMonitor();
    hm.Poke(0, 0x5D, 0xFF);
    std::unique_ptr<IHwMonitor> chip;
    {
        CBusHolder holder(Bus::SuperIo);
        chip = chiptest::MakeChip("W83627HF");
    }
    // Detection (5 accesses) and the base address (14) go through; the
    // set-up's first access fails.
    b.machine->Ports().FailNth(20);
    double t = 0;
    EXPECT_EQ(chip->GetTemperatureC(0x10101, &t), -1);
    EXPECT_TRUE(chip->SuperIo().SetUpPending());
    EXPECT_EQ(hm.Peek(0, 0x5D), 0xFF);
    EXPECT_EQ(chip->GetTemperatureC(0x10101, &t), 1);
    EXPECT_FALSE(chip->SuperIo().SetUpPending());
    EXPECT_EQ(hm.Peek(0, 0x5D) & 0x0E, 0);
}

} // namespace
