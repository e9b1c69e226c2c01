// The warnings of a whole Zaza run on the simulated default board: the
// looping warning sound and its choice, the limit and interval editors, and
// the final-protection notice of an over-hot CPU.
#include "app/fans/FanControl.h"
#include "app/readings/LimitEditors.h"
#include "app/readings/Notices.h"
#include "app/ui/Sounds.h"
#include "app/readings/WarningSound.h"
#include "app/startup/tests/StartupFixture.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace zaza;
using zaza::testing_support::ReadFile;
using zaza::testing_support::WriteFile;
using zaza::testing_support::ZazaTest;

constexpr int kWolf = kCustomSound - 1;

std::vector<uint8_t> Embedded(int k) {
    return WaveFile(SynthesiseWarning(k));
}

std::string Text(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

class WarningsTest : public ZazaTest {
protected:
    std::string General(const char* key) { return CSettings().Get(keys::kGeneral, key, "unset"); }
    CControl& Wave() { return app_->frmMain()("cboSelectWave"); }
    // A temperature reading and a warning tick, as the timers run them.
    void Ticks() {
        app_->Monitoring().GetTemp_Tick();
        app_->Monitoring().ShowWarning_Tick();
    }
    // The debug window's action texts.
    std::vector<std::string> Trace() {
        std::vector<std::string> rows;
        for (const auto& r : app_->frmDebug()("lvwDebug").Rows())
            if (!r.empty()) rows.push_back(r[0]);
        return rows;
    }
    bool Traced(const std::string& text) {
        for (const std::string& r : Trace())
            if (r == text) return true;
        return false;
    }
};

// --- The warning sound --------------------------------------------------------

TEST_F(WarningsTest, SoundStartsWithAWarningLoopsUntouchedAndStopsAtTheFirstQuietTick) {
    CZazaApp& app = Loaded();
    TempInfoEntry& cpu = app.Tables().TempInfo[0];
    ASSERT_TRUE(cpu.Exists);
    ASSERT_EQ(app.frmMain()("chkWarningSound").Checked(), 1) << "on by default";
    // The default choice is the first embedded sound.
    EXPECT_EQ(Wave().ListIndex(), 0);
    EXPECT_EQ(app.WarningSound().Image(), Embedded(1));

    Ticks();
    EXPECT_EQ(shell_.soundStarts, 0) << "no warning, no sound";
    EXPECT_FALSE(shell_.soundPlaying);

    const float limit = cpu.HiLimit;
    cpu.HiLimit = 1;
    Ticks();
    EXPECT_EQ(shell_.soundStarts, 1) << "the first warning tick starts it";
    EXPECT_TRUE(shell_.soundPlaying);
    EXPECT_EQ(shell_.soundFlags, 0x1Du);
    EXPECT_EQ(shell_.soundBytes, Embedded(1).size());
    for (int k = 0; k < 5; ++k)
        Ticks();
    EXPECT_EQ(shell_.soundStarts, 1) << "never restarted while it plays";
    EXPECT_TRUE(shell_.soundPlaying);

    cpu.HiLimit = limit;
    Ticks();
    EXPECT_FALSE(shell_.soundPlaying) << "the first quiet tick stops it";

    // With the option off a warning is silent.
    app.frmMain()("chkWarningSound").SetChecked(0);
    cpu.HiLimit = 1;
    const int starts = shell_.soundStarts;
    for (int k = 0; k < 3; ++k)
        Ticks();
    EXPECT_EQ(shell_.soundStarts, starts);
    EXPECT_FALSE(shell_.soundPlaying);
    // And the running timers do the same as the direct ticks.
    app.frmMain()("chkWarningSound").SetChecked(1);
    loop_->RunFor(1000);
    EXPECT_TRUE(shell_.soundPlaying);
    cpu.HiLimit = limit;
    loop_->RunFor(1000);
    EXPECT_FALSE(shell_.soundPlaying);
}

TEST_F(WarningsTest, EachEmbeddedChoiceLoadsItsSoundSavesItAndForgetsTheFile) {
    CZazaApp& app = Loaded();
    EXPECT_EQ(Wave().Items().size(), 8u);
    EXPECT_EQ(Wave().Items()[7].text, "Customize...");
    for (int k = kWolf; k >= 0; --k) {
        CSettings().Save(keys::kGeneral, keys::kWavePath, "C:\\old.wav");
        Wave().SetListIndex(k);
        EXPECT_EQ(app.WarningSound().Image(), Embedded(k + 1)) << Wave().Items()[k].text;
        EXPECT_EQ(General(keys::kWaveFile), std::to_string(k + 1));
        EXPECT_EQ(General(keys::kWavePath), "unset") << "deleted, not emptied";
    }
    EXPECT_EQ(shell_.fileDialogs, 0);
    // A new choice while the old one plays stops it first: it plays from the
    // memory that is replaced.
    app.WarningSound().WarningSound_Play(true);
    ASSERT_TRUE(shell_.soundPlaying);
    Wave().SetListIndex(3);
    EXPECT_FALSE(shell_.soundPlaying);

    // The next start selects the saved entry and loads its sound.
    CZazaApp& again = Loaded();
    EXPECT_EQ(again.frmMain()("cboSelectWave").ListIndex(), 3);
    EXPECT_EQ(again.WarningSound().Image(), Embedded(4));
}

TEST_F(WarningsTest, CustomizeCancelledFallsBackToWolf) {
    testOs_.documents = "C:\\Users\\me\\Documents";
    CZazaApp& app = Loaded();
    Wave().SetListIndex(kCustomSound);
    ASSERT_EQ(shell_.fileDialogs, 1);
    EXPECT_EQ(shell_.lastDialog.title, "Select WAVE File...");
    EXPECT_EQ(shell_.lastDialog.filter, "Wave File (*.WAV)|*.Wav");
    EXPECT_EQ(shell_.lastDialog.folder, "C:\\Users\\me\\Documents");
    EXPECT_EQ(Wave().ListIndex(), kWolf);
    EXPECT_EQ(Wave().Items()[kWolf].text, "Wolf");
    EXPECT_EQ(app.WarningSound().Image(), Embedded(7));
    EXPECT_EQ(General(keys::kWaveFile), "7");
    EXPECT_TRUE(testOs_.messages.empty());
}

TEST_F(WarningsTest, ChosenFileLoadsIsSavedAndAMissingSavedFileAsksAgain) {
    const std::string path = Dir() + "/alarm.wav";
    const std::vector<uint8_t> sound = WaveFile({0, 2000, -2000, 1000, 0});
    WriteFile(path, Text(sound));
    CZazaApp& app = Loaded();
    shell_.dialogAnswer = path;
    Wave().SetListIndex(kCustomSound);
    EXPECT_EQ(shell_.fileDialogs, 1);
    EXPECT_EQ(app.WarningSound().Image(), sound);
    EXPECT_EQ(General(keys::kWavePath), path);
    EXPECT_EQ(General(keys::kWaveFile), "8");

    // The next start takes the saved file without asking.
    shell_.dialogAnswer.clear();
    CZazaApp& second = Loaded();
    EXPECT_EQ(shell_.fileDialogs, 1);
    EXPECT_EQ(second.frmMain()("cboSelectWave").ListIndex(), kCustomSound);
    EXPECT_EQ(second.WarningSound().Image(), sound);

    // Gone by the start after: the dialog opens; cancelled, the wolf howls.
    std::remove(path.c_str());
    CZazaApp& third = Loaded();
    EXPECT_EQ(shell_.fileDialogs, 2);
    EXPECT_EQ(third.frmMain()("cboSelectWave").ListIndex(), kWolf);
    EXPECT_EQ(third.WarningSound().Image(), Embedded(7));
    EXPECT_EQ(General(keys::kWaveFile), "7");
    EXPECT_EQ(General(keys::kWavePath), "unset");
}

TEST_F(WarningsTest, AnUnusableFileKeepsThePreviousSoundAndSaysWhy) {
    const std::string bad = Dir() + "/notes.wav";
    WriteFile(bad, "This is a text file, not a sound.");
    const std::string cut = Dir() + "/cut.wav";
    const std::vector<uint8_t> whole = Embedded(2);
    WriteFile(cut, Text(std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2)));
    const std::string huge = Dir() + "/huge.wav";
    {
        std::ofstream f(huge, std::ios::binary);
        f.write(reinterpret_cast<const char*>(whole.data()), 44);
        f.seekp(static_cast<std::streamoff>(kMaxSoundFileBytes) + 1);
        f.put('\0');
    }
    struct Case {
        std::string path;
        const char* why;
    } cases[] = {{bad, "it is not a WAVE sound file"},
                 {cut, "the file is cut short"},
                 {huge, "it is larger than 32 MB"},
                 {Dir() + "/vanished.wav", "it cannot be read"}};
    CZazaApp& app = Loaded();
    Wave().SetListIndex(2);
    for (const Case& c : cases) {
        testOs_.messages.clear();
        shell_.dialogAnswer = c.path;
        Wave().SetListIndex(kCustomSound);
        ASSERT_EQ(testOs_.messages.size(), 1u) << c.path;
        EXPECT_NE(testOs_.messages[0].find(c.path), std::string::npos) << testOs_.messages[0];
        EXPECT_NE(testOs_.messages[0].find(c.why), std::string::npos) << testOs_.messages[0];
        EXPECT_EQ(Wave().ListIndex(), 2) << "back to the sound it had";
        EXPECT_EQ(app.WarningSound().Image(), Embedded(3)) << c.path;
        EXPECT_EQ(General(keys::kWavePath), "unset") << c.path;
        EXPECT_EQ(General(keys::kWaveFile), "3") << c.path;
    }

    // A saved file that went bad since: told at start, the wolf instead.
    CSettings().Save(keys::kGeneral, keys::kWaveFile, "8");
    CSettings().Save(keys::kGeneral, keys::kWavePath, bad);
    testOs_.messages.clear();
    CZazaApp& next = Loaded();
    EXPECT_EQ(testOs_.messages.size(), 1u);
    EXPECT_EQ(next.frmMain()("cboSelectWave").ListIndex(), kWolf);
    EXPECT_EQ(next.WarningSound().Image(), Embedded(7));
}

