// Calibration runs in the real application over simulated boards whose fans
// differ: a W83627HF board (8-bit duty at 0x5A for the CPU fan of slot 0,
// 0x5B for the system fan of slot 1) whose CPU fan stalls below 30 % duty
// and needs 45 % to start, and whose system fan turns at any duty; and an
// IT8712F board (full scale 127, duty in bits 6-0 of 0x15 for slot 0). The
// window's clock moves the board's clock, so a run takes its minutes of
// board time in a fraction of a second. The duties are read back from the
// chip's port trace: what the silicon received, in order.
#include "app/fans/Calibration.h"
#include "app/startup/Discovery.h"
#include "app/fans/FanControl.h"
#include "app/fans/frmCalibrate.h"
#include "app/startup/tests/StartupFixture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zaza;
using zaza::testing_support::CBoardClock;
using zaza::testing_support::WriteFile;
using zaza::testing_support::ZazaTest;

// Fans with a short lag, so that each point is measured settled.
const char kWinbondBoard[] = "chip = W83627HF\n"
                             "bios = 845PE-MAX R1.02 11/20/2003 Velto Computer Inc.\n"
                             "south_bridge = ich4\n"
                             "fan1.rpm = 4200\nfan1.stall = 0.30\nfan1.start = 0.45\n"
                             "fan1.lag_ms = 50\n"
                             "fan2.rpm = 2400\nfan2.stall = 0\nfan2.start = 0\nfan2.lag_ms = 50\n"
                             "fan3.rpm = 1900\n"
                             "temp1.c = 31\ntemp1.rise = 7\ntemp1.fan = 2\n"
                             "temp2.c = 47\ntemp2.rise = 20\ntemp2.fan = 1\n"
                             "temp3.c = 36\ntemp3.fan = 3\n";
const char kIteBoard[] = "chip = IT8712F\nconfig_port = 0x4E\n"
                         "bios = NF2-ULTRA R1.02 11/20/2003 Velto Computer Inc.\n"
                         "south_bridge = mcp2\n"
                         "fan1.rpm = 4000\nfan1.stall = 0.20\nfan1.start = 0.30\nfan1.lag_ms = 50\n"
                         "fan2.rpm = 2700\nfan3.rpm = 2300\n"
                         "temp1.c = 44\ntemp1.rise = 20\ntemp2.c = 33\ntemp3.c = 37\n";

constexpr uint16_t kAddressPort = 0x295, kDataPort = 0x296;

struct FanCase {
    const char* name;
    const char* profile;
    int slot;
    uint8_t outputRegister;
    int maxPwm;
    double startDuty; // the fan's start drive (0-1); 0: turns at any duty
    double rpm;       // speed at full drive
};

const FanCase kWinbondStall = {"stalls below 30%", kWinbondBoard, 0, 0x5A, 255, 0.45, 4200};
const FanCase kWinbondNeverStops = {"never stops", kWinbondBoard, 1, 0x5B, 255, 0, 2400};
const FanCase kIte = {"ITE full scale 127", kIteBoard, 0, 0x15, 127, 0.30, 4000};

class CalibrationTest : public ZazaTest {
protected:
    void TearDown() override {
        probe_.reset();
        app_.reset();
        loop_.reset();
        ZazaTest::TearDown();
    }

    // The application loaded on the case's board, the fan-control page open.
    CZazaApp& Load(const FanCase& c) {
        const std::string path = Dir() + "/calibration.board";
        WriteFile(path, c.profile);
        AttachBoard(path);
        quarn::ResetBindings();
        CSettings().DeleteAll();
        app_.reset();
        probe_.reset();
        clock_ = std::make_unique<CBoardClock>(*machine_);
        loop_ = std::make_unique<CEventLoop>(*clock_);
        app_ = std::make_unique<CZazaApp>(backend_, *loop_, shell_, Dir() + "/no-trace.txt");
        EXPECT_TRUE(app_->Form_Load());
        const FanInfoEntry& fan = app_->Tables().FanInfo[c.slot];
        EXPECT_TRUE(fan.Exists && fan.Controllable);
        EXPECT_EQ(fan.MaxPWM, c.maxPwm);
        app_->frmMain()("SSTab1").SetSelectedTab(kPageTranqo);
        return *app_;
    }

