// A fan reading is one board operation: one hold of the Super I/O bus for
// its five samples and its divisor tuning, the chip's bank selected once,
// one system-wide lock on a board shared through a state file.
#include "environment/CVeltoMotherboard.h"
#include "hwaccess/BusLock.h"
#include "hwaccess/HalState.h"
#include "hwaccess/tests/BusHolder.h"
#include "hwmonitor/IHwMonitor.h"
#include "os/Os.h"
#include "sim/SimHwMonitor.h"
#include "sim/SimHwState.h"
#include "sim/SimMachine.h"
#include "sim/tests/HwStateFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

class NoSleepOs : public os::COsServices {
public:
    void Sleep(uint32_t) override {}
};

struct DefaultBoard {
    DefaultBoard() {
        std::string error;
        machine = sim::CSimMachine::Load("default", error);
        EXPECT_NE(machine, nullptr) << error;
        machine->Clock().SetManual();
        machine->Clock().Advance(30000);
        hal::UseMachine(machine.get());
        mb = std::make_unique<CVeltoMotherboard>();
    }
    ~DefaultBoard() {
        mb.reset();
        hal::UseMachine(nullptr);
    }
    sim::CPortSpace& Ports() { return machine->Ports(); }
    // The accesses to the monitor's address port that select the bank
    // register (the start of a bank select).
    int BankSelects() {
        int n = 0;
        const uint16_t address = machine->HwMonitor()->AddressPort();
        for (const sim::PortAccess& a : Ports().Trace())
            n += a.write && a.port == address && a.value == sim::CSimHwMonitor::kBankSelect;
        return n;
    }
    NoSleepOs noSleep;
    os::ScopedOs scopedOs{noSleep};
    std::unique_ptr<sim::CSimMachine> machine;
    std::unique_ptr<CVeltoMotherboard> mb;
};

TEST(SharedBoardFanReading, OneHoldOneBankSelectAtMostFortyPortOperations) {
    DefaultBoard b;
    for (int fan = 1; fan <= 3; ++fan) {
        SCOPED_TRACE(fan);
        b.Ports().StartTrace();
        const int rpm = b.mb->GetFanSpeed(fan, nullptr);
        const std::vector<sim::PortAccess> trace = b.Ports().Trace();
        b.Ports().StopTrace();
        EXPECT_GT(rpm, 1000);
        EXPECT_LE(trace.size(), 40u);
        EXPECT_EQ(b.BankSelects(), 1) << "the bank is selected once for the whole reading";
        b.Ports().ClearTrace();
    }
    // The same reading as one chip read at a time gives (results unchanged).
    int direct = -1, unused = 0;
    const int pin = static_cast<int>(b.mb->Record()->FanPin[1]);
    ASSERT_EQ(b.mb->FanChip()->GetFanSpeed(pin, &direct, &unused), 1);
    EXPECT_NEAR(b.mb->GetFanSpeed(2, nullptr), direct, direct * 0.02);
}

// After the outermost release the bank is not known any more: the next
// reading selects it again, and a write to the bank register by another
// path inside a hold forgets it too.
TEST(SharedBoardFanReading, TheBankIsSelectedAgainAfterARelease) {
    DefaultBoard b;
    b.Ports().StartTrace();
    b.mb->GetFanSpeed(1, nullptr);
    b.mb->GetFanSpeed(1, nullptr);
    EXPECT_EQ(b.BankSelects(), 2);
    b.Ports().ClearTrace();
    {
        CBusGuard hold(Bus::SuperIo);
        IHwMonitor& chip = *b.mb->FanChip();
        double t = 0;
        ASSERT_EQ(chip.GetTemperatureC(b.mb->Record()->TempPin[0], &t), 1);
        ASSERT_EQ(chip.GetTemperatureC(b.mb->Record()->TempPin[0], &t), 1);
        EXPECT_EQ(b.BankSelects(), 1);
        const uint8_t bank = b.machine->HwMonitor()->Bank();
        // Another path writes the bank register: bank 5, by hand.
        ASSERT_EQ(chip.SuperIo().WriteByteHM(sim::CSimHwMonitor::kBankSelect, 0x85, 0), 1);
        EXPECT_EQ(b.machine->HwMonitor()->Bank(), 5);
        b.Ports().ClearTrace();
        ASSERT_EQ(chip.GetTemperatureC(b.mb->Record()->TempPin[0], &t), 1);
        EXPECT_EQ(b.BankSelects(), 1) << "selected again after the bank register was written";
        EXPECT_EQ(b.machine->HwMonitor()->Bank(), bank);
    }
}

// Two chip objects on one chip (the fan and the temperature chip of a
// record) share what the hold knows of the chip's bank.
TEST(SharedBoardFanReading, TheBankBelongsToTheChipNotToOneObject) {
    DefaultBoard b;
    ASSERT_NE(b.mb->FanChip(), b.mb->TemperatureChip());
    b.Ports().StartTrace();
    CBusGuard hold(Bus::SuperIo);
    uint8_t count = 0;
    const int pin = static_cast<int>(b.mb->Record()->FanPin[0]);
    ASSERT_EQ(b.mb->TemperatureChip()->GetFanCount(pin, &count), 1);
    ASSERT_EQ(b.mb->FanChip()->GetFanCount(pin, &count), 1);
    ASSERT_EQ(b.mb->VoltageChip()->GetFanCount(pin, &count), 1);
    EXPECT_EQ(b.BankSelects(), 1);
}

