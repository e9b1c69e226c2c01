// Sensor discovery on simulated boards, through the real flat library and
// the board database: the tables, the rows of the main window, the tray
// reading list, the default limits and the spin-up. Natively only: the test
// attaches its own board to the linked library.
#include "app/startup/Discovery.h"
#include "app/board/FlatBinding.h"
#include "app/window/frmMain.h"
#include "app/startup/tests/StartupFixture.h"
#include "flat/FlatObjects.h"
#include "flat/QuarnA.h"
#include "hwaccess/HalState.h"
#include "sim/SimMachine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zaza;
using zaza::testing_support::CBoardClock;

// A board section of a short database: the 865PE board's wiring on the
// given Winbond chip, with the voltage lines given by the test.
std::string Section(const std::string& model, const std::string& chip,
                    const std::string& voltages) {
    return "[" + model + "]\n" + "HardwareMonitor_FAN_Chip = Winbond" + chip + "\n" +
           "HardwareMonitor_TempChip = Winbond" + chip + "\n" +
           "HardwareMonitor_VINChip = Winbond" + chip + "\n" +
           "FAN_D4_Active = Default\n"
           "FAN1Label = CPUFan\nFAN1Pin = FAN2\nFAN1Controllable = Yes\n"
           "FAN1_D4_Mode = WinbondManual\n"
           "FAN2Label = SYSFan\nFAN2Pin = FAN1\nFAN2Controllable = Yes\n"
           "FAN2_D4_Mode = WinbondManual\n"
           "FAN3Label = PWRFan\nFAN3Pin = FAN3\nFAN3Controllable = Yes\n"
           "FAN3_D4_Mode = WinbondManual\n"
           "Temp1Label = CPUTemp\nTemp1Pin = CPUTIN\nTemp1Offset = 0\n"
           "Temp2Label = SYSTemp\nTemp2Pin = SYSTIN\nTemp2Offset = 0\n"
           "Temp3Label = PWRTemp\nTemp3Pin = VTIN\nTemp3Offset = 0\n" +
           voltages + "\n";
}

const char kFullVoltages[] = "VIN1Label = Vcore\nVIN1Pin = VCORE\n"
                             "VIN2Label = +3.3V\nVIN2Pin = VIN1\n"
                             "VIN3Label = +5V\nVIN3Pin = AVCC\n"
                             "VIN4Label = +12V\nVIN4Pin = VIN2\n"
                             "VIN5Label = Vsb\nVIN5Pin = VSB\n"
                             "VIN6Label = VBAT\nVIN6Pin = VBAT\n";
// A W83627HF board: slot 1 unwired; an input without a number or a known
// name in slot 3.
const char kGappedVoltages[] = "VIN2Label = +12V\nVIN2Pin = 12V\n"
                               "VIN3Label = AGP\nVIN3Pin = 33V\n"
                               "VIN4Label = -12V\nVIN4Pin = N12V\n";

const char kCpu[] = "cpu.vendor = GenuineIntel\ncpu.signature = 0x0F29\n"
                    "cpu.leaf1_ebx = 0x00020809\n"
                    "cpu.brand = \"      Intel(R) Pentium(R) 4 CPU 2.40GHz\"\ncpu.mhz = 2400\n";

class DiscoveryTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Timers before their loop, the window before its form.
        ctx_.reset();
        for (auto* t : {&tmrGetTemp_, &tmrGetFan_, &tmrSetFan_, &tmrMaintain_, &tmrGetVoltage_})
            t->reset();
        loop_.reset();
        window_.reset();
        frm_.reset();
        flat::Reset();
        hal::UseMachine(nullptr);
        quarn::ResetBindings();
        unsetenv("QUARN_ENV_DATABASE");
        if (settings_) settings_->DeleteAll();
        std::remove(database_.c_str());
    }

    // Builds the board (model name, chip, extra profile lines), the database,
    // the main window and the context.
    void Start(const std::string& model, const std::string& profile,
               const std::string& voltages = kFullVoltages, const std::string& chip = "W83627THF") {
        StartWith(model, Section(model, chip, voltages), chip, profile);
    }
    void StartWith(const std::string& model, const std::string& section, const std::string& chip,
                   const std::string& profile) {
        database_ = ::testing::TempDir() + "zmain_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
        // The database is a Windows text file: lines end in CR LF.
        std::string db =
            "; test boards\n[INTELCPUD4COREVOLTAGE]\n1.5250,F29=Pentium(R),Celeron(R)\n" + section;
        std::string crlf;
        for (char ch : db)
            crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        std::ofstream(database_, std::ios::binary) << crlf;
        setenv("QUARN_ENV_DATABASE", database_.c_str(), 1);
        const std::string text = "chip = " + chip + "\nbios = " + model +
                                 " R1.00 01/02/2004 Velto Computer Inc.\n"
                                 "noise.temp = 0\nnoise.volt = 0\n" +
                                 kCpu + profile;
        machine_ = sim::CSimMachine::FromText(text, "test.board");
        ASSERT_NE(machine_, nullptr);
        machine_->Clock().SetManual();
        machine_->Clock().Advance(60000); // temperatures settled
        hal::UseMachine(machine_.get());
        flat::Reset();
        quarn::ResetBindings();
        clock_ = std::make_unique<CBoardClock>(*machine_);
        loop_ = std::make_unique<CEventLoop>(*clock_);
        frm_ = std::make_unique<CForm>(backend_, "frmMain");
        window_ = CreateFrmMain(*frm_);
        settings_ = std::make_unique<CSettings>(
            std::string("Tranqo V5 test ") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        settings_->DeleteAll();
        for (auto* t : {&tmrGetTemp_, &tmrGetFan_, &tmrSetFan_, &tmrMaintain_, &tmrGetVoltage_})
            *t = std::make_unique<CTimer>(*loop_, "t");
        ctx_ = std::make_unique<DiscoveryContext>(
            DiscoveryContext{*frm_, *loop_, *settings_, tables_,
                             [this](const std::string& m, int level) {
                                 log_.push_back(std::string(4 * level, ' ') + m);
                             },
                             window_.get(), tmrGetTemp_.get(), tmrGetFan_.get(), tmrSetFan_.get(),
                             tmrMaintain_.get(), tmrGetVoltage_.get()});
        tables_.FanChip = quarn::veMbInfoGetFanHwMonitorChip();
    }
    void Discover() {
        Initial_Temp(*ctx_);
        Initial_Fan(*ctx_);
        Initial_Voltage(*ctx_);
    }
    std::vector<std::string> Tray() const {
        std::vector<std::string> out;
        for (const ListEntry& e : (*frm_)("imgcboTray").Items())
            out.push_back(e.text + "|" + e.imageKey);
        return out;
    }
    bool Logged(const std::string& text) const {
        for (const std::string& l : log_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    CControl& C(const std::string& name, int index = -1) { return (*frm_)(name, index); }

    std::string database_;
    std::unique_ptr<sim::CSimMachine> machine_;
    std::unique_ptr<CBoardClock> clock_;
    std::unique_ptr<CEventLoop> loop_;
    CHeadlessBackend backend_;
    std::unique_ptr<CForm> frm_;
    std::unique_ptr<CMainWindow> window_;
    std::unique_ptr<CSettings> settings_;
    std::unique_ptr<CTimer> tmrGetTemp_, tmrGetFan_, tmrSetFan_, tmrMaintain_, tmrGetVoltage_;
    AppTables tables_;
    std::unique_ptr<DiscoveryContext> ctx_;
    std::vector<std::string> log_;
};

TEST_F(DiscoveryTest, FullBoardFillsEveryTableRowAndTrayEntryInDiscoveryOrder) {
    Start("ZZ865", "");
    Discover();
    ASSERT_EQ(tables_.TempInfo.size(), 3u);
    const char* const tempLabels[] = {"CPU", "System", "Power Supply"};
    for (int i = 0; i < 3; ++i) {
        const TempInfoEntry& t = tables_.TempInfo[i];
        EXPECT_TRUE(t.Exists);
        EXPECT_EQ(t.Label, tempLabels[i]);
        EXPECT_EQ(t.TempCount, 3);
        EXPECT_EQ(t.HiLimit, 70);
        EXPECT_EQ(C("lblTempLabel", i).Caption(), tempLabels[i]);
        EXPECT_EQ(C("lblCurTemp", i).Caption(), Format(t.Value, 1));
        EXPECT_EQ(C("lblC", i).Caption(), "\xB0"
                                          "C");
        EXPECT_EQ(C("updTempHiLimit", i).Value(), 70);
        // The limit marker is centred on 70 % of the bar.
        const CControl& bar = C("imgTempBar", i);
        const CControl& mark = C("picTempLimit", i);
        EXPECT_NEAR(mark.Left() + mark.Width() / 2.0, bar.Left() + bar.Width() * 0.7, 1.0);
    }
    // CPU on FAN2 (3500 rpm), system on FAN1 (2600), power on FAN3 (2100).
    const int full[] = {3500, 2600, 2100};
    const char* const fanLabels[] = {"CPU FAN", "System FAN", "Power FAN"};
    for (int i = 0; i < 3; ++i) {
        const FanInfoEntry& f = tables_.FanInfo[i];
        EXPECT_TRUE(f.Exists);
        EXPECT_EQ(f.Label, fanLabels[i]);
        EXPECT_NEAR(f.FullSpeed, full[i], full[i] * 0.03);
        EXPECT_EQ(f.FullSpeed, f.CurSpeed);
        EXPECT_EQ(f.LoLimit, 1500);
        EXPECT_EQ(f.FanCount, 3);
        EXPECT_EQ(f.FanMode, 1);
        EXPECT_EQ(settings_->Get("FAN", "FAN" + std::to_string(i + 1) + "_FanMode"), "1");
        EXPECT_EQ(C("lblCurFanSpeed", i).Caption(), std::to_string(f.CurSpeed));
        EXPECT_EQ(C("lblFanLoLimit", i).Caption(), "1500");
        EXPECT_EQ(C("imgFanSpeedBar", i).Width(), C("picFanSpeedBar", i).Width());
        EXPECT_GT(C("imgFanSpeedBar", i).ZPosition(), C("imgFanSpeedBarOra", i).ZPosition());
    }
    // Controllable fans get a table sized to the chip's full scale.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(tables_.FanInfo[i].Controllable);
        EXPECT_EQ(tables_.FanInfo[i].MaxPWM, 255);
        EXPECT_EQ(tables_.FanTable[i].DownRPM.size(), 256u);
    }
    EXPECT_EQ(settings_->Get("FAN", "FAN1_EnableControl"), "0") << "not calibrated";

    ASSERT_EQ(tables_.VoltInfo.size(), 6u);
    EXPECT_EQ(tables_.VoltGraphs.size(), 6u);
    EXPECT_TRUE(C("updVoltSwap").Enabled()) << "more than four voltages";
    EXPECT_FALSE(C("lblVoltLabel", 6).Visible());
    EXPECT_TRUE(C("lblVoltLabel", 5).Visible());
    EXPECT_EQ(C("lblVoltLabel", 4).Caption(), "Vsb");

    const std::vector<std::string> tray = {
        "CPU Temp|PIC_THEMO_S",     "System Temp|PIC_THEMO_S",  "Power Supply Temp|PIC_THEMO_S",
        "CPU FAN|PIC_FAN_S",        "System FAN|PIC_FAN_S",     "Power FAN|PIC_FAN_S",
        "Vcore Voltage|PIC_VOLT_S", "+3.3V Voltage|PIC_VOLT_S", "+5V Voltage|PIC_VOLT_S",
        "+12V Voltage|PIC_VOLT_S",  "Vsb Voltage|PIC_VOLT_S",   "VBAT Voltage|PIC_VOLT_S"};
    EXPECT_EQ(Tray(), tray);
    for (auto* t : {&tmrGetTemp_, &tmrGetFan_, &tmrSetFan_, &tmrMaintain_, &tmrGetVoltage_})
        EXPECT_TRUE((*t)->Enabled());
    EXPECT_TRUE(Logged("FanTable() declared."));
    EXPECT_TRUE(Logged("Voltage Items Found = 6"));
}

// Nominal voltages, limits, editor ranges (millivolts) and graph ranges by
// label; the core voltage comes from the processor's table (Northwood 1.525).
TEST_F(DiscoveryTest, VoltageLimitsEditorsAndGraphsFollowTheNominalVoltage) {
    Start("ZZ865", "");
    Initial_Voltage(*ctx_);
    struct Case {
        const char* label;
        double nominal;
    };
    const Case cases[] = {{"Vcore", 1.525}, {"+3.3V", 3.3}, {"+5V", 5},
                          {"+12V", 12},     {"Vsb", 5},     {"VBAT", 3.3}};
    ASSERT_EQ(tables_.VoltInfo.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(cases[k].label);
        const VoltInfoEntry& v = tables_.VoltInfo[k];
        const double nom = cases[k].nominal;
        EXPECT_EQ(v.Label, cases[k].label);
        EXPECT_FLOAT_EQ(v.Nominal, static_cast<float>(nom));
        const bool pos = nom > 0;
        EXPECT_FLOAT_EQ(v.HiLimit, static_cast<float>(nom * (pos ? 1.1 : 0.9)));
        EXPECT_FLOAT_EQ(v.LoLimit, static_cast<float>(nom * (pos ? 0.9 : 1.1)));
        const CControl& hi = C("updVoltHiLimit", k);
        const CControl& lo = C("updVoltLoLimit", k);
        auto mv = [](double x) { return static_cast<int>(RoundHalfEven(x * 1000)); };
        EXPECT_EQ(hi.Value(), mv(v.HiLimit));
        EXPECT_EQ(lo.Value(), mv(v.LoLimit));
        EXPECT_EQ(hi.Max(), mv(nom * (pos ? 1.2 : 0.8)));
        EXPECT_EQ(hi.Min(), mv(v.LoLimit));
        EXPECT_EQ(lo.Max(), mv(v.HiLimit));
        EXPECT_EQ(lo.Min(), mv(nom * (pos ? 0.8 : 1.2)));
        EXPECT_EQ(C("lblVoltHiLimit", k).Caption(), Format(v.HiLimit, 2));
        // The tips give the stored single-precision limit in its shortest form.
        EXPECT_EQ(C("lblVoltHiLimit", k).ToolTip(),
                  "Voltage Hi-Limit Warning at: " + FormatSingle(v.HiLimit) + "V");
        EXPECT_EQ(C("lblVoltHiLimit", k).ToolTip().find("99999"), std::string::npos);
        EXPECT_EQ(C("lblVoltLoLimit", k).ToolTip().find("00000"), std::string::npos);
        const classWaveForm& g = *tables_.VoltGraphs[k];
        EXPECT_FLOAT_EQ(g.BaseLine(), v.Nominal);
        EXPECT_FLOAT_EQ(g.Max(), static_cast<float>(nom * (pos ? 1.2 : 0.8)));
        EXPECT_FLOAT_EQ(g.Min(), static_cast<float>(nom * (pos ? 0.8 : 1.2)));
        EXPECT_GT(g.Max(), g.Min());
    }
}

TEST_F(DiscoveryTest, StoredLimitsAreReadAndTheTemperatureLimitClamped) {
    Start("ZZ865", "");
    settings_->Save("TEMP", "TEMP1_HiLimit", "150");
    settings_->Save("TEMP", "TEMP2_HiLimit", "-3");
    settings_->Save("TEMP", "TEMP3_HiLimit", "61.5");
    settings_->Save("FAN", "FAN2_LoLimit", "2200");
    settings_->Save("VOLTAGE", "VOLTAGE4_HiLimit", "12.80");
    settings_->Save("VOLTAGE", "VOLTAGE4_LoLimit", "11.20");
    Discover();
    EXPECT_EQ(tables_.TempInfo[0].HiLimit, 100);
    EXPECT_EQ(tables_.TempInfo[1].HiLimit, 0);
    EXPECT_EQ(tables_.TempInfo[2].HiLimit, 61.5f);
    EXPECT_EQ(C("updTempHiLimit", 2).Value(), 62) << "61.5 rounds to even";
    EXPECT_EQ(tables_.FanInfo[1].LoLimit, 2200);
    EXPECT_EQ(C("lblFanLoLimit", 1).Caption(), "2200");
    EXPECT_FLOAT_EQ(tables_.VoltInfo[3].HiLimit, 12.8f);
    EXPECT_EQ(C("updVoltHiLimit", 3).Value(), 12800);
    EXPECT_EQ(C("updVoltLoLimit", 3).Min(), 9600);
    EXPECT_EQ(C("lblVoltHiLimit", 3).ToolTip(), "Voltage Hi-Limit Warning at: 12.8V");
    EXPECT_EQ(C("lblVoltLoLimit", 3).ToolTip(), "Voltage Low-Limit Warning at: 11.2V");
    // The fan's low-limit tip is there from the start, before any change.
    EXPECT_EQ(C("lblFanLoLimit", 1).ToolTip(), "System FAN Speed Warning at: 2200 rpm");
    EXPECT_EQ(C("lblFanLoLimit", 0).ToolTip(), "CPU FAN Speed Warning at: 1500 rpm");
}

// Voltage limits the spin buttons could not set (beyond 20 % of the
// nominal voltage, or the low one above the high one) read as missing.
TEST_F(DiscoveryTest, StoredVoltageLimitsBeyondTheEditorsReadAsMissing) {
    struct Case {
        const char* hi;
        const char* lo;
        float hiLimit, loLimit; // of +12V
    } const cases[] = {
        {"14.40", "9.60", 14.4f, 9.6f}, // the editors' ends
        {"99", nullptr, 13.2f, 10.8f},
        {nullptr, "-5", 13.2f, 10.8f},
        {"11.00", "12.00", 13.2f, 10.8f}, // crossed
        {"1e40", "nan", 13.2f, 10.8f},
    };
    Start("ZZ865", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hi ? c.hi : "-") + " / " + (c.lo ? c.lo : "-"));
        settings_->DeleteAll();
        if (c.hi) settings_->Save("VOLTAGE", "VOLTAGE4_HiLimit", c.hi);
        if (c.lo) settings_->Save("VOLTAGE", "VOLTAGE4_LoLimit", c.lo);
        Initial_Voltage(*ctx_);
        ASSERT_EQ(tables_.VoltInfo[3].Label, "+12V");
        EXPECT_FLOAT_EQ(tables_.VoltInfo[3].HiLimit, c.hiLimit);
        EXPECT_FLOAT_EQ(tables_.VoltInfo[3].LoLimit, c.loLimit);
    }
}