// --- Limit and interval editors -------------------------------------------------

TEST_F(WarningsTest, IntervalEditorsStepATenthUpToOneSecondAndAHalfAbove) {
    CZazaApp& app = Loaded();
    CForm& frm = app.frmMain();
    CTimer* timers[3] = {&app.tmrGetFan, &app.tmrGetTemp, &app.tmrGetVoltage};
    const char* keysOf[3] = {keys::kIntervalFan, keys::kIntervalTemp, keys::kIntervalVolt};
    for (int k = 0; k < 3; ++k) {
        CControl& upd = frm("updInterval", k);
        for (int direction : {+1, -1}) {
            upd.SetValue(1000);
            EXPECT_EQ(frm("lblInterval", k).Caption(), "1.0");
            upd.Step(direction);
            const char* shown = direction > 0 ? "1.5" : "0.9";
            EXPECT_EQ(frm("lblInterval", k).Caption(), shown) << k;
            EXPECT_EQ(timers[k]->Interval(), direction > 0 ? 1500u : 900u) << k;
            EXPECT_EQ(General(keysOf[k]), shown) << k;
        }
    }
    // The ends of the range hold.
    CControl& fan = frm("updInterval", 0);
    fan.SetValue(100);
    fan.Step(-1);
    EXPECT_EQ(fan.Value(), 100);
    fan.SetValue(60000);
    fan.Step(+1);
    EXPECT_EQ(frm("lblInterval", 0).Caption(), "60.0");
    // The saved text is what the next start reads.
    CZazaApp& again = Loaded();
    EXPECT_EQ(again.tmrGetFan.Interval(), 60000u);
    EXPECT_EQ(again.frmMain()("lblInterval", 1).Caption(), "0.9");
}

