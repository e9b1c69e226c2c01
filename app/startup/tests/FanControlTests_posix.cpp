// The three fan-control timers running in the real application over the
// simulated default board (W83627THF): fan slot 0 is the CPU fan on the
// chip's FAN2, slot 1 the system fan on FAN1, slot 2 the power fan on FAN3;
// temperature slot 0 is CPUTIN (the board's temp2), 1 SYSTIN (temp1), 2
// VTIN (temp3). Every test asserts the drive of the simulated chip.
#include "app/fans/FanControl.h"
#include "app/fans/FanPage.h"
#include "app/startup/tests/StartupFixture.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace {

using namespace zaza;
using zaza::testing_support::WriteFile;
using zaza::testing_support::ZazaTest;

constexpr int kChipFanOfSlot[3] = {1, 0, 2};
constexpr int kChipTempOfSlot[3] = {1, 0, 2};

// The default board with the given extra profile lines (scripted heat).
std::string Profile(const std::string& extra) {
    return "name = Velto 865PE Neo\n"
           "bios = 865PE-NEO R1.05 02/25/2004 Velto Computer Inc.\n"
           "south_bridge = ich5\nchip = W83627THF\nconfig_port = 0x2E\nhwm_base = 0x290\n"
           "fan1.rpm = 2600\nfan1.stall = 0.25\nfan1.start = 0.40\n"
           "fan2.rpm = 3500\nfan2.stall = 0.20\nfan2.start = 0.35\n"
           "fan3.rpm = 2000\nfan3.stall = 0.30\nfan3.start = 0.45\n"
           "temp1.c = 33\ntemp1.rise = 8\ntemp2.c = 45\ntemp2.rise = 25\ntemp2.lag_s = 8\n"
           "temp3.c = 38\ntemp3.rise = 12\n" +
           extra;
}

class FanControlTest : public ZazaTest {
protected:
    // Loads the application on the default board, or on a profile of it
    // with the extra lines.
    CZazaApp& Load(const std::string& extra = "") {
        if (!extra.empty()) {
            const std::string path = Dir() + "/heat.board";
            WriteFile(path, Profile(extra));
            AttachBoard(path);
            quarn::ResetBindings();
        }
        CZazaApp& app = NewApp();
        EXPECT_TRUE(app.Form_Load());
        return app;
    }

    // A calibrated fan whose falling sweep rises linearly (rpm = duty x
    // slope), with control enabled in the given mode, on a chip of full
    // scale 255.
    void Calibrate(int n, int mode, int slope = 10, int16_t startUp = 120) {
        ASSERT_EQ(app_->Tables().FanInfo[n].MaxPWM, 255);
        CalibrateLinear(n, mode, slope, startUp);
    }

    // What the readings timers keep: the current temperatures and speeds.
    void Sample() {
        AppTables& t = app_->Tables();
        char label[32];
        for (size_t i = 0; i < t.TempInfo.size(); ++i)
            t.TempInfo[i].Value = static_cast<float>(
                quarn::veHwMonGetTemperatureC(static_cast<int16_t>(i + 1), label));
        for (size_t i = 0; i < t.FanInfo.size(); ++i)
            if (t.FanInfo[i].Exists)
                t.FanInfo[i].CurSpeed =
                    quarn::veHwMonGetFanSpeed(static_cast<int16_t>(i + 1), label);
    }

    // Lets seconds pass on the board and on the window's clock together.
    void Run(int seconds) {
        for (int s = 0; s < seconds; ++s) {
            machine_->Clock().Advance(1000);
            machine_->HwMonitor()->Step();
            Sample();
            loop_->RunFor(1000);
        }
    }

    // Runs one tick of the timers with the temperature of slot t held.
    void TickAt(int t, float celsius) {
        app_->Tables().TempInfo[t].Value = celsius;
        app_->FanControl().tmrSetFan_Timer();
    }

    // The chip's drive (0-1) of fan slot n.
    double SlotDrive(int n) { return Drive(kChipFanOfSlot[n]); }
    // The drive the chip shows for a duty sent by the library to slot n.
    double DriveOfDuty(int n, int duty) {
        quarn::veHwMonSetFanSpeed(static_cast<int16_t>(n + 1), static_cast<int16_t>(duty));
        return SlotDrive(n);
    }
    // Expects that slot n was last sent the duty (as the chip resolves it).
    void ExpectDuty(int n, int duty, const std::string& what) {
        const double now = SlotDrive(n);
        EXPECT_DOUBLE_EQ(now, DriveOfDuty(n, duty)) << what << ": slot " << n << " duty " << duty;
    }
    void SetLow(int n) { quarn::veHwMonSetFanSpeed(static_cast<int16_t>(n + 1), 0x20); }
};