// A calibrated fan loads its stored table and start-up duties.
TEST_F(DiscoveryTest, CalibratedFanLoadsItsTable) {
    Start("ZZ865", "");
    settings_->Save("FAN", "FAN1_Calibrated", "1");
    settings_->Save("FAN", "FAN1_MinPWM", "40");
    settings_->Save("FAN", "FAN1_StartUpPWM", "90");
    settings_->Save("FAN", "FAN1_EnableControl", "1");
    for (int d = 0; d <= 255; ++d)
        settings_->SaveInt("FAN1 PWM Table", keys::PwmTableKey(d), d < 40 ? 0 : d * 13);
    Initial_Fan(*ctx_);
    const FanInfoEntry& f = tables_.FanInfo[0];
    EXPECT_TRUE(f.Calibrated);
    EXPECT_EQ(f.MinPWM, 40);
    EXPECT_EQ(f.StartUpPWM, 90);
    EXPECT_EQ(tables_.FanTable[0].DownRPM[128], 1664);
    EXPECT_EQ(tables_.FanTable[0].DownRPM[255], 3315);
    EXPECT_EQ(tables_.FanTable[0].DownRPM[7], 0);
    EXPECT_EQ(settings_->Get("FAN", "FAN1_EnableControl"), "1") << "left as the user set it";
    EXPECT_EQ(settings_->Get("FAN", "FAN2_EnableControl"), "0");
}