    // Runs the handler every 40 ms of window time while a run lasts.
    void Probe(std::function<void()> tick) {
        probe_ = std::make_unique<CTimer>(*loop_, "probe");
        probe_->Tick = std::move(tick);
        probe_->SetInterval(40);
        probe_->SetEnabled(true);
    }

    // Clicks the fan's Calibrate button with the port trace on; the duties
    // the fan's output register received, in order.
    std::vector<int> Calibrate(const FanCase& c) {
        sim::CPortSpace& ports = machine_->Ports();
        ports.ClearTrace();
        ports.StartTrace();
        app_->frmMain()("btnCalibrate", c.slot).DoClick();
        ports.StopTrace();
        std::vector<int> duties;
        int address = -1;
        for (const sim::PortAccess& a : ports.Trace()) {
            if (!a.write) continue;
            if (a.port == kAddressPort) address = static_cast<int>(a.value & 0xFF);
            if (a.port == kDataPort && address == c.outputRegister)
                duties.push_back(static_cast<int>(a.value & (c.maxPwm == 127 ? 0x7F : 0xFF)));
        }
        ports.ClearTrace();
        return duties;
    }

    CControl& List() { return app_->Calibration().frmCalibrate()("lvwPWMTable"); }
    CControl& Main(const char* name, int index = -1) { return app_->frmMain()(name, index); }
    std::string Stored(const std::string& section, const std::string& key) {
        return app_->Settings().Get(section, key, "<none>");
    }
    // The count register of the fan held at "standing" (a seized fan).
    void HoldStanding(const FanCase& c) {
        const uint8_t reg = c.maxPwm == 127 ? 0x0D : 0x28;
        machine_->HwMonitor()->Poke(0, static_cast<uint8_t>(reg + (c.slot == 0 ? 0 : 1)), 0xFF);
    }

    std::unique_ptr<CBoardClock> clock_;
    std::unique_ptr<CTimer> probe_;
};

std::vector<int> Expected(const FanCase& c) {
    std::vector<int> d{c.maxPwm}; // the spin-up to full duty
    for (Sweep s : {Sweep::Falling, Sweep::Rising})
        for (int duty : SweepDuties(c.maxPwm, s))
            d.push_back(duty);
    return d;
}