TEST_F(WarningsTest, TemperatureLimitInTheShownUnitIsKeptInCelsius) {
    CZazaApp& app = Loaded();
    CForm& frm = app.frmMain();
    TempInfoEntry& cpu = app.Tables().TempInfo[0];
    ASSERT_TRUE(cpu.Exists);
    cpu.Value = 60; // between the middle face and the limit
    struct Case {
        bool fahrenheit;
        int shown;
        double celsius;
        const char* saved;
        const char* face;
    } cases[] = {
        {false, 75, 75, "75", "FACE_MID"}, {false, 60, 60, "60", "FACE_HOT"},
        {true, 158, 70, "70", "FACE_MID"}, {true, 150, 65.5556, "65.55556", "FACE_MID"},
        {true, 122, 50, "50", "FACE_HOT"}, {false, 212, 212, "212", "FACE_MID"},
        {false, 0, 0, "0", "FACE_HOT"},
    };
    for (const Case& c : cases) {
        frm("chkShowTempInF").SetChecked(c.fahrenheit ? 1 : 0);
        frm("lblC", 0).SetCaption(c.fahrenheit ? "\xB0"
                                                 "F"
                                               : "\xB0"
                                                 "C");
        frm("updTempHiLimit", 0).SetValue(c.shown);
        EXPECT_NEAR(cpu.HiLimit, c.celsius, 1e-3) << c.shown;
        EXPECT_EQ(CSettings().Get(keys::kTemp, "TEMP1_HiLimit"), c.saved) << c.shown;
        EXPECT_EQ(frm("lblTempHiLimit", 0).Caption(), std::to_string(c.shown));
        EXPECT_EQ(frm("lblTempHiLimit", 0).ToolTip(),
                  cpu.Label + " Temperature Warning at: " + std::to_string(c.shown) +
                      frm("lblC", 0).Caption());
        const CControl& bar = frm("imgTempBar", 0);
        const CControl& mark = frm("picTempLimit", 0);
        EXPECT_NEAR(mark.Left() + mark.Width() / 2.0, ScaleToBar(bar, cpu.HiLimit), 1) << c.shown;
        EXPECT_EQ(frm("imgTempIndex", 0).Picture(), c.face) << c.shown;
    }
    // A limit over the reading makes no warning; at the reading it does.
    frm("chkShowTempInF").SetChecked(0);
    frm("updTempHiLimit", 0).SetValue(99);
    app.Monitoring().GetTemp_Tick();
    EXPECT_FALSE(cpu.OverLimit);
    frm("updTempHiLimit", 0).SetValue(1);
    app.Monitoring().GetTemp_Tick();
    EXPECT_TRUE(cpu.OverLimit);
}