// Uncalibrated fans, and calibrated ones with control switched off, run at
// full duty every second whatever their mode says.
TEST_F(FanControlTest, UncalibratedOrDisabledFansGetFullDutyEverySecond) {
    CZazaApp& app = Load();
    Calibrate(1, 1);
    app.frmMain()("chkEnableControl", 1).SetChecked(0);
    AppTables& t = app.Tables();
    t.FanInfo[0].FanMode = 3;
    t.FanInfo[2].FanMode = 2;
    for (int round = 0; round < 2; ++round) {
        for (int n = 0; n < 3; ++n)
            SetLow(n);
        ASSERT_LT(SlotDrive(0), 0.5);
        Run(1);
        for (int n = 0; n < 3; ++n)
            EXPECT_DOUBLE_EQ(SlotDrive(n), 1.0) << "slot " << n << " round " << round;
    }
}

// Simple mode: the hand's Tag is the target speed; a target above every
// recorded speed gives full duty, one below the first gives 0.
TEST_F(FanControlTest, SimpleModeSendsTheDutyOfTheTargetSpeed) {
    Load();
    Calibrate(0, 1);
    const struct {
        const char* tag;
        int duty;
    } cases[] = {{"1530", 153}, {"1024.5", 102}, {"1025.5", 102}, {"9000", 255}, {"-40", 0}};
    for (const auto& c : cases) {
        app_->frmMain()("picHand", 0).SetTag(c.tag);
        SetLow(0);
        app_->FanControl().tmrSetFan_Timer();
        ExpectDuty(0, c.duty, c.tag);
    }
}

// Manual mode with the default thresholds: stop below 35 degrees, then the
// 40, 60 and 80 percent speeds, full from 65; a threshold itself belongs to
// the higher band. The thresholds stay Celsius while Fahrenheit is shown.
TEST_F(FanControlTest, ManualModeBandsFollowTheCelsiusThresholds) {
    Load();
    Calibrate(0, 3); // FullSpeed x 0.4 etc. over 10 rpm per duty step
    const double full = app_->Tables().FanInfo[0].FullSpeed;
    auto pwm = [&](double f) {
        return std::min(255, static_cast<int>(std::nearbyint(full * f)) / 10);
    };
    const struct {
        float celsius;
        int duty;
    } cases[] = {
        {20.0f, 0},        {34.9f, 0},        {35.0f, pwm(0.4)}, {44.5f, pwm(0.4)},
        {45.0f, pwm(0.6)}, {54.9f, pwm(0.6)}, {55.0f, pwm(0.8)}, {64.9f, pwm(0.8)},
        {65.0f, 255},      {90.0f, 255},
    };
    for (bool fahrenheit : {false, true}) {
        if (fahrenheit) {
            // What the unit option shows; the Tags keep the Celsius values.
            app_->Settings().Save(keys::kGeneral, keys::kShowTempInF, "1");
            app_->frmMain()("lblC", 0).SetCaption("\xB0"
                                                  "F");
            app_->FanPage().RefreshManualCaptions();
            ASSERT_EQ(app_->frmMain()("lblManualIndex", 0).Caption(), "149\xB0"
                                                                      "F");
        }
        for (const auto& c : cases) {
            SetLow(0);
            TickAt(0, c.celsius);
            ExpectDuty(0, c.duty, std::to_string(c.celsius) + (fahrenheit ? " F shown" : ""));
        }
    }
}