// A completed run on each kind of fan: the chip receives the full duty and
// then exactly the sweeps' duties, in order, and nothing else (neither the
// mode's timer nor the restart timer touches the fan); the list has a row
// per falling point and two more; the table holds the fan's real curve, the
// start-up duty is the first rising duty at which the fan really starts,
// and the settings hold the table and the fan's new fields.
TEST_F(CalibrationTest, CompletedRunMeasuresTheSweepsAndStoresWhatTheFanHas) {
    for (const FanCase* c : {&kWinbondStall, &kWinbondNeverStops, &kIte}) {
        SCOPED_TRACE(c->name);
        CZazaApp& app = Load(*c);
        shell_.boxes.clear();
        const std::vector<int> duties = Calibrate(*c);
        EXPECT_EQ(duties, Expected(*c));
        const FanInfoEntry& fan = app.Tables().FanInfo[c->slot];
        const FanTableEntry& table = app.Tables().FanTable[c->slot];
        ASSERT_EQ(table.DownRPM.size(), static_cast<size_t>(c->maxPwm) + 1);

        const size_t points = SweepDuties(c->maxPwm, Sweep::Falling).size();
        EXPECT_EQ(List().Rows().size(), points + 2);
        EXPECT_TRUE(fan.Calibrated);

        // The falling curve: the fan's linear speed where it turns.
        for (int duty : {c->maxPwm, c->maxPwm / 2, c->maxPwm * 3 / 4}) {
            const double physical = c->rpm * duty / c->maxPwm;
            EXPECT_NEAR(table.DownRPM[duty], physical, physical * 0.03) << "duty " << duty;
        }
        // The start-up duty: the first rising duty at or above the fan's
        // start drive that the chip can count.
        int expectedStart = -1;
        for (int duty : SweepDuties(c->maxPwm, Sweep::Rising)) {
            if (duty < c->startDuty * c->maxPwm || duty == 0) continue;
            expectedStart = duty;
            break;
        }
        if (c->startDuty > 0) {
            EXPECT_EQ(fan.StartUpPWM, expectedStart);
        } else {
            EXPECT_GE(fan.StartUpPWM, 1);
            EXPECT_LE(fan.StartUpPWM, 8) << "turns from the lowest duties on";
        }
        EXPECT_GT(table.UpRPM[fan.StartUpPWM], 0);
        for (int d = 0; d < fan.StartUpPWM; ++d)
            EXPECT_EQ(table.UpRPM[d], 0) << d;
        // A fan's speed rises with its duty: the filled table does too, from
        // 0 at duty 0 (a kick by another timer, or a wrong fill, would show).
        EXPECT_EQ(table.DownRPM[0], 0);
        for (int d = 1; d <= c->maxPwm; ++d)
            ASSERT_GE(table.DownRPM[d], table.DownRPM[d - 1]) << d;
        ASSERT_GE(fan.MinPWM, 1);
        EXPECT_EQ(table.DownRPM[fan.MinPWM - 1], 0);
        // What a run stores is taken back by the next start.
        EXPECT_TRUE(StoredTableUsable(table.DownRPM, fan.FullSpeed));

        const int n = c->slot + 1;
        for (int d = 0; d <= c->maxPwm; ++d)
            ASSERT_EQ(Stored(keys::PwmTableSection(n), keys::PwmTableKey(d)),
                      std::to_string(table.DownRPM[d]))
                << d;
        EXPECT_EQ(Stored(keys::PwmTableSection(n), keys::PwmTableKey(c->maxPwm + 1)), "<none>");
        EXPECT_EQ(Stored(keys::kFan, keys::FanKey(n, "_Calibrated")), "1");
        EXPECT_EQ(Stored(keys::kFan, keys::FanKey(n, "_MinPWM")), std::to_string(fan.MinPWM));
        EXPECT_EQ(Stored(keys::kFan, keys::FanKey(n, "_StartUpPWM")),
                  std::to_string(fan.StartUpPWM));

        CControl& badge = Main("lblCalibrated", c->slot);
        EXPECT_EQ(badge.Caption(), "Calibrated");
        EXPECT_EQ(badge.BackColor(), 0xD0FFFFu);
        EXPECT_EQ(badge.ForeColor(), 0x800000u);
        EXPECT_TRUE(Main("chkEnableControl", c->slot).Enabled());

        ASSERT_EQ(shell_.boxes.size(), 2u);
        EXPECT_EQ(shell_.boxes[0].caption, "Calibration Process...");
        EXPECT_EQ(shell_.boxes[0].style, kMbYesNo | kMbIconQuestion);
        EXPECT_EQ(shell_.boxes[1].caption, fan.Label + " Information");
        EXPECT_EQ(shell_.boxes[1].style, kMbOk | kMbIconInformation);
        const int32_t r = table.DownRPM[fan.StartUpPWM];
        const std::string range = "Adjustable range of this " + fan.Label +
                                  " is: " + Format(100.0 * r / fan.FullSpeed, 0) + "%(" +
                                  std::to_string(r) + ") ~ 100%(" + std::to_string(fan.FullSpeed) +
                                  "rpm)\r\n";
        EXPECT_NE(shell_.boxes[1].text.find(range), std::string::npos) << shell_.boxes[1].text;

        // The next start reads the same table back.
        const std::vector<int32_t> saved = table.DownRPM;
        const int16_t start = fan.StartUpPWM;
        app_.reset();
        app_ = std::make_unique<CZazaApp>(backend_, *loop_, shell_, Dir() + "/no-trace.txt");
        ASSERT_TRUE(app_->Form_Load());
        EXPECT_TRUE(app_->Tables().FanInfo[c->slot].Calibrated);
        EXPECT_EQ(app_->Tables().FanInfo[c->slot].StartUpPWM, start);
        EXPECT_EQ(app_->Tables().FanTable[c->slot].DownRPM, saved);
    }
}