// Temperatures of exactly 0 and of 100 mark their sensor missing; the rows
// of missing sensors are hidden and get no tray entry.
TEST_F(DiscoveryTest, TemperatureAtZeroOrAtHundredIsMissing) {
    struct Case {
        const char* profile; // CPU temperature (CPUTIN = temp2)
        bool exists;
    };
    const Case cases[] = {{"temp2.c = 0\ntemp2.rise = 0\n", false},
                          {"temp2.c = 100\ntemp2.rise = 0\n", false},
                          {"temp2.c = 99.5\ntemp2.rise = 0\n", true},
                          {"temp2.c = 0.5\ntemp2.rise = 0\n", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.profile);
        TearDown();
        log_.clear();
        tables_ = AppTables();
        Start("ZZ865", k.profile);
        Initial_Temp(*ctx_);
        const TempInfoEntry& cpu = tables_.TempInfo[0];
        EXPECT_EQ(cpu.Exists, k.exists) << cpu.Value;
        EXPECT_EQ(cpu.TempCount, k.exists ? 3 : 2);
        for (const char* n : {"lblTempLabel", "lblCurTemp", "lblC", "lblTempHiLimit", "imgTempBar",
                              "imgTempIndex", "picTempLimit", "updTempHiLimit"})
            EXPECT_EQ(C(n, 0).Visible(), k.exists) << n;
        EXPECT_TRUE(C("lblCurTemp", 1).Visible());
        EXPECT_EQ(Tray().size(), k.exists ? 3u : 2u);
        EXPECT_EQ(Logged("Hide TEMP1 items"), !k.exists);
    }
}

