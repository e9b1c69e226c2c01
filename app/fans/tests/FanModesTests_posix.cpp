// The fan modes on their own: fan control over plain tables and a stand-in
// for the user's choices (no window at all), sending to a simulated board,
// and calibration's hold on a fan.
#include "app/board/FlatBinding.h"
#include "app/fans/FanControl.h"
#include "flat/FlatObjects.h"
#include "hwaccess/HalState.h"
#include "sim/SimHwMonitor.h"
#include "sim/SimMachine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace zaza;

// The user's choices as plain values.
class CChoices : public IFanModeInputs {
public:
    bool enabled[kFanSlots] = {true, true, true};
    double target[kFanSlots] = {1000, 1000, 1000};
    float manual[4] = {65, 55, 45, 35};
    int selected[kFanSlots] = {0, 0, 0};

    bool ControlEnabled(int n) const override { return n >= 0 && n < kFanSlots && enabled[n]; }
    double SimpleTarget(int n) const override { return target[n]; }
    float ManualThreshold(int, int k) const override { return manual[k]; }
    int SelectedMode(int n) const override { return selected[n]; }
};

class FanModesTest : public ::testing::Test {
protected:
    void SetUp() override {
        quarn::ResetBindings();
        flat::Reset();
        std::string error;
        machine_ = sim::CSimMachine::Load("default", error);
        ASSERT_NE(machine_, nullptr) << error;
        machine_->Clock().SetManual();
        hal::UseMachine(machine_.get());
        // The library as the window's start-up leaves it: driver checked,
        // board and fan chip known.
        ASSERT_EQ(quarn::veLibInfoIsDriverReady(), 1);
        char model[64] = {};
        quarn::veMbInfoGetMotherboardModelName(model, sizeof model);
        ASSERT_NE(quarn::veMbInfoGetFanHwMonitorChip(), 0);
        // Fan 0 paired with the CPU temperature, calibrated on a straight
        // line of 10 rpm per duty step.
        tables_.FanInfo.resize(kFanSlots);
        tables_.FanTable.resize(kFanSlots);
        FanInfoEntry& fan = tables_.FanInfo[0];
        fan.Exists = fan.Controllable = fan.Calibrated = true;
        fan.ChipLabel = "CPUFAN";
        fan.MaxPWM = 255;
        fan.FullSpeed = 2550;
        fan.StartUpPWM = 60;
        tables_.FanTable[0].DownRPM.resize(256);
        for (int d = 0; d <= 255; ++d)
            tables_.FanTable[0].DownRPM[d] = d * 10;
        tables_.TempInfo.resize(1);
        tables_.TempInfo[0].Exists = true;
        tables_.TempInfo[0].ChipLabel = "CPUTEMP";
        tables_.TempInfo[0].Value = 40;
        control_ = std::make_unique<CFanControl>(FanControlContext{
            tables_, settings_, tmrSetFan_, tmrMaintainSpeed_, tmrFinalProtect_, nullptr, nullptr});
        control_->SetInputs(&choices_);
    }

    void TearDown() override {
        control_.reset();
        flat::Reset();
        hal::UseMachine(nullptr);
        quarn::ResetBindings();
    }

    // The duty the board's registers hold for fan slot 0 (the chip's second
    // fan on the default board), as a share of full.
    double Drive() {
        machine_->Clock().Advance(100);
        machine_->HwMonitor()->Step();
        return machine_->HwMonitor()->FanDrive(1);
    }

    AppTables tables_;
    CSettings settings_{"ZazaFanModesTest"};
    CManualClock clock_;
    CEventLoop loop_{clock_};
    CTimer tmrSetFan_{loop_, "tmrSetFan"}, tmrMaintainSpeed_{loop_, "tmrMaintainSpeed"},
        tmrFinalProtect_{loop_, "tmrFinalProtect"};
    CChoices choices_;
    std::unique_ptr<sim::CSimMachine> machine_;
    std::unique_ptr<CFanControl> control_;
};

TEST_F(FanModesTest, EachModeSendsTheDutyOfTheUsersChoices) {
    struct Case {
        const char* what;
        int16_t mode; // FanMode: 1 Simple, 3 Manual
        bool enabled;
        double target;
        float celsius;
        double drive; // share of full duty on the registers
    } cases[] = {
        {"Simple at 1020 rpm", 1, true, 1020, 40, 102 / 255.0},
        {"Simple at the top speed", 1, true, 2550, 40, 1.0},
        {"control off runs at full", 1, false, 1000, 40, 1.0},
        {"Manual below its lowest threshold stands", 3, true, 0, 30, 0.0},
        {"Manual between 45 and 55 runs at 60 %", 3, true, 0, 50, 153 / 255.0},
        {"Manual above its top threshold runs at full", 3, true, 0, 70, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tables_.FanInfo[0].FanMode = c.mode;
        tables_.TempInfo[0].Value = c.celsius;
        choices_.enabled[0] = c.enabled;
        choices_.target[0] = c.target;
        control_->tmrSetFan_Timer();
        EXPECT_NEAR(Drive(), c.drive, 0.5 / 255);
    }
}

TEST_F(FanModesTest, WithoutTheUsersChoicesEveryFanRunsAtFull) {
    control_->SetInputs(nullptr);
    tables_.FanInfo[0].FanMode = 1;
    control_->tmrSetFan_Timer();
    EXPECT_DOUBLE_EQ(Drive(), 1.0);
    // A duty from the sliders is taken as full too.
    control_->SendDuty(0, 10);
    EXPECT_DOUBLE_EQ(Drive(), 1.0);
}

TEST_F(FanModesTest, ProtectionTakesTheModeBackFromTheSelectedTab) {
    // Below the CPU limit the selected tab's mode comes back; a fan without
    // tabs keeps its mode.
    tables_.FanInfo[0].FanMode = 0;
    choices_.selected[0] = 2;
    control_->tmrFinalProtect_Timer();
    EXPECT_EQ(tables_.FanInfo[0].FanMode, 3);
    choices_.selected[0] = -1;
    tables_.FanInfo[0].FanMode = 1;
    control_->tmrFinalProtect_Timer();
    EXPECT_EQ(tables_.FanInfo[0].FanMode, 1);
}

TEST_F(FanModesTest, AHeldFanIsLeftToTheCalibration) {
    tmrSetFan_.SetEnabled(true);
    IFanHold& hold = *control_;
    hold.HoldFan(0);
    EXPECT_FALSE(tmrSetFan_.Enabled());
    EXPECT_EQ(control_->CalibratingFan, 0);
    // Standing in Simple mode with a target: the restart timer would kick
    // it, but not while the sweep holds it low.
    tables_.FanInfo[0].FanMode = 1;
    tables_.FanInfo[0].CurSpeed = 0;
    control_->SendDuty(0, 0);
    control_->tmrMaintainSpeed_Timer();
    EXPECT_DOUBLE_EQ(Drive(), 0.0);
    // A program that is ending keeps the modes' timer off.
    hold.ReleaseFan(false);
    EXPECT_EQ(control_->CalibratingFan, -1);
    EXPECT_FALSE(tmrSetFan_.Enabled());
    hold.HoldFan(0);
    hold.ReleaseFan(true);
    EXPECT_TRUE(tmrSetFan_.Enabled());
}

} // namespace