// The list: falling points in columns 0-2, the "===" and "Time: " rows, the
// bar in column 3 of every row, and the rising points laid against the
// falling rows from the bottom up (the top row gets the last rising duty).
TEST_F(CalibrationTest, TableWindowListsBothSweepsAgainstEachOther) {
    for (const FanCase* c : {&kWinbondStall, &kIte}) {
        SCOPED_TRACE(c->name);
        CZazaApp& app = Load(*c);
        Calibrate(*c);
        const auto& rows = List().Rows();
        const std::vector<int> falling = SweepDuties(c->maxPwm, Sweep::Falling);
        const std::vector<int> rising = SweepDuties(c->maxPwm, Sweep::Rising);
        ASSERT_EQ(rows.size(), falling.size() + 2);
        const FanInfoEntry& fan = app.Tables().FanInfo[c->slot];
        for (size_t r = 0; r < falling.size(); ++r) {
            ASSERT_EQ(rows[r].size(), 7u);
            EXPECT_EQ(rows[r][0], std::to_string(falling[r]));
            EXPECT_EQ(rows[r][2], RatioText(std::stoi(rows[r][1]), fan.FullSpeed));
            EXPECT_EQ(rows[r][3], kTableBar);
            EXPECT_EQ(rows[r][4], std::to_string(rising[falling.size() - 1 - r]));
            EXPECT_EQ(rows[r][6], RatioText(std::stoi(rows[r][5]), fan.FullSpeed));
        }
        const auto& eq = rows[falling.size()];
        EXPECT_EQ(eq, (std::vector<std::string>{"===", "===", "=====", kTableBar,
                                                "===", "===", "====="}));
        const auto& time = rows.back();
        EXPECT_EQ(time[0], " ");
        EXPECT_EQ(time[1], "Time: ");
        EXPECT_EQ(time[3], kTableBar);
        EXPECT_EQ(time[5], "Time: ");
        for (int col : {2, 6}) {
            ASSERT_GE(time[col].size(), 2u);
            EXPECT_EQ(time[col].back(), 's');
            EXPECT_GT(std::stod(time[col]), 10.0) << "board seconds of a sweep";
        }
        // The graph: red falling, yellow rising lines on the fan's picture,
        // which lies in front while the table window shows.
        const ISurface& s = Main("picCalibrate", c->slot).Canvas();
        int red = 0, yellow = 0;
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x) {
                red += s.Get(x, y) == 255;
                yellow += s.Get(x, y) == 65535;
            }
        EXPECT_GT(red, 50);
        EXPECT_GT(yellow, 50);
        EXPECT_TRUE(app.Calibration().frmCalibrate().Visible());
        EXPECT_EQ(shell_.activated, &app.frmMain()) << "the focus back on the main window";
        EXPECT_GT(Main("picCalibrate", c->slot).ZPosition(), 0);
    }
}

// While a run lasts the mode's timer is off, the other fans' panels and
// calibrate buttons are disabled and Stop lies over Calibrate; afterwards
// every button is back and the timer runs again.
TEST_F(CalibrationTest, RunHoldsTheOtherFansAndGivesEverythingBack) {
    CZazaApp& app = Load(kWinbondStall);
    bool checked = false;
    Probe([&] {
        if (List().Rows().size() != 5 || checked) return;
        checked = true;
        EXPECT_FALSE(app.tmrSetFan.Enabled());
        EXPECT_TRUE(app.tmrMaintainSpeed.Enabled());
        EXPECT_TRUE(app.tmrFinalProtect.Enabled());
        EXPECT_FALSE(Main("fraTranqo", 1).Enabled());
        EXPECT_FALSE(Main("btnCalibrate", 1).Enabled());
        EXPECT_TRUE(Main("fraTranqo", 0).Enabled());
        EXPECT_FALSE(Main("btnCloseCalibrate", 0).Enabled());
        EXPECT_GT(Main("btnStopCalibrate", 0).ZPosition(), Main("btnCalibrate", 0).ZPosition());
        // A second click on the covered button starts nothing.
        const size_t boxes = shell_.boxes.size();
        Main("btnCalibrate", 0).DoClick();
        EXPECT_EQ(shell_.boxes.size(), boxes);
    });
    Calibrate(kWinbondStall);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(app.tmrSetFan.Enabled());
    for (int j = 0; j < 2; ++j) {
        EXPECT_TRUE(Main("fraTranqo", j).Enabled()) << j;
        EXPECT_TRUE(Main("btnCalibrate", j).Enabled()) << j;
    }
    EXPECT_TRUE(Main("btnCloseCalibrate", 0).Enabled());
    EXPECT_GT(Main("btnCalibrate", 0).ZPosition(), Main("btnStopCalibrate", 0).ZPosition());
    EXPECT_EQ(app.FanControl().CalibratingFan, -1);
}