// A fan input without a fan: its spin-up ends after nine readings, the fan
// is missing, its row hidden, and it never gets a table.
TEST_F(DiscoveryTest, StoppedFanIsMissingAndItsSpinUpEndsAfterNineReadings) {
    Start("ZZ865", "fan2.present = 0\n"); // FAN2 carries the CPU fan
    const uint64_t before = clock_->Now();
    SetFanToFullSpeed(*ctx_, 0);
    EXPECT_EQ(clock_->Now() - before, 9 * kSpinUpPaceMs);
    Initial_Fan(*ctx_);
    const FanInfoEntry& cpu = tables_.FanInfo[0];
    EXPECT_FALSE(cpu.Exists);
    EXPECT_TRUE(cpu.Controllable) << "wired as controllable, but nothing turns";
    EXPECT_TRUE(tables_.FanTable[0].DownRPM.empty());
    EXPECT_EQ(cpu.FanCount, 2);
    EXPECT_EQ(cpu.LoLimit, 0);
    for (const char* n : {"lblFanLabel", "lblCurFanSpeed", "lblFanRpm", "lblFanLoLimit",
                          "updFanLoLimit", "picFanSpeedBar", "imgFanSpeedBar", "imgFanSpeedBarOra"})
        EXPECT_FALSE(C(n, 0).Visible()) << n;
    EXPECT_TRUE(C("lblFanLabel", 1).Visible());
    ASSERT_TRUE(Initial_TranqoTab(*ctx_));
    EXPECT_FALSE(C("fraTranqo", 0).Visible());
    EXPECT_TRUE(C("fraTranqo", 1).Visible());
}