TEST_F(WarningsTest, FanLowLimitEditorSetsTheWarningLimit) {
    CZazaApp& app = Loaded();
    CForm& frm = app.frmMain();
    FanInfoEntry& fan = app.Tables().FanInfo[0];
    ASSERT_TRUE(fan.Exists);
    CControl& upd = frm("updFanLoLimit", 0);
    EXPECT_EQ(upd.Value(), 1500);
    upd.Step(+1);
    EXPECT_EQ(fan.LoLimit, 1600);
    EXPECT_EQ(frm("lblFanLoLimit", 0).Caption(), "1600");
    EXPECT_EQ(frm("lblFanLoLimit", 0).ToolTip(), fan.Label + " Speed Warning at: 1600 rpm");
    EXPECT_EQ(CSettings().Get(keys::kFan, "FAN1_LoLimit"), "1600");
    upd.SetValue(20000);
    EXPECT_EQ(fan.LoLimit, 10000);
    upd.SetValue(0);
    EXPECT_EQ(fan.LoLimit, 500);
    // A limit above the fan's speed warns once its control is off.
    upd.SetValue(10000);
    fan.FanMode = 0;
    app.Monitoring().GetFan_Tick();
    EXPECT_TRUE(fan.SpeedWarning);
}

TEST_F(WarningsTest, VoltageLimitsInMillivoltsFollowEachOtherAndTheGraph) {
    CZazaApp& app = Loaded();
    CForm& frm = app.frmMain();
    AppTables& t = app.Tables();
    int row = -1;
    for (size_t k = 0; k < t.VoltInfo.size(); ++k)
        if (t.VoltInfo[k].Label == "+12V") row = static_cast<int>(k);
    ASSERT_GE(row, 0);
    VoltInfoEntry& e = t.VoltInfo[row];
    ASSERT_GT(e.Nominal, 0);
    const int n = row + 1;
    CControl& hi = frm("updVoltHiLimit", row);
    CControl& lo = frm("updVoltLoLimit", row);
    ASSERT_EQ(hi.Value(), 13200);
    ASSERT_EQ(lo.Value(), 10800);

    hi.Step(+1);
    EXPECT_FLOAT_EQ(e.HiLimit, 13.21f);
    EXPECT_EQ(frm("lblVoltHiLimit", row).Caption(), "13.21");
    EXPECT_EQ(frm("lblVoltHiLimit", row).ToolTip(), "Voltage Hi-Limit Warning at: 13.21V");
    EXPECT_EQ(CSettings().Get(keys::kVoltage, keys::VoltHiLimitKey(n)), "13.21");
    EXPECT_FLOAT_EQ(t.VoltGraphs[row]->HiLimit(), 13.21f);
    EXPECT_EQ(hi.Min(), lo.Value()) << "a high change puts the high minimum at the low value";
    lo.Step(-1);
    EXPECT_FLOAT_EQ(e.LoLimit, 10.79f);
    EXPECT_EQ(frm("lblVoltLoLimit", row).Caption(), "10.79");
    EXPECT_EQ(CSettings().Get(keys::kVoltage, keys::VoltLoLimitKey(n)), "10.79");
    EXPECT_FLOAT_EQ(t.VoltGraphs[row]->LoLimit(), 10.79f);
    EXPECT_EQ(lo.Max(), hi.Value()) << "a low change puts the low maximum at the high value";

    // However far one is pushed towards the other, they never pass.
    for (int k = 0; k < 400; ++k)
        lo.Step(+1);
    for (int k = 0; k < 400; ++k)
        hi.Step(-1);
    EXPECT_GE(hi.Value(), lo.Value());
    EXPECT_GE(e.HiLimit, e.LoLimit);
    EXPECT_EQ(frm("lblVoltHiLimit", row).Caption(), Format(hi.Value() / 1000.0, 2));
    EXPECT_EQ(CSettings().Get(keys::kVoltage, keys::VoltHiLimitKey(n)),
              Format(hi.Value() / 1000.0, 2));
}