// A stop in the falling sweep: no further duty reaches the fan, the list
// still gets its "===" and "Time: " rows, the user is told, and the fan's
// earlier calibration (table, fields, settings) is left as it was.
TEST_F(CalibrationTest, StoppedRunStoresNothingAndKeepsTheEarlierCalibration) {
    CZazaApp& app = Load(kWinbondStall);
    FanInfoEntry& fan = app.Tables().FanInfo[0];
    FanTableEntry& table = app.Tables().FanTable[0];
    fan.Calibrated = true;
    fan.MinPWM = 3;
    fan.StartUpPWM = 99;
    for (size_t d = 0; d < table.DownRPM.size(); ++d)
        table.DownRPM[d] = static_cast<int32_t>(d * 7);
    app.Settings().Save(keys::PwmTableSection(1), keys::PwmTableKey(10), "70");
    const FanInfoEntry fanBefore = fan;
    const std::string badgeBefore = Main("lblCalibrated", 0).Caption();
    const std::vector<int32_t> downBefore = table.DownRPM, upBefore = table.UpRPM;
    const std::vector<int16_t> pwmBefore = table.PWM;

    Probe([&] {
        // Twelve rows: the thirteenth point is being measured.
        if (List().Rows().size() == 12) Main("btnStopCalibrate", 0).DoClick();
    });
    shell_.boxes.clear();
    const std::vector<int> duties = Calibrate(kWinbondStall);
    const std::vector<int> expected = Expected(kWinbondStall);
    ASSERT_EQ(duties.size(), 14u) << "the spin-up and thirteen points";
    EXPECT_TRUE(std::equal(duties.begin(), duties.end(), expected.begin()));
    EXPECT_TRUE(app.Calibration().StopRequested());
    EXPECT_EQ(List().Rows().size(), 15u);
    EXPECT_EQ(List().Rows()[13][0], "===");
    EXPECT_EQ(List().Rows()[13][4], "===");
    EXPECT_EQ(List().Rows()[14][5], "Time: ");
    EXPECT_EQ(List().Rows()[12][4], "") << "no rising point measured";

    ASSERT_EQ(shell_.boxes.size(), 2u);
    EXPECT_EQ(shell_.boxes[1].caption, "Calibration process stopped");
    EXPECT_EQ(shell_.boxes[1].text, "Calibration process terminated by user");
    EXPECT_EQ(shell_.boxes[1].style, kMbOk | kMbIconCritical);

    EXPECT_EQ(fan.MinPWM, fanBefore.MinPWM);
    EXPECT_EQ(fan.StartUpPWM, fanBefore.StartUpPWM);
    EXPECT_TRUE(fan.Calibrated);
    EXPECT_EQ(table.DownRPM, downBefore);
    EXPECT_EQ(table.UpRPM, upBefore);
    EXPECT_EQ(table.PWM, pwmBefore);
    EXPECT_EQ(Stored(keys::PwmTableSection(1), keys::PwmTableKey(10)), "70");
    EXPECT_EQ(Stored(keys::PwmTableSection(1), keys::PwmTableKey(11)), "<none>");
    EXPECT_EQ(Stored(keys::kFan, keys::FanKey(1, "_StartUpPWM")), "<none>");
    EXPECT_EQ(Main("lblCalibrated", 0).Caption(), badgeBefore);
    EXPECT_NE(Main("lblCalibrated", 0).BackColor(), 0xD0FFFFu);
    EXPECT_TRUE(app.tmrSetFan.Enabled());
    EXPECT_TRUE(Main("btnCalibrate", 0).Enabled());
}