// A slot without a sensor reads nothing and takes no lock; a board that
// cannot get the bus fails the whole reading at once.
TEST(SharedBoardFanReading, EmptySlotTakesNoLockAndABusyBusFails) {
    DefaultBoard b;
    int empty = 0;
    for (int fan = 1; fan <= 5; ++fan)
        if (b.mb->Record()->FanPin[fan - 1] == 0) empty = fan;
    ASSERT_NE(empty, 0) << "the default record has an empty fan slot";
    b.Ports().StartTrace();
    EXPECT_EQ(b.mb->GetFanSpeed(empty, nullptr), -1);
    EXPECT_TRUE(b.Ports().Trace().empty());
    {
        CBusHolder holder(Bus::SuperIo);
        const uint64_t timeouts = CBusGuard::Timeouts();
        EXPECT_EQ(b.mb->GetFanSpeed(1, nullptr), -1);
        EXPECT_EQ(CBusGuard::Timeouts(), timeouts + 1) << "one wait, not one per sample";
        EXPECT_TRUE(b.Ports().Trace().empty());
    }
    EXPECT_GT(b.mb->GetFanSpeed(1, nullptr), 1000);
}

// On a board shared through a state file, a fan reading takes the
// system-wide lock once.
TEST(SharedBoardFanReading, OneSystemWideLockPerReading) {
    hwtest::ScopedStateFile file("fan-reading-locks");
    DefaultBoard b;
    ASSERT_TRUE(b.machine->HwMonitor()->SharedState());
    const uint64_t before = CBusGuard::SystemAcquisitions();
    EXPECT_GT(b.mb->GetFanSpeed(1, nullptr), 1000);
    EXPECT_EQ(CBusGuard::SystemAcquisitions(), before + 1);
    EXPECT_EQ(b.machine->HwMonitor()->Store().State()->busLocks[0].owner, 0u);
}

// A run of readings of one fan (what a window averages) is one hold: one
// system-wide lock and one bank select for all of them, each reading what a
// single reading gives.
TEST(SharedBoardFanBurst, ManyReadingsOneSystemWideLockOneBankSelect) {
    hwtest::ScopedStateFile file("fan-burst-locks");
    DefaultBoard b;
    ASSERT_TRUE(b.machine->HwMonitor()->SharedState());
    const int single = b.mb->GetFanSpeed(1, nullptr);
    ASSERT_GT(single, 1000);
    int speeds[CVeltoMotherboard::kMaxFanSpeedBurst + 1];
    std::fill(std::begin(speeds), std::end(speeds), 12345);
    const uint64_t before = CBusGuard::SystemAcquisitions();
    b.Ports().StartTrace();
    ASSERT_EQ(b.mb->GetFanSpeeds(1, speeds, 20), 20);
    EXPECT_EQ(CBusGuard::SystemAcquisitions(), before + 1);
    EXPECT_EQ(b.BankSelects(), 1);
    EXPECT_EQ(b.machine->HwMonitor()->Store().State()->busLocks[0].owner, 0u) << "released";
    for (int k = 0; k < 20; ++k)
        EXPECT_NEAR(speeds[k], single, single * 0.02) << k;
    EXPECT_EQ(speeds[20], 12345) << "nothing stored past the count";
    ASSERT_EQ(b.mb->GetFanSpeeds(2, speeds, CVeltoMotherboard::kMaxFanSpeedBurst),
              CVeltoMotherboard::kMaxFanSpeedBurst);
    EXPECT_GT(speeds[CVeltoMotherboard::kMaxFanSpeedBurst - 1], 1000);
    EXPECT_EQ(speeds[CVeltoMotherboard::kMaxFanSpeedBurst], 12345);
}

// Refused calls store nothing and touch no port; an empty slot and a bus
// held elsewhere give a run of "no reading", the latter after one wait.
TEST(SharedBoardFanBurst, RefusalsEmptySlotsAndABusyBus) {
    DefaultBoard b;
    int speeds[CVeltoMotherboard::kMaxFanSpeedBurst + 2];
    const struct {
        const char* what;
        int fan;
        bool buffer;
        int count;
    } refused[] = {
        {"fan 0", 0, true, 20},   {"fan -1", -1, true, 20},  {"fan 6", 6, true, 20},
        {"null buffer", 1, false, 20}, {"count 0", 1, true, 0}, {"count -1", 1, true, -1},
        {"count above the bound", 1, true, CVeltoMotherboard::kMaxFanSpeedBurst + 1},
    };
    b.Ports().StartTrace();
    for (const auto& c : refused) {
        std::fill(std::begin(speeds), std::end(speeds), 12345);
        EXPECT_EQ(b.mb->GetFanSpeeds(c.fan, c.buffer ? speeds : nullptr, c.count), 0) << c.what;
        EXPECT_EQ(speeds[0], 12345) << c.what;
    }
    int empty = 0;
    for (int fan = 1; fan <= 5; ++fan)
        if (b.mb->Record()->FanPin[fan - 1] == 0) empty = fan;
    ASSERT_NE(empty, 0);
    EXPECT_EQ(b.mb->GetFanSpeeds(empty, speeds, 5), 5);
    EXPECT_EQ(std::count(speeds, speeds + 5, -1), 5);
    EXPECT_TRUE(b.Ports().Trace().empty()) << "no port touched";
    {
        CBusHolder holder(Bus::SuperIo);
        const uint64_t timeouts = CBusGuard::Timeouts();
        std::fill(std::begin(speeds), std::end(speeds), 12345);
        EXPECT_EQ(b.mb->GetFanSpeeds(1, speeds, 20), 20);
        EXPECT_EQ(std::count(speeds, speeds + 20, -1), 20);
        EXPECT_EQ(CBusGuard::Timeouts(), timeouts + 1) << "one wait, not one per reading";
        EXPECT_TRUE(b.Ports().Trace().empty());
    }
}

} // namespace