// Smart mode: the worker of fan slot 1 runs on a step table built from
// slot 1's own calibration table, not from slot 0's.
TEST_F(FanControlTest, SmartModeStartsTheWorkerWithTheFansOwnStepTable) {
    Load();
    Calibrate(0, 1, 10);
    Calibrate(1, 2, 12); // faster per duty step: lower duties for its speeds
    app_->Tables().FanInfo[1].SmartLevel = 2;
    app_->Tables().TempInfo[1].History[10] = 30;
    SetLow(1);
    app_->FanControl().tmrSetFan_Timer();
    const double full = app_->Tables().FanInfo[1].FullSpeed;
    auto step = [&](double f, int slope) {
        return std::min(255, static_cast<int>(std::nearbyint(full * f)) / slope);
    };
    // The worker's first round runs on its own thread at once and moves
    // from step 2 by the temperature; it lands on a step of slot 1's table.
    for (int i = 0; i < 200 && SlotDrive(1) < 0.2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double now = SlotDrive(1);
    int own = 0, other = 0;
    for (double f : {0.4, 0.6, 0.8}) {
        own += now == DriveOfDuty(1, step(f, 12));
        other += now == DriveOfDuty(1, step(f, 10));
    }
    EXPECT_EQ(own, 1) << "a middle step of its own table, drive " << now;
    EXPECT_EQ(other, 0) << "no step of slot 0's table";
    // Later ticks leave the running worker alone and send nothing.
    quarn::veHwMonSetFanSpeed(2, 255);
    app_->FanControl().tmrSetFan_Timer();
    EXPECT_DOUBLE_EQ(SlotDrive(1), 1.0) << "no duty from the window in Smart mode";
}

// A fan that should turn but stands is restarted with its start-up duty:
// in Simple mode with a target that is not 0, in Manual mode when the
// temperature is above the lowest threshold.
TEST_F(FanControlTest, StalledFansAreRestartedWithTheirStartUpDuty) {
    CZazaApp& app = Load();
    app.tmrSetFan.SetEnabled(false);
    Calibrate(0, 1, 10, 136);
    Calibrate(2, 3, 10, 170);
    AppTables& t = app.Tables();
    const struct {
        int slot;
        int16_t curSpeed;
        float celsius; // of the slot's own temperature (Manual)
        int expected;  // duty, or -1: left standing
    } cases[] = {
        {0, 0, 40, 136},   {0, -1, 40, 136}, {0, 900, 40, -1}, {2, 0, 35.5f, 170},
        {2, 0, 35.0f, -1}, {2, 0, 20, -1},   {2, 400, 50, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.slot) + " " + std::to_string(c.curSpeed) + " " +
                     std::to_string(c.celsius));
        // Each case starts from a turning fan (no kick before it).
        t.FanInfo[c.slot].CurSpeed = 900;
        app.FanControl().tmrMaintainSpeed_Timer();
        quarn::veHwMonSetFanSpeed(static_cast<int16_t>(c.slot + 1), 0);
        t.FanInfo[c.slot].CurSpeed = c.curSpeed;
        t.TempInfo[TempIndexOfFan(t, c.slot)].Value = c.celsius;
        app.FanControl().tmrMaintainSpeed_Timer();
        if (c.expected < 0)
            EXPECT_DOUBLE_EQ(SlotDrive(c.slot), 0.0);
        else
            ExpectDuty(c.slot, c.expected, "restart");
    }
    // A fan still standing a round after its start-up kick needs more than
    // its stored start-up duty (a fan replaced since its calibration): the
    // rounds kick at full until it turns, then at the start-up duty again.
    t.FanInfo[0].CurSpeed = 900;
    app.FanControl().tmrMaintainSpeed_Timer();
    for (const int expected : {136, 255, 255}) {
        quarn::veHwMonSetFanSpeed(1, 0);
        t.FanInfo[0].CurSpeed = 0;
        app.FanControl().tmrMaintainSpeed_Timer();
        ExpectDuty(0, expected, "restart of a fan that stays standing");
    }
    t.FanInfo[0].CurSpeed = 900;
    app.FanControl().tmrMaintainSpeed_Timer();
    quarn::veHwMonSetFanSpeed(1, 0);
    t.FanInfo[0].CurSpeed = 0;
    app.FanControl().tmrMaintainSpeed_Timer();
    ExpectDuty(0, 136, "restart after the fan turned again");

    // A stalled fan that runs at full duty (control off, its mode kept from
    // the start, as for a fan whose switch was off since then) is not slowed.
    app.frmMain()("chkEnableControl", 0).SetChecked(0);
    t.FanInfo[0].FanMode = 1;
    quarn::veHwMonSetFanSpeed(1, 0);
    t.FanInfo[0].CurSpeed = 0;
    app.FanControl().tmrMaintainSpeed_Timer();
    EXPECT_DOUBLE_EQ(SlotDrive(0), 1.0);
    app.frmMain()("chkEnableControl", 0).SetChecked(1);

    // A Simple target of 0 keeps the fan standing.
    app.Settings().Save(keys::kFan, keys::FanKey(1, "_SimpleSpeed"), "0");
    quarn::veHwMonSetFanSpeed(1, 0);
    t.FanInfo[0].CurSpeed = 0;
    app.FanControl().tmrMaintainSpeed_Timer();
    EXPECT_DOUBLE_EQ(SlotDrive(0), 0.0);
}