// The fan's own temperature passes its protection limit during the sweep
// (the CPU temperature, VTIN2 on this board, held at 95 degrees): the run ends as a
// stop does, within a temperature reading and a protection period, and the
// fan is left at full duty; nothing is stored.
TEST_F(CalibrationTest, ProtectionDuringTheSweepEndsTheRunWithTheFanAtFull) {
    CZazaApp& app = Load(kWinbondStall);
    sim::CPortSpace& ports = machine_->Ports();
    size_t hotFrom = 0;
    uint64_t hotAt = 0;
    Probe([&] {
        if (hotFrom || List().Rows().size() != 12) return;
        machine_->HwMonitor()->Poke(1, 0x50, 95); // bank 1: VTIN2
        hotFrom = ports.Trace().size();
        hotAt = loop_->Clock().Now();
    });
    shell_.boxes.clear();
    ports.ClearTrace();
    ports.StartTrace();
    Main("btnCalibrate", 0).DoClick();
    EXPECT_LT(loop_->Clock().Now() - hotAt, 5000u) << "the run ended at once";
    // The protection's next period.
    loop_->RunFor(2500);
    ports.StopTrace();
    ASSERT_GT(hotFrom, 0u);
    // What the fan's output register received from the moment it was hot.
    struct Sent {
        int duty;
        size_t at;
    };
    std::vector<Sent> after;
    int address = -1;
    const std::vector<sim::PortAccess> trace = ports.Trace();
    for (size_t i = hotFrom; i < trace.size(); ++i) {
        const sim::PortAccess& a = trace[i];
        if (!a.write) continue;
        if (a.port == kAddressPort) address = static_cast<int>(a.value & 0xFF);
        if (a.port == kDataPort && address == kWinbondStall.outputRegister)
            after.push_back(Sent{static_cast<int>(a.value & 0xFF), i});
    }
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back().duty, 255) << "the fan is left at full";
    // Once the protection's full duty came, no sweep duty follows it.
    size_t firstFull = after.size();
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i].duty == 255 && firstFull == after.size()) firstFull = i;
    ASSERT_LT(firstFull, after.size());
    for (size_t i = firstFull; i < after.size(); ++i)
        EXPECT_EQ(after[i].duty, 255) << "write " << i;
    EXPECT_LE(firstFull, 4u) << "a few points at most before the protection";
    EXPECT_TRUE(app.Calibration().StopRequested());
    ASSERT_EQ(shell_.boxes.size(), 2u);
    EXPECT_EQ(shell_.boxes[1].caption, "Calibration process stopped");
    EXPECT_EQ(Stored(keys::kFan, keys::FanKey(1, "_Calibrated")), "<none>");
    EXPECT_EQ(Stored(keys::PwmTableSection(1), keys::PwmTableKey(0)), "<none>");
    EXPECT_EQ(Drive(0), 1.0);
}

// A click that arrives while a timer's handler lets window events run (the
// fan readings do, between readings) starts the run once that handler is
// done: run inside it, the run would hold that timer for its minutes, and
// no fan would be read or restarted meanwhile.
TEST_F(CalibrationTest, RunClickedInsideTheFanReadingsLetsThemGoOn) {
    CZazaApp& app = Load(kWinbondStall);
    int readings = 0, readingsDuringRun = 0, runningInsideClick = -2;
    const std::function<void()> read = app.tmrGetFan.Tick;
    app.tmrGetFan.Tick = [&] {
        ++readings;
        if (app.Calibration().Running() >= 0) ++readingsDuringRun;
        if (readings == 1) {
            Main("btnCalibrate", 0).DoClick();
            runningInsideClick = app.Calibration().Running();
        }
        read();
    };
    loop_->RunFor(1000);
    EXPECT_EQ(runningInsideClick, -1) << "the click returned at once";
    EXPECT_EQ(Stored(keys::kFan, keys::FanKey(1, "_Calibrated")), "1") << "the run went through";
    EXPECT_GT(readingsDuringRun, 100) << "the fan readings went on during the run";
}

// Any answer but Yes: nothing reaches the fan, the table window stays
// hidden, every button is back and the mode's timer runs.
TEST_F(CalibrationTest, NoAnswerRestoresButtonsWithoutTouchingTheFan) {
    CZazaApp& app = Load(kWinbondStall);
    app.tmrSetFan.SetEnabled(false);
    shell_.answers.push_back(kIdNo);
    EXPECT_TRUE(Calibrate(kWinbondStall).empty());
    EXPECT_FALSE(app.Calibration().frmCalibrate().Visible());
    EXPECT_TRUE(List().Rows().empty());
    EXPECT_TRUE(app.tmrSetFan.Enabled());
    EXPECT_TRUE(Main("btnCalibrate", 0).Enabled());
    EXPECT_TRUE(Main("btnCloseCalibrate", 0).Enabled());
    EXPECT_GT(Main("btnCalibrate", 0).ZPosition(), Main("btnStopCalibrate", 0).ZPosition());
    EXPECT_FALSE(app.Tables().FanInfo[0].Calibrated);
    EXPECT_EQ(Stored(keys::kFan, keys::FanKey(1, "_Calibrated")), "<none>");
}