// The mouse over a voltage graph: its tip gives the current reading, the
// core voltage to the millivolt and the others to the hundredth.
TEST_F(WarningsTest, VoltageGraphTipShowsTheCurrentReading) {
    CZazaApp& app = Loaded();
    CForm& frm = app.frmMain();
    AppTables& t = app.Tables();
    ASSERT_GT(t.VoltInfo.size(), 1u);
    // The first reading stands for the processor's core, by its chip label.
    t.VoltInfo[0].ChipLabel = "CPUVCORE";
    t.VoltInfo[1].ChipLabel = "VIN1";
    bool sawCore = false;
    for (size_t row = 0; row < t.VoltInfo.size() && row < 8; ++row) {
        VoltInfoEntry& e = t.VoltInfo[row];
        e.Value = 1.23456f;
        CControl& graph = frm("picVoltWaveForm", static_cast<int>(row));
        graph.DoMouse(1, MouseEvent{});
        const bool core = e.ChipLabel == "VCORE" || e.ChipLabel == "CPUVCORE";
        sawCore |= core;
        EXPECT_EQ(graph.ToolTip(),
                  "Current " + e.Label + " Voltage: " + (core ? "1.235" : "1.23") + "V")
            << e.ChipLabel;
    }
    EXPECT_TRUE(sawCore);
}