// Protection acts strictly above 80 (CPU), 60 (system) and 70 (power)
// degrees; only the CPU shows the notice.
TEST_F(FanControlTest, ProtectionDrivesFullStrictlyAboveTheLimitOfEachLabel) {
    CZazaApp& app = Load();
    app.tmrSetFan.SetEnabled(false);
    int notices = 0;
    app.FanControl().ShowProtectionNotice = [&] { ++notices; };
    AppTables& t = app.Tables();
    const struct {
        int slot;
        float celsius;
        bool full;
    } cases[] = {{0, 80.0f, false}, {0, 80.1f, true},  {1, 60.0f, false},
                 {1, 60.1f, true},  {2, 70.0f, false}, {2, 70.1f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.slot) + " at " + std::to_string(c.celsius));
        for (int n = 0; n < 3; ++n) {
            SetLow(n);
            t.TempInfo[n].Value = 30;
        }
        notices = 0;
        t.TempInfo[c.slot].Value = c.celsius;
        app.FanControl().tmrFinalProtect_Timer();
        for (int n = 0; n < 3; ++n) {
            if (n == c.slot && c.full)
                EXPECT_DOUBLE_EQ(SlotDrive(n), 1.0);
            else
                EXPECT_LT(SlotDrive(n), 0.5) << "slot " << n;
        }
        EXPECT_EQ(notices, c.full && c.slot == 0 ? 1 : 0);
    }
}

// A CPU heating to 85 degrees from the 30th second: its Simple-mode fan,
// slowed to a low target, goes to full duty at the next protection tick and
// stays there while it is hot; once the heat is gone it returns to its
// target. Protection also gives a disabled fan its mode back.
TEST_F(FanControlTest, ScriptedCpuHeatHoldsItsFanAtFullUntilItCools) {
    CZazaApp& app = Load("temp2.events = 30:85:4, 60:45:4\n");
    int notices = 0, closes = 0;
    app.FanControl().ShowProtectionNotice = [&] { ++notices; };
    app.FanControl().CloseProtectionNotice = [&] { ++closes; };
    for (int n = 0; n < 3; ++n)
        Calibrate(n, 1);
    app.frmMain()("picHand", 0).SetTag("1020");
    const int low = 102;
    // Boards start 20 s in; by 28 s the CPU is still at its normal heat.
    Run(8);
    ASSERT_LT(machine_->HwMonitor()->Temperature(kChipTempOfSlot[0]), 80.0);
    ExpectDuty(0, low, "before the heat");
    EXPECT_EQ(notices, 0);
    EXPECT_GT(closes, 0) << "every fan has a mode";

    int hot = 0;
    for (int s = 0; s < 40 && app.Tables().TempInfo[0].Value <= 80.0f; ++s, ++hot)
        Run(1);
    ASSERT_GT(app.Tables().TempInfo[0].Value, 80.0f) << "the script heated the CPU";
    Run(2); // the next protection tick
    EXPECT_DOUBLE_EQ(SlotDrive(0), 1.0);
    EXPECT_GT(notices, 0);
    for (int s = 0; s < 5; ++s) {
        Run(1);
        if (app.Tables().TempInfo[0].Value > 80.0f) {
            EXPECT_DOUBLE_EQ(SlotDrive(0), 1.0) << "held while hot, second " << s;
        }
    }
    // The heat ends at 60 s; the lag takes the CPU back under its limit.
    for (int s = 0; s < 90 && app.Tables().TempInfo[0].Value > 80.0f; ++s)
        Run(1);
    ASSERT_LE(app.Tables().TempInfo[0].Value, 80.0f);
    Run(3);
    ExpectDuty(0, low, "back to its target");

    // A fan whose mode was cleared gets the selected tab's mode back at a
    // cool protection tick while its control is enabled.
    app.Tables().FanInfo[2].FanMode = 0;
    app.frmMain()("tabFanMode", 2).SetSelectedTab(2);
    closes = 0;
    app.FanControl().tmrFinalProtect_Timer();
    EXPECT_EQ(app.Tables().FanInfo[2].FanMode, 3);
    EXPECT_EQ(closes, 1);
}

} // namespace