// A fan left slow by an earlier run is spun up before it is measured: its
// full speed is the speed at full duty, not the one it had.
TEST_F(DiscoveryTest, SlowFanIsSpunUpBeforeItsFullSpeedIsTaken) {
    Start("ZZ865", "fan2.lag_ms = 1500\n");
    ASSERT_EQ(quarn::veHwMonSetFanSpeed(1, 100), 1);
    machine_->Clock().Advance(20000);
    char label[20] = {};
    ASSERT_LT(quarn::veHwMonGetFanSpeed(1, label), 2000);
    Initial_Fan(*ctx_);
    EXPECT_NEAR(tables_.FanInfo[0].FullSpeed, 3500, 3500 * 0.03);
}

// On an ITE chip (full scale 127) the spin-up drives the chip's own full
// scale: a duty of 255 would be refused and leave a slow fan slow.
TEST_F(DiscoveryTest, IteFanIsSpunUpAtTheChipsFullScale) {
    const std::string ite = "[ZZNF2]\n"
                            "HardwareMonitor_FAN_Chip = ITEIT8712F\n"
                            "HardwareMonitor_TempChip = ITEIT8712F\n"
                            "HardwareMonitor_VINChip = ITEIT8712F\n"
                            "FAN_D4_Active = Default\n"
                            "FAN1Label = CPUFan\nFAN1Pin = FAN1\nFAN1Controllable = Yes\n"
                            "FAN1_D4_Mode = ITESmartGuardian\n"
                            "FAN2Label = SYSFan\nFAN2Pin = FAN2\nFAN2Controllable = Yes\n"
                            "FAN2_D4_Mode = ITESmartGuardian\n"
                            "Temp1Label = CPUTemp\nTemp1Pin = VTIN1\nTemp1Offset = 0\n"
                            "Temp2Label = SYSTemp\nTemp2Pin = VTIN2\nTemp2Offset = 0\n"
                            "VIN1Label = Vcore\nVIN1Pin = VIN0\n"
                            "VIN2Label = +3.3V\nVIN2Pin = VIN2\n";
    StartWith("ZZNF2", ite, "IT8712F", "fan1.lag_ms = 1500\n");
    EXPECT_EQ(tables_.FanChip, 0x10006);
    ASSERT_EQ(quarn::veHwMonSetFanSpeed(1, 40), 1);
    machine_->Clock().Advance(20000);
    char label[20] = {};
    ASSERT_LT(quarn::veHwMonGetFanSpeed(1, label), 1800);
    Initial_Fan(*ctx_);
    EXPECT_NEAR(tables_.FanInfo[0].FullSpeed, 2600, 2600 * 0.03);
    EXPECT_EQ(tables_.FanInfo[0].MaxPWM, 127);
    EXPECT_EQ(tables_.FanTable[0].DownRPM.size(), 128u);
}