// Two sweeps that give no usable table: a fan that does not turn at full
// duty (no upper end for the table), and one that never starts again on the
// rising sweep (no start-up duty). The user is told, nothing is stored.
TEST_F(CalibrationTest, UnusableSweepsAreReportedAndNothingIsStored) {
    const struct {
        const char* name;
        bool fromStart; // standing from the start, or from the rising sweep on
        const char* says;
    } cases[] = {
        {"does not turn at full duty", true, "did not turn at full duty"},
        {"never starts again", false, "did not start again on the rising sweep"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        CZazaApp& app = Load(kWinbondStall);
        const size_t falling = SweepDuties(255, Sweep::Falling).size();
        if (k.fromStart) HoldStanding(kWinbondStall);
        Probe([&] {
            if (List().Rows().size() > falling) HoldStanding(kWinbondStall);
        });
        shell_.boxes.clear();
        EXPECT_EQ(Calibrate(kWinbondStall), Expected(kWinbondStall)) << "a full run";
        machine_->HwMonitor()->ReleaseAll();
        ASSERT_EQ(shell_.boxes.size(), 2u);
        EXPECT_EQ(shell_.boxes[1].caption, "Calibration process failed");
        EXPECT_EQ(shell_.boxes[1].style, kMbOk | kMbIconCritical);
        EXPECT_NE(shell_.boxes[1].text.find("CPU FAN " + std::string(k.says)), std::string::npos)
            << shell_.boxes[1].text;
        EXPECT_FALSE(app.Tables().FanInfo[0].Calibrated);
        EXPECT_EQ(Stored(keys::kFan, keys::FanKey(1, "_Calibrated")), "<none>");
        EXPECT_EQ(Stored(keys::PwmTableSection(1), keys::PwmTableKey(255)), "<none>");
        EXPECT_EQ(Main("lblCalibrated", 0).Caption(), "Not Calibrd");
        EXPECT_TRUE(app.tmrSetFan.Enabled());
    }
}

// A fan in Smart mode: its worker is ended before the sweep begins.
TEST_F(CalibrationTest, SmartWorkerIsEndedBeforeTheSweep) {
    Load(kWinbondStall);
    _FANSTEPTABLE_ steps{};
    for (int k = 0; k < 5; ++k)
        steps.Steps[k] = static_cast<uint8_t>(60 * k > 255 ? 255 : 60 * k);
    ASSERT_EQ(quarn::veHwMonFanSmartModeEnter(1, 1, 30.0, 80.0, 2, &steps, 2, 3), 1);
    int workers = -1;
    Probe([&] {
        if (workers < 0 && !List().Rows().empty()) workers = quarn::veHwMonFanSmartModeExit(1);
    });
    shell_.answers.push_back(kIdNo);
    Calibrate(kWinbondStall);
    EXPECT_EQ(quarn::veHwMonFanSmartModeExit(1), 1) << "a No leaves the worker running";
    ASSERT_EQ(quarn::veHwMonFanSmartModeEnter(1, 1, 30.0, 80.0, 2, &steps, 2, 3), 1);
    shell_.boxes.clear();
    Calibrate(kWinbondStall);
    EXPECT_EQ(workers, 0) << "no worker left while the sweep ran";
}

// The program ending in the middle of a run (the exit button, a log-off):
// the fan stays at the full duty the shutdown sent, nothing is stored, no
// message is shown and the mode's timer stays off.
TEST_F(CalibrationTest, ShutdownDuringARunLeavesTheFanAtFullDuty) {
    CZazaApp& app = Load(kWinbondStall);
    Probe([&] {
        if (List().Rows().size() == 20) app.End_Proc();
    });
    shell_.boxes.clear();
    const std::vector<int> duties = Calibrate(kWinbondStall);
    ASSERT_FALSE(duties.empty());
    EXPECT_EQ(duties.back(), 255);
    EXPECT_LE(duties.size(), 23u) << "no sweep point after the shutdown";
    EXPECT_DOUBLE_EQ(Drive(0), 1.0);
    EXPECT_EQ(shell_.boxes.size(), 1u);
    EXPECT_FALSE(app.tmrSetFan.Enabled());
    EXPECT_EQ(Stored(keys::kFan, keys::FanKey(1, "_Calibrated")), "<none>");
}

// The hidden gesture and the Close button: three right buttons in a row on
// Calibrate bring the last graph and table back, a left button starts the
// count again; Close puts them away.
TEST_F(CalibrationTest, RightClicksShowTheLastResultAndCloseHidesIt) {
    CZazaApp& app = Load(kWinbondStall);
    CForm& table = app.Calibration().frmCalibrate();
    CControl& button = Main("btnCalibrate", 0);
    CControl& pic = Main("picCalibrate", 0);
    MouseEvent right, left;
    right.button = kRightButton;
    left.button = kLeftButton;
    Main("btnCloseCalibrate", 0).SetEnabled(false);
    for (const MouseEvent* e : {&right, &right, &left, &right, &right})
        button.DoMouse(0, *e);
    EXPECT_FALSE(table.Visible());
    EXPECT_LT(pic.ZPosition(), 0);
    button.DoMouse(0, right);
    EXPECT_TRUE(table.Visible());
    EXPECT_GT(pic.ZPosition(), 0);
    EXPECT_TRUE(Main("btnCloseCalibrate", 0).Enabled());

    Main("btnCloseCalibrate", 0).DoClick();
    EXPECT_FALSE(table.Visible());
    EXPECT_LT(pic.ZPosition(), 0);
    // The count started again: two more right buttons show nothing yet.
    button.DoMouse(0, right);
    button.DoMouse(0, right);
    EXPECT_FALSE(table.Visible());
}

// The table window: at the screen's top left, the screen's height less 500
// twips, the list filling its inner area less 20 twips, seven columns.
TEST_F(CalibrationTest, TableWindowIsPlacedAndItsListLaidOut) {
    CZazaApp& app = Load(kWinbondStall);
    CForm& frm = app.Calibration().frmCalibrate();
    EXPECT_EQ(frm.Left(), 0);
    EXPECT_EQ(frm.Top(), 0);
    EXPECT_EQ(frm.Height(), shell_.WorkAreaTwips().height);
    CControl& list = frm("lvwPWMTable");
    EXPECT_EQ(list.Left(), 0);
    EXPECT_EQ(list.Top(), 0);
    EXPECT_EQ(list.Width(), InnerWidthTwips(frm) - 20);
    EXPECT_EQ(list.Height(), InnerHeightTwips(frm) - 20);
    int columnsWidth = 0;
    for (const ListColumn& c : list.Columns())
        columnsWidth += c.width;
    EXPECT_LT(columnsWidth, list.Width()) << "every column in sight";
    const std::vector<std::pair<std::string, int>> expected = {
        {"PWM", 0}, {"RPM", 1}, {"Ratio", 1}, {" ", 2}, {"PWM", 0}, {"RPM", 1}, {"Ratio", 1}};
    ASSERT_EQ(list.Columns().size(), expected.size());
    const int widths[] = {600, 750, 950, 450, 600, 750, 950};
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(list.Columns()[k].caption, expected[k].first);
        EXPECT_EQ(list.Columns()[k].align, expected[k].second);
        EXPECT_EQ(list.Columns()[k].width, widths[k]);
    }
}

} // namespace

