// The monitoring timers of a whole Zaza run on the simulated default board,
// with the loop on a manual clock: readings after their intervals, a stopped
// fan, a blinking over-limit temperature and voltage, the history halving.
#include "app/startup/tests/StartupFixture.h"

#include "app/readings/Monitoring.h"

#include <string>

namespace {

using namespace zaza;
using zaza::testing_support::ZazaTest;

constexpr int kHalf = kHistoryLast / 2;

class MonitoringTest : public ZazaTest {
protected:
    // The board's fans stand still: every count register held at 255.
    void StopAllFans() {
        for (uint8_t reg : {0x28, 0x29, 0x2A})
            machine_->HwMonitor()->Poke(0, reg, 0xFF);
    }
    void Run(uint64_t ms) {
        machine_->Clock().Advance(ms);
        loop_->RunFor(ms);
    }
};

TEST_F(MonitoringTest, ReadingsAppearAfterTheirIntervals) {
    CZazaApp& app = Loaded();
    CForm& frm = app.frmMain();
    const AppTables& t = app.Tables();
    ASSERT_TRUE(t.FanInfo[0].Exists);
    ASSERT_TRUE(t.TempInfo[0].Exists);
    ASSERT_FALSE(t.VoltInfo.empty());
    ASSERT_TRUE(t.VoltInfo[0].Exists);

    struct Case {
        CTimer& timer;
        uint32_t interval;
        const char* label;
    } cases[] = {{app.tmrGetFan, 500, "lblCurFanSpeed"},
                 {app.tmrGetTemp, 1000, "lblCurTemp"},
                 {app.tmrGetVoltage, 1000, "lblCurVolt"}};
    for (const Case& c : cases) {
        for (const Case& d : cases)
            d.timer.SetInterval(d.interval); // a new period for every timer
        frm(c.label, 0).SetCaption("?");
        loop_->RunFor(c.interval - 1);
        EXPECT_EQ(frm(c.label, 0).Caption(), "?") << c.label;
        loop_->RunFor(1);
        EXPECT_NE(frm(c.label, 0).Caption(), "?") << c.label;
    }

    // What the labels show is the tables' reading, in the window's format.
    for (int i = 0; i < kFanSlots; ++i) {
        if (!t.FanInfo[i].Exists) continue;
        EXPECT_GT(t.FanInfo[i].CurSpeed, 0);
        EXPECT_EQ(frm("lblCurFanSpeed", i).Caption(), std::to_string(t.FanInfo[i].CurSpeed));
        EXPECT_EQ(frm("lblCurFanSpeed", i).ToolTip(),
                  "Current " + t.FanInfo[i].Label +
                      " Speed: " + std::to_string(t.FanInfo[i].CurSpeed) + " rpm");
    }
    for (int i = 0; i < kTempSlots; ++i) {
        if (!t.TempInfo[i].Exists) continue;
        EXPECT_EQ(frm("lblCurTemp", i).Caption(), Format(t.TempInfo[i].Value, 1));
        EXPECT_NEAR(t.TempInfo[i].Value, machine_->HwMonitor()->Temperature(i), 15) << i;
    }
    // Only the exact texts "VCORE" and "CPUVCORE" get three decimals; the
    // default board's "Vcore" is not one of them.
    bool sawVcore = false;
    for (size_t k = 0; k < t.VoltInfo.size(); ++k) {
        const VoltInfoEntry& e = t.VoltInfo[k];
        const bool core = e.ChipLabel == "VCORE" || e.ChipLabel == "CPUVCORE";
        if (e.ChipLabel == "Vcore") {
            sawVcore = true;
            EXPECT_EQ(frm("lblCurVolt", static_cast<int>(k)).Caption(), Format(e.Value, 2));
        }
        EXPECT_EQ(frm("lblCurVolt", static_cast<int>(k)).Caption(), Format(e.Value, core ? 3 : 2))
            << e.ChipLabel;
        ASSERT_NE(t.VoltGraphs[k], nullptr);
    }
    EXPECT_TRUE(sawVcore);
}

TEST_F(MonitoringTest, AStoppedFanShowsStopAndWarnsOnlyWithoutFanControl) {
    CZazaApp& app = Loaded();
    CForm& frm = app.frmMain();
    AppTables& t = app.Tables();
    StopAllFans();
    Run(500);
    int present = 0;
    for (int i = 0; i < kFanSlots; ++i) {
        const FanInfoEntry& e = t.FanInfo[i];
        if (!e.Exists) continue;
        ++present;
        EXPECT_EQ(e.CurSpeed, 0) << i;
        EXPECT_EQ(frm("lblCurFanSpeed", i).Caption(), "Stop") << i;
        EXPECT_EQ(frm("lblTranqoFanSpeed", i).Caption(), "Stop") << i;
        EXPECT_EQ(frm("imgFanSpeedBar", i).Width(), 10) << i;
        EXPECT_EQ(frm("imgFanSpeedBarOra", i).Width(), 10) << i;
        // Every slot starts under fan control (mode 1): no low-speed warning.
        EXPECT_NE(e.FanMode, 0);
        EXPECT_FALSE(e.SpeedWarning) << i;
        EXPECT_GT(frm("imgFanSpeedBar", i).ZPosition(), frm("imgFanSpeedBarOra", i).ZPosition());
    }
    ASSERT_GT(present, 0);

    // Control switched off: the standing fan counts as 0 rpm, below its limit.
    t.FanInfo[0].FanMode = 0;
    Run(500);
    EXPECT_TRUE(t.FanInfo[0].SpeedWarning);
    EXPECT_GT(frm("imgFanSpeedBarOra", 0).ZPosition(), frm("imgFanSpeedBar", 0).ZPosition());
    bool alarm[2] = {false, false};
    for (int k = 0; k < 4; ++k) {
        Run(500);
        const bool on = frm("lblCurFanSpeed", 0).Tag() == "1";
        alarm[on] = true;
        EXPECT_EQ(frm("lblFanLoLimit", 0).Tag(), frm("lblCurFanSpeed", 0).Tag());
    }
    EXPECT_TRUE(alarm[0] && alarm[1]) << "the labels blink";

    // The fan turns again: numbers, the normal bar in front, colours back.
    machine_->HwMonitor()->ReleaseAll();
    t.FanInfo[0].FanMode = 1;
    Run(2000);
    EXPECT_FALSE(t.FanInfo[0].SpeedWarning);
    EXPECT_EQ(frm("lblCurFanSpeed", 0).Caption(), std::to_string(t.FanInfo[0].CurSpeed));
    EXPECT_GT(t.FanInfo[0].CurSpeed, 0);
    EXPECT_GT(frm("imgFanSpeedBar", 0).ZPosition(), frm("imgFanSpeedBarOra", 0).ZPosition());
    EXPECT_EQ(frm("lblCurFanSpeed", 0).Tag(), "0");
    EXPECT_EQ(frm("lblCurFanSpeed", 0).BackColor(), kValueNormal.back);
    EXPECT_EQ(frm("lblFanLoLimit", 0).BackColor(), kLimitNormal.back);
}

TEST_F(MonitoringTest, AnOverLimitTemperatureBlinksUntilTheLimitIsRaised) {
    CZazaApp& app = Loaded();
    CForm& frm = app.frmMain();
    AppTables& t = app.Tables();
    ASSERT_TRUE(t.TempInfo[0].Exists);
    t.TempInfo[0].HiLimit = 10;
    // The face follows a change of the shown reading.
    frm("lblCurTemp", 0).SetCaption("");
    int alarms = 0, normals = 0;
    for (int k = 0; k < 8; ++k) {
        Run(500);
        CControl& value = frm("lblCurTemp", 0);
        CControl& limit = frm("lblTempHiLimit", 0);
        if (k < 2) continue; // the temperature tick first
        ASSERT_TRUE(t.TempInfo[0].OverLimit);
        EXPECT_EQ(value.Tag(), limit.Tag());
        if (value.Tag() == "1") {
            ++alarms;
            EXPECT_EQ(value.BackColor(), kAlarm.back);
            EXPECT_EQ(limit.ForeColor(), kAlarm.text);
            EXPECT_TRUE(value.Bold());
        } else {
            ++normals;
            EXPECT_EQ(value.BackColor(), kValueNormal.back);
            EXPECT_EQ(limit.BackColor(), kLimitNormal.back);
            EXPECT_FALSE(limit.Bold());
        }
        // The other temperatures stay calm.
        for (int i = 1; i < kTempSlots; ++i) {
            if (!t.TempInfo[i].Exists) continue;
            EXPECT_NE(frm("lblCurTemp", i).Tag(), "1") << i;
        }
    }
    EXPECT_EQ(alarms, 3);
    EXPECT_EQ(normals, 3);
    // The face turned hot with the next change of the reading.
    EXPECT_EQ(frm("imgTempIndex", 0).Picture(), "FACE_HOT");

    t.TempInfo[0].HiLimit = 100;
    Run(1500);
    EXPECT_FALSE(t.TempInfo[0].OverLimit);
    EXPECT_EQ(frm("lblCurTemp", 0).Tag(), "0");
    EXPECT_EQ(frm("lblCurTemp", 0).BackColor(), kValueNormal.back);
    EXPECT_EQ(frm("lblTempHiLimit", 0).BackColor(), kLimitNormal.back);
}

TEST_F(MonitoringTest, AVoltageBlinksTheLimitItCrossed) {
    CZazaApp& app = Loaded();
    CForm& frm = app.frmMain();
    AppTables& t = app.Tables();
    ASSERT_TRUE(t.VoltInfo[1].Exists);
    VoltInfoEntry& e = t.VoltInfo[1];
    const float v = e.Value;
    struct Case {
        float hi, lo;
        const char* blinking; // nullptr: only the value label
        const char* calm;
    } cases[] = {
        {v - 1, v - 2, "lblVoltHiLimit", "lblVoltLoLimit"},
        {v + 2, v + 1, "lblVoltLoLimit", "lblVoltHiLimit"},
    };
    for (const Case& c : cases) {
        e.HiLimit = c.hi;
        e.LoLimit = c.lo;
        bool seen[2] = {false, false};
        for (int k = 0; k < 6; ++k) {
            Run(500);
            if (k < 2) continue;
            ASSERT_TRUE(e.OutOfRange);
            const std::string tag = frm("lblCurVolt", 1).Tag();
            seen[tag == "1"] = true;
            EXPECT_EQ(frm(c.blinking, 1).Tag(), tag) << c.blinking;
            EXPECT_NE(frm(c.calm, 1).Tag(), "1") << c.calm;
        }
        EXPECT_TRUE(seen[0] && seen[1]) << c.blinking;
    }
    e.HiLimit = v + 1;
    e.LoLimit = v - 1;
    Run(1500);
    EXPECT_FALSE(e.OutOfRange);
    for (const char* name : {"lblCurVolt", "lblVoltHiLimit", "lblVoltLoLimit"})
        EXPECT_EQ(frm(name, 1).Tag(), "0") << name;
}

TEST_F(MonitoringTest, TheHistoryHalvesWhenItsLastElementIsWritten) {
    CZazaApp& app = Loaded();
    AppTables& t = app.Tables();
    CMonitoring& mon = app.Monitoring();
    for (CTimer* other : {&app.tmrGetFan, &app.tmrGetVoltage, &app.tmrShowWarning})
        other->SetEnabled(false);
    ASSERT_TRUE(t.TempInfo[0].Exists);

    // A history with pairs that round both ways: (2j-1, 2j) hold 40 + j % 3
    // and that plus 1, so the averages are x.5 and go to the even neighbour.
    for (TempInfoEntry& e : t.TempInfo) {
        e.History[0] = 99;
        for (int j = 1; j <= kHalf; ++j) {
            e.History[2 * j - 1] = static_cast<int16_t>(40 + j % 3);
            e.History[2 * j] = static_cast<int16_t>(41 + j % 3);
        }
    }
    mon.SetHistoryPos(kHistoryLast + 1);
    app.tmrGetTemp.SetInterval(1000);
    Run(1000);
    EXPECT_EQ(mon.HistoryPos(), kHalf + 1);
    for (const TempInfoEntry& e : t.TempInfo) {
        if (!e.Exists) continue;
        EXPECT_EQ(e.History[0], 99);
        for (int j = 1; j <= kHalf; ++j) {
            const int lower = 40 + j % 3; // average lower + 0.5
            const int even = lower % 2 == 0 ? lower : lower + 1;
            ASSERT_EQ(e.History[j], even) << j;
        }
        for (int j = kHalf + 1; j <= kHistoryLast; ++j)
            ASSERT_EQ(e.History[j], 0) << j;
    }
    // Writing goes on after the kept half.
    Run(1000);
    EXPECT_EQ(mon.HistoryPos(), kHalf + 2);
    EXPECT_EQ(t.TempInfo[0].History[kHalf + 1],
              static_cast<int16_t>(RoundHalfEven(t.TempInfo[0].Value)));
}

TEST_F(MonitoringTest, EightHoursOfOneSecondTicksFillTheHistoryAndTheNextTickHalvesIt) {
    CZazaApp& app = Loaded();
    AppTables& t = app.Tables();
    CMonitoring& mon = app.Monitoring();
    for (CTimer* other : {&app.tmrGetFan, &app.tmrGetVoltage, &app.tmrShowWarning, &app.tmrSetFan,
                          &app.tmrMaintainSpeed, &app.tmrFinalProtect, &app.tmrUpdateCpuSpeed})
        other->SetEnabled(false);
    mon.SetHistoryPos(0);
    for (TempInfoEntry& e : t.TempInfo)
        std::fill(e.History.begin(), e.History.end(), 0);
    app.tmrGetTemp.SetInterval(1000);
    for (int k = 0; k < kHistoryLast + 1; ++k)
        Run(1000);
    EXPECT_EQ(mon.HistoryPos(), kHistoryLast + 1);
    ASSERT_NE(t.TempInfo[0].History[kHistoryLast], 0);
    const int16_t a = t.TempInfo[0].History[1], b = t.TempInfo[0].History[2];
    Run(1000);
    EXPECT_EQ(mon.HistoryPos(), kHalf + 1);
    EXPECT_EQ(t.TempInfo[0].History[1], static_cast<int16_t>(RoundHalfEven((a + b) / 2.0)));
    EXPECT_EQ(t.TempInfo[0].History[kHalf + 1], 0);
    EXPECT_EQ(t.TempInfo[0].History[kHistoryLast], 0);
}

} // namespace