TEST_F(WarningsTest, VoltagePageSwitchTogglesThePages) {
    CZazaApp& app = Loaded();
    CForm& frm = app.frmMain();
    ASSERT_GT(app.Tables().VoltInfo.size(), 4u);
    CControl& swap = frm("updVoltSwap");
    ASSERT_TRUE(swap.Enabled());
    EXPECT_TRUE(frm("fraVoltage", 0).Visible());
    EXPECT_FALSE(frm("fraVoltage", 1).Visible());
    // Either arrow shows the other page, from the start and every time.
    for (int direction : {-1, -1, +1, +1, -1, +1}) {
        const bool firstShown = frm("fraVoltage", 0).Visible();
        swap.Step(direction);
        EXPECT_NE(frm("fraVoltage", 0).Visible(), firstShown) << direction;
        EXPECT_EQ(frm("fraVoltage", 1).Visible(), firstShown) << direction;
    }
}

TEST_F(WarningsTest, DebugModeLogsEveryLimitChange) {
    WriteFile(Dir() + "/" + kTraceMarkerFile, "");
    CZazaApp& app = Loaded();
    ASSERT_TRUE(app.DebugMode());
    CForm& frm = app.frmMain();
    const AppTables& t = app.Tables();
    frm("updFanLoLimit", 0).SetValue(2100);
    frm("updTempHiLimit", 0).SetValue(66);
    frm("updVoltHiLimit", 0).Step(-1);
    frm("updVoltLoLimit", 0).Step(+1);
    const VoltInfoEntry& v = t.VoltInfo[0];
    for (const std::string& line : {t.FanInfo[0].Label + ".LoLimit Changed = 2100",
                                    t.TempInfo[0].Label + ".HiLimit Changed = 66.0",
                                    v.Label + ".HiLimit Changed = " + Format(v.HiLimit, 2),
                                    v.Label + ".LoLimit Changed = " + Format(v.LoLimit, 2)})
        EXPECT_TRUE(Traced(line)) << line;
}

// --- Notices ------------------------------------------------------------------------

// The CPU over 80 degrees: the protection tick opens the notice; it stays
// while a fan slot has no mode and the tick that finds every fan with a mode
// again closes it.
TEST_F(WarningsTest, FinalProtectionNoticeOpensOnceAndClosesWhenEveryFanHasAMode) {
    CZazaApp& app = Loaded();
    AppTables& t = app.Tables();
    ASSERT_EQ(t.TempInfo[0].ChipLabel.compare(0, 3, "CPU"), 0);
    t.FanInfo[2].FanMode = 0;
    t.TempInfo[0].Value = 85;
    app.FanControl().tmrFinalProtect_Timer();
    ASSERT_EQ(app.Notices().Open(kNoticeFinalProtect).size(), 1u);
    CForm& notice = *app.Notices().Open(kNoticeFinalProtect)[0];
    EXPECT_EQ(notice.Owner(), &app.frmMain());
    EXPECT_NE(notice("lblMessage").Caption().find("temperature limitation at "), std::string::npos);
    app.FanControl().tmrFinalProtect_Timer();
    EXPECT_EQ(app.Notices().Open(kNoticeFinalProtect).size(), 1u) << "one at a time";

    t.FanInfo[2].FanMode = 1;
    t.TempInfo[0].Value = 50;
    app.FanControl().tmrFinalProtect_Timer();
    EXPECT_TRUE(app.Notices().Open(kNoticeFinalProtect).empty());
    // The other kinds through the application, as the fan-control page and
    // the calibration call them; suppressed by the user's earlier OK.
    app.ShowNotice(kNoticeCalibration);
    ASSERT_EQ(app.Notices().Open(kNoticeCalibration).size(), 1u);
    CForm& cal = *app.Notices().Open(kNoticeCalibration)[0];
    cal("chkDontShow").SetChecked(1);
    cal("cmdOK").DoClick();
    EXPECT_EQ(General(keys::kDontShowCalibration), "1");
    app.ShowNotice(kNoticeCalibration);
    EXPECT_TRUE(app.Notices().Open(kNoticeCalibration).empty());
    // The end unloads every notice.
    app.ShowNotice(kNoticeZeroSpeed);
    CForm& zero = *app.Notices().Open(kNoticeZeroSpeed)[0];
    app.End_Proc();
    EXPECT_FALSE(zero.Visible());
}

} // namespace