// Voltages in the table are the present ones in slot order, each reading
// its own slot; an input with neither number nor known name has nominal 0
// and limits 0 and 0.
TEST_F(DiscoveryTest, VoltageAboveAnEmptySlotKeepsItsPlaceAndLabelWithoutNumberGivesZero) {
    Start("ZZGAP", "", kGappedVoltages, "W83627HF");
    Initial_Voltage(*ctx_);
    ASSERT_EQ(tables_.VoltInfo.size(), 3u);
    const VoltInfoEntry& v12 = tables_.VoltInfo[0];
    EXPECT_EQ(v12.Slot, 1);
    EXPECT_EQ(v12.Label, "+12V");
    EXPECT_NEAR(v12.Value, 12, 0.3);
    EXPECT_FLOAT_EQ(v12.Nominal, 12);
    const VoltInfoEntry& agp = tables_.VoltInfo[1];
    EXPECT_EQ(agp.Slot, 2);
    EXPECT_EQ(agp.Label, "AGP");
    EXPECT_EQ(agp.Nominal, 0);
    EXPECT_EQ(agp.HiLimit, 0);
    EXPECT_EQ(agp.LoLimit, 0);
    EXPECT_EQ(agp.VoltCount, 3);
    // A negative rail: the high limit is the one nearer zero.
    const VoltInfoEntry& n12 = tables_.VoltInfo[2];
    EXPECT_EQ(n12.Slot, 3);
    EXPECT_FLOAT_EQ(n12.Nominal, -12);
    EXPECT_FLOAT_EQ(n12.HiLimit, -10.8f);
    EXPECT_FLOAT_EQ(n12.LoLimit, -13.2f);
    EXPECT_EQ(C("updVoltHiLimit", 2).Value(), -10800);
    EXPECT_EQ(C("updVoltHiLimit", 2).Max(), -9600);
    EXPECT_EQ(C("updVoltLoLimit", 2).Min(), -14400);
    EXPECT_EQ(C("updVoltLoLimit", 2).Value(), -13200);
    EXPECT_EQ(C("lblVoltLabel", 0).Caption(), "+12V");
    EXPECT_EQ(C("lblVoltLabel", 1).Caption(), "AGP");
    EXPECT_EQ(C("lblCurVolt", 0).Caption(), Format(v12.Value, 2));
    for (int row = 3; row < 8; ++row)
        for (const char* n :
             {"lblVoltLabel", "lblCurVolt", "lblV", "lblVoltHiLimit", "lblVoltLoLimit",
              "updVoltHiLimit", "updVoltLoLimit", "picVoltWaveForm"})
            EXPECT_FALSE(C(n, row).Visible()) << n << row;
    EXPECT_FALSE(C("updVoltSwap").Enabled()) << "four or fewer voltages";
    EXPECT_TRUE(Logged("VTIN1 = +12V = "));
}

TEST(NominalVoltage, FromTheLabelsNumberOrName) {
    struct Case {
        const char* label;
        double core; // the processor's core voltage, -1 unknown
        double expected;
    };
    const Case cases[] = {
        {"+12V", 1.5, 12},      {"-5V", 1.5, -5},    {"+3.3V", 1.5, 3.3},
        {"3.3v", 1.5, 3.3},     {"-12", 1.5, -12},   {"VCORE", 1.525, 1.525},
        {"CPUVCORE", 1.4, 1.4}, {"Vcore", -1, 1.62}, {"VSB", 1.5, 5},
        {"Vsb", 1.5, 5},        {"5VSB", 1.5, 5},    {"VBAT", 1.5, 3.3},
        {"AGP", 1.5, 0},        {"", 1.5, 0},        {"V", 1.5, 0},
        {"+0V", 1.5, 0},
    };
    for (const Case& k : cases) {
        int asked = 0;
        const double got = NominalOfLabel(k.label, 1.62, [&] {
            ++asked;
            return k.core;
        });
        EXPECT_DOUBLE_EQ(got, k.expected) << k.label;
        const std::string upper = k.label;
        EXPECT_LE(asked, 1) << k.label;
    }
}