namespace {

// On both chip families (full scale 255 and 127) an uncalibrated fan is
// sent the chip's full duty, and protection drives a hot CPU's fan at full.
TEST_F(FanControlTest, FullDutyIsTheChipsOwnFullScaleOnEveryFamily) {
    for (const char* board : {"default", "w83627hf", "it8712f", "it8705f"}) {
        SCOPED_TRACE(board);
        AttachBoard(board);
        quarn::ResetBindings();
        CZazaApp& app = NewApp();
        ASSERT_TRUE(app.Form_Load());
        const auto& fans = app.Tables().FanInfo;
        int controlled = 0;
        for (size_t i = 0; i < fans.size(); ++i) {
            if (!fans[i].Exists || !fans[i].Controllable) continue;
            ++controlled;
            EXPECT_EQ(fans[i].MaxPWM, MaxPwmOfChip(app.Tables().FanChip));
            quarn::veHwMonSetFanSpeed(static_cast<int16_t>(i + 1),
                                      static_cast<int16_t>(fans[i].MaxPWM / 4));
        }
        ASSERT_GT(controlled, 0);
        EXPECT_LT(Drive(0) + Drive(1) + Drive(2), 3.0) << "slowed";
        app.FanControl().tmrSetFan_Timer();
        for (int k = 0; k < 3; ++k)
            EXPECT_DOUBLE_EQ(Drive(k), 1.0) << "chip fan " << k + 1;
    }
}

} // namespace

namespace {

// In debug mode every Smart tick traces the call: its result, the fan and
// temperature slots (0-based), the temperatures, the level, the five steps,
// the initial step and the interval, then an empty line.
TEST_F(FanControlTest, SmartTickIsTracedInDebugMode) {
    const std::string marker = Dir() + "/" + kTraceMarkerFile;
    WriteFile(marker, "");
    Load();
    ASSERT_TRUE(app_->DebugMode());
    Calibrate(0, 2, 12);
    app_->Tables().FanInfo[0].SmartLevel = 3;
    app_->Tables().TempInfo[0].History.assign(kHistoryLast + 1, 0);
    app_->Tables().TempInfo[0].History[4] = 41;
    app_->FanControl().tmrSetFan_Timer();
    const double full = app_->Tables().FanInfo[0].FullSpeed;
    auto step = [&](double f) {
        return std::to_string(std::min(255, static_cast<int>(std::nearbyint(full * f)) / 12));
    };
    const std::string log = testing_support::ReadFile(marker);
    size_t at = 0;
    for (const std::string& line :
         {std::string("SmartMode = True"), std::string("Target FAN = 0"),
          std::string("Target Temp = 0"), std::string("MinTemp = 41"),
          std::string("DangerTemp = 80"), std::string("SilentLevel = 3"),
          std::string("FanStepTable(0) = 0"), "FanStepTable(1) = " + step(0.4),
          "FanStepTable(2) = " + step(0.6), "FanStepTable(3) = " + step(0.8),
          std::string("FanStepTable(4) = 255"), std::string("Initial Step = 2"),
          std::string("Interval = 3")}) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found + line.size();
    }
}

} // namespace

namespace {

// A fan whose chip has no known full scale (MaxPWM -1) gets no duty at all:
// keeping -1 within 0..MaxPWM would have stopped it every second.
TEST_F(FanControlTest, AFanWithoutAKnownFullScaleIsLeftAlone) {
    Load();
    app_->Tables().FanInfo[0].MaxPWM = -1;
    quarn::veHwMonSetFanSpeed(1, 200);
    const double before = SlotDrive(0);
    ASSERT_GT(before, 0.5);
    app_->FanControl().tmrSetFan_Timer();
    app_->FanControl().SendDuty(0, 10);
    EXPECT_DOUBLE_EQ(SlotDrive(0), before);
}

} // namespace