namespace {

TEST_F(MonitoringTest, FullSpeedFollowsFasterReadingsAndImplausibleReadingsCountAsZero) {
    CZazaApp& app = Loaded();
    CForm& frm = app.frmMain();
    AppTables& t = app.Tables();
    ASSERT_TRUE(t.FanInfo[0].Exists);
    FanInfoEntry& e = t.FanInfo[0];
    Run(500);
    const int32_t speed = e.CurSpeed;
    ASSERT_GT(speed, 1000);

    // A faster reading below 1.5 x the full speed becomes the full speed.
    e.FullSpeed = static_cast<int32_t>(speed * 0.8);
    Run(500);
    EXPECT_NEAR(e.FullSpeed, speed, speed * 0.05);
    EXPECT_EQ(e.FullSpeed, e.CurSpeed);
    EXPECT_NEAR(frm("imgFanSpeedBar", 0).Width(), frm("picFanSpeedBar", 0).Width(), 1);

    // Readings above 1.5 x the full speed are misreadings: 0, not "Stop".
    e.FullSpeed = speed / 2;
    Run(500);
    EXPECT_EQ(e.CurSpeed, 0);
    EXPECT_EQ(e.FullSpeed, speed / 2);
    EXPECT_EQ(frm("lblCurFanSpeed", 0).Caption(), "0");
    EXPECT_EQ(frm("imgFanSpeedBar", 0).Width(), 0);
}

TEST_F(MonitoringTest, TheFanControlPageAnimatesControllableFansByTheirShareOfFullSpeed) {
    CZazaApp& app = Loaded();
    CForm& frm = app.frmMain();
    AppTables& t = app.Tables();
    CMonitoring& mon = app.Monitoring();
    int slot = -1;
    for (int i = 0; i < kFanSlots && slot < 0; ++i)
        if (t.FanInfo[i].Exists && t.FanInfo[i].Controllable) slot = i;
    ASSERT_GE(slot, 0);
    frm("SSTab1").SetSelectedTab(kPageTranqo);
    ASSERT_EQ(frm("SSTab1").SelectedTab(), kPageTranqo);
    for (CTimer* other : {&app.tmrSetFan, &app.tmrMaintainSpeed, &app.tmrFinalProtect})
        other->SetEnabled(false);
    Run(500);
    const int32_t speed = t.FanInfo[slot].CurSpeed;
    ASSERT_GT(speed, 0);
    struct Case {
        double fullShare; // FullSpeed as a share of the fan's speed
        const char* file;
    } cases[] = {{1.0, "AniFan01.GIF"}, {1.2, "AniFan02.GIF"}, {1.45, "AniFan03.GIF"}};
    for (const Case& c : cases) {
        t.FanInfo[slot].FullSpeed = static_cast<int32_t>(speed * c.fullShare);
        Run(500);
        EXPECT_EQ(frm("aniFan", slot).Picture(), mon.ProgramFolder + "\\Pics\\" + c.file)
            << c.fullShare;
        EXPECT_FALSE(frm("imgFanStopped", slot).Visible());
    }
    StopAllFans();
    Run(500);
    EXPECT_TRUE(frm("imgFanStopped", slot).Visible());
}

TEST_F(MonitoringTest, TemperaturesShowInFahrenheitButWarnInCelsius) {
    CZazaApp& app = Loaded();
    CForm& frm = app.frmMain();
    AppTables& t = app.Tables();
    ASSERT_TRUE(t.TempInfo[0].Exists);
    frm("chkShowTempInF").SetChecked(1);
    // 45 degrees Celsius is 113 Fahrenheit: a limit of 100 is below the shown
    // number but above the reading.
    t.TempInfo[0].HiLimit = 100;
    Run(1000);
    EXPECT_EQ(frm("lblCurTemp", 0).Caption(), Format(t.TempInfo[0].Value * 1.8 + 32, 1));
    EXPECT_FALSE(t.TempInfo[0].OverLimit);
}

} // namespace