namespace {

// The table window stands at the work area's top-left corner and is as high
// as the work area, whatever the screen: a taskbar at the top or the bottom
// covers none of it, and its list fits inside it (the list scrolls).
TEST_F(ZazaTest, TableWindowFitsTheWorkArea) {
    struct Case {
        const char* what;
        ScreenRect area;
    } const cases[] = {
        {"1024 x 768, taskbar at the bottom", {0, 0, 1024 * 15, 738 * 15}},
        {"1024 x 768, taskbar at the top", {0, 30 * 15, 1024 * 15, 738 * 15}},
        {"800 x 600", {0, 0, 800 * 15, 570 * 15}},
        {"taskbar on the left", {60 * 15, 0, 964 * 15, 768 * 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shell_.workArea = c.area;
        CZazaApp& app = NewApp();
        ASSERT_TRUE(app.Form_Load());
        const CForm& frm = app.Calibration().frmCalibrate();
        EXPECT_EQ(frm.Left(), c.area.left);
        EXPECT_EQ(frm.Top(), c.area.top);
        EXPECT_EQ(frm.Top() + frm.Height(), c.area.top + c.area.height);
        const CControl& list = app.Calibration().frmCalibrate()("lvwPWMTable");
        EXPECT_GT(list.Height(), 0);
        EXPECT_LE(list.Top() + list.Height(), InnerHeightTwips(frm));
        EXPECT_LE(list.Left() + list.Width(), InnerWidthTwips(frm));
    }
}

} // namespace