TEST_F(DiscoveryTest, InformationPageShowsTenRows) {
    Start("ZZ865", "");
    ShowSysInfo(*ctx_);
    EXPECT_EQ(C("lblSysInfoCaption", 0).Caption(), "Login User:");
    EXPECT_EQ(C("lblSysInfoCaption", 9).Caption(), "CPU CodeName:");
    EXPECT_EQ(C("lblSysInfo", 2).Caption(), "ZZ865");
    EXPECT_EQ(C("lblSysInfo", 3).Caption(), "Winbond W83627THF");
    EXPECT_EQ(C("lblSysInfo", 6).Caption(), "R1.00");
    EXPECT_EQ(C("lblSysInfo", 7).Caption(), "01/02/2004");
    const std::string mhz = C("lblSysInfo", 8).Caption();
    ASSERT_GT(mhz.size(), 6u);
    EXPECT_EQ(mhz.substr(mhz.size() - 3), "MHz");
    EXPECT_EQ(mhz[mhz.size() - 6], '.') << mhz;
    for (int r : {0, 1, 4, 5, 9})
        EXPECT_FALSE(C("lblSysInfo", r).Caption().empty()) << r;
}

TEST_F(DiscoveryTest, FanControlPagePanelsAndCalibrationBadges) {
    Start("ZZ865", "fan3.present = 0\n");
    settings_->Save("FAN", "FAN2_Calibrated", "1");
    settings_->Save("FAN", "FAN2_StartUpPWM", "100");
    for (int d = 0; d <= 255; ++d)
        settings_->SaveInt("FAN2 PWM Table", keys::PwmTableKey(d), d * 10);
    Discover();
    ctx_->window = nullptr; // found through the form
    ASSERT_TRUE(Initial_TranqoTab(*ctx_));
    window_->ShowPage(kPageTranqo);
    // Only the Simple panel's controls are in sight.
    for (int n = 0; n < 2; ++n) {
        EXPECT_GT(C("picSimpleBar", n).Left(), 0);
        EXPECT_LT(C("picSmartBar", n).Left(), 0);
        EXPECT_LT(C("lblManualIndex", n + 6).Left(), 0);
    }
    EXPECT_EQ(C("fraTranqo", 0).Caption(), "CPU FAN     ");
    EXPECT_TRUE(C("fraTranqo", 0).Visible());
    EXPECT_FALSE(C("fraTranqo", 2).Visible()) << "no fan";
    // The hidden panel's controls are out of sight with it.
    EXPECT_LT(C("btnCalibrate", 2).Left(), 0);
    EXPECT_GT(C("btnCalibrate", 0).Left(), 0);
    for (const char* n : {"fraSmart", "fraManual"}) {
        EXPECT_EQ(C(n, 1).Top(), C("fraSimple", 1).Top());
        EXPECT_EQ(C(n, 1).Width(), C("fraSimple", 1).Width());
    }
    EXPECT_EQ(C("imgFanStopped", 0).Left(), C("aniFan", 0).Left());
    EXPECT_FALSE(C("imgFanStopped", 0).Visible());
    EXPECT_EQ(C("imgFanStopped", 0).ToolTip(), "CPU FAN Stopped");
    EXPECT_EQ(C("lblCalibrated", 0).Caption(), "Not Calibrd");
    EXPECT_EQ(C("lblCalibrated", 0).BackColor(), Rgb(224, 224, 224));
    EXPECT_EQ(C("lblCalibrated", 0).ForeColor(), Rgb(255, 0, 0));
    EXPECT_EQ(C("lblCalibrated", 1).Caption(), "Calibrated");
    EXPECT_EQ(C("lblCalibrated", 1).ForeColor(), Rgb(0, 0, 128));
    EXPECT_EQ(C("lblCalibrated", 1).ToolTip(), "This FAN is calibrated succesfully.");
}

} // namespace
