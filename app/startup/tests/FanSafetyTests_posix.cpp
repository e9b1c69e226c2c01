// Fans safe beyond the program's normal end, over the simulated default
// board (W83627THF; fan slot 0 is the chip's FAN2, slot 1 FAN1, slot 2
// FAN3): the full-duty list a fault handler or the guardian uses, the
// commands that take over a bus lock, the guardian's command line, the
// arming at start-up and the clean-exit report of End_Proc, and the resume
// from sleep that puts the chip's fan modes and duties back.
#include "app/fans/FanControl.h"
#include "app/board/FanSafety.h"
#include "app/board/GuardianCommand.h"
#include "app/startup/tests/StartupFixture.h"
#include "environment/CVeltoMotherboard.h"
#include "hwaccess/BusLock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace zaza;
using zaza::testing_support::WriteFile;
using zaza::testing_support::ZazaTest;

constexpr int kChipFanOfSlot[3] = {1, 0, 2};
// The chip's fan mode fields (register, shift) of FAN1, FAN2, FAN3, and the
// thermal cruise targets: field value 1 holds the temperature at the target.
struct ModeField {
    uint8_t reg, shift, target;
};
constexpr ModeField kModeFields[3] = {{0x04, 2, 0x05}, {0x04, 4, 0x06}, {0x12, 1, 0x13}};

// A thread that holds the Super I/O bus until told to let go.
class CBusHolder {
public:
    explicit CBusHolder(int holdMs = -1) {
        thread_ = std::thread([this, holdMs] {
            CBusGuard guard(Bus::SuperIo, 1000);
            held_ = guard.Held();
            taken_ = true;
            const auto start = std::chrono::steady_clock::now();
            while (!release_ && (holdMs < 0 || std::chrono::steady_clock::now() - start <
                                                   std::chrono::milliseconds(holdMs)))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        while (!taken_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CBusHolder() {
        release_ = true;
        thread_.join();
    }
    bool Held() const { return held_; }

private:
    std::thread thread_;
    std::atomic<bool> taken_{false}, release_{false};
    bool held_ = false;
};

class FanSafetyTest : public ZazaTest {
protected:
    void TearDown() override {
        ResetFailsafe();
        ZazaTest::TearDown();
    }

    CZazaApp& Load(IFanSafety* safety = nullptr) {
        CZazaApp& app = NewApp();
        app.SetFanSafety(safety);
        EXPECT_TRUE(app.Form_Load());
        return app;
    }

    double SlotDrive(int n) { return Drive(kChipFanOfSlot[n]); }
    void SlowAll() {
        for (int n = 1; n <= 3; ++n)
            quarn::veHwMonSetFanSpeed(static_cast<int16_t>(n), 0x30);
        for (int n = 0; n < 3; ++n)
            ASSERT_LT(SlotDrive(n), 0.5) << n;
    }
    // What the firmware may leave after a resume: chip fan f (0-2) in
    // thermal cruise towards 127 degrees, which stops the fan.
    void FirmwareCruise(int f) {
        const ModeField& m = kModeFields[f];
        sim::CSimHwMonitor& chip = *machine_->HwMonitor();
        const uint8_t v = chip.Peek(0, m.reg);
        chip.Poke(0, m.reg, static_cast<uint8_t>((v & ~(3u << m.shift)) | (1u << m.shift)));
        chip.Poke(0, m.target, 0x7F);
    }
    // The firmware's power-on state: manual mode, full duty.
    void FirmwarePowerOn(int f) {
        const ModeField& m = kModeFields[f];
        sim::CSimHwMonitor& chip = *machine_->HwMonitor();
        chip.Poke(0, m.reg, static_cast<uint8_t>(chip.Peek(0, m.reg) & ~(3u << m.shift)));
        const uint8_t outputs[3] = {0x01, 0x03, 0x11};
        chip.Poke(0, outputs[f], 0xFF);
    }
    int ModeOf(int f) {
        const ModeField& m = kModeFields[f];
        return (machine_->HwMonitor()->Peek(0, m.reg) >> m.shift) & 3;
    }

    bool Logged(const std::string& text) {
        for (const auto& row : app_->frmDebug()("lvwDebug").Rows())
            if (!row.empty() && row[0].find(text) != std::string::npos) return true;
        return false;
    }
};

TEST(FailsafeFans, PresentFansAndTheChipsFullScale) {
    struct Case {
        int32_t chip;
        bool present[3];
        int16_t full;
        std::vector<int16_t> fans;
    };
    const Case cases[] = {
        {0x10003, {true, true, true}, 255, {1, 2, 3}},
        {0x10006, {false, true, true}, 127, {2, 3}},
        {0x10000, {false, false, false}, 255, {}},
        {-1, {true, false, true}, 0, {1, 3}},
    };
    for (const Case& c : cases) {
        AppTables t;
        t.FanChip = c.chip;
        t.FanInfo.resize(3);
        for (int i = 0; i < 3; ++i)
            t.FanInfo[i].Exists = c.present[i];
        const FailsafeFans f = FailsafeFansOf(t);
        EXPECT_EQ(f.fullDuty, c.full) << c.chip;
        EXPECT_EQ(std::vector<int16_t>(f.fans, f.fans + f.count), c.fans) << c.chip;
    }
}

// The full-duty commands reach the chip however the bus stands: free, held
// by the calling thread (a fault inside a chip operation: the command nests
// and takes over), or held for a while by another thread (waited for and
// tried again). A bus that stays held leaves the fans listed for the
// guardian, and the call still returns.
TEST_F(FanSafetyTest, FailsafeDutyTakesOverOrWaitsForTheBus) {
    Load();
    enum class Bus { Free, HeldHere, HeldBriefly, HeldThroughout };
    const struct {
        const char* name;
        Bus bus;
        bool reached;
    } cases[] = {
        {"free", Bus::Free, true},
        {"held by the faulting thread", Bus::HeldHere, true},
        {"held briefly by another thread", Bus::HeldBriefly, true},
        {"held by another thread throughout", Bus::HeldThroughout, false},
    };
    for (const auto& c : cases) {
        SlowAll();
        FailsafeFans fans = FailsafeFansOf(app_->Tables());
        ASSERT_EQ(fans.count, 3);
        {
            std::unique_ptr<CBusGuard> here;
            std::unique_ptr<CBusHolder> other;
            if (c.bus == Bus::HeldHere) here = std::make_unique<CBusGuard>(::Bus::SuperIo);
            if (c.bus == Bus::HeldBriefly) other = std::make_unique<CBusHolder>(300);
            if (c.bus == Bus::HeldThroughout) other = std::make_unique<CBusHolder>();
            if (other) {
                ASSERT_TRUE(other->Held()) << c.name;
            }
            SendFailsafeDuty(fans, 4);
        }
        EXPECT_EQ(fans.count, c.reached ? 0 : 3) << c.name;
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ(SlotDrive(n) == 1.0, c.reached) << c.name << " slot " << n;
    }
}

TEST_F(FanSafetyTest, TheFaultPathRunsOnceAndOnlyWhenArmed) {
    Load();
    ResetFailsafe();
    EXPECT_FALSE(RunFailsafeOnce()) << "nothing armed";
    ArmFailsafe(FailsafeFansOf(app_->Tables()));
    SlowAll();
    EXPECT_TRUE(RunFailsafeOnce());
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(SlotDrive(n), 1.0) << n;
    SlowAll();
    EXPECT_FALSE(RunFailsafeOnce()) << "a second fault does not start it again";
    EXPECT_LT(SlotDrive(0), 0.5);
}

// Start-up arms the fault path and the guardian with every present fan once
// discovery knows them; End_Proc lets the guardian go without the fans only
// when every fan took its full duty.
TEST_F(FanSafetyTest, StartUpArmsAndEndProcReportsWhetherEveryFanIsAtFull) {
    for (bool busHeld : {false, true}) {
        IFanSafety safety;
        CZazaApp& app = Load(&safety);
        EXPECT_EQ(safety.arms, 1);
        EXPECT_EQ(std::vector<int16_t>(safety.armed.fans, safety.armed.fans + safety.armed.count),
                  (std::vector<int16_t>{1, 2, 3}));
        EXPECT_EQ(safety.armed.fullDuty, 255);
        EXPECT_TRUE(FailsafeArmed());
        EXPECT_TRUE(quarn::IsBound("veHwMonSetFanSpeed")) << "the fault path looks nothing up";
        {
            std::unique_ptr<CBusHolder> other;
            if (busHeld) other = std::make_unique<CBusHolder>();
            app.End_Proc();
        }
        EXPECT_TRUE(safety.disarmed);
        EXPECT_EQ(safety.disarmedAllFull, !busHeld) << "bus held: " << busHeld;
        app_.reset();
    }
}

// After a resume the chip's fan modes are the record's again and every fan
// runs where its mode says at once: whether the firmware left the chip at
// its power-on full duty or in a chip-driven mode that stops the fans.
TEST_F(FanSafetyTest, ResumeRestoresTheFanModesAndTheModesDuties) {
    const struct {
        const char* name;
        bool cruise;
    } firmwares[] = {{"power-on", false}, {"thermal cruise", true}};
    for (const auto& fw : firmwares) {
        CZazaApp& app = Load();
        // Slot 1 in Simple mode at 1000 rpm, which its table gives duty 100;
        // the others uncalibrated, so at full duty.
        CalibrateLinear(1, 1);
        app.frmMain()("picHand", 1).SetTag("1000");
        app.FanControl().tmrSetFan_Timer();
        quarn::veHwMonSetFanSpeed(2, 100);
        const double simpleDrive = SlotDrive(1);
        ASSERT_LT(simpleDrive, 0.5);

        for (int f = 0; f < 3; ++f)
            fw.cruise ? FirmwareCruise(f) : FirmwarePowerOn(f);
        for (int i = 0; i < 30; ++i)
            Drive(0);
        for (int f = 0; f < 3; ++f)
            ASSERT_EQ(ModeOf(f), fw.cruise ? 1 : 0) << fw.name;
        if (fw.cruise)
            EXPECT_LT(SlotDrive(0), 0.5) << "the chip's own mode slows the fans";
        else
            EXPECT_EQ(SlotDrive(1), 1.0);

        app.OnResume();
        for (int f = 0; f < 3; ++f)
            EXPECT_EQ(ModeOf(f), 0) << fw.name << ": chip fan " << f << " back in manual mode";
        EXPECT_EQ(SlotDrive(0), 1.0) << fw.name;
        EXPECT_EQ(SlotDrive(1), simpleDrive) << fw.name << ": the Simple target again";
        EXPECT_EQ(SlotDrive(2), 1.0) << fw.name;
        app_.reset();
    }
}

// A smart worker keeps the parameters and the step it had: the resume ends
// it and the mode's tick starts a new one, and diagnostic mode says so.
TEST_F(FanSafetyTest, ResumeRestartsASmartWorkerAndIsLoggedInDiagnosticMode) {
    WriteFile(Dir() + "/" + kTraceMarkerFile, "");
    CZazaApp& app = Load();
    ASSERT_TRUE(app.DebugMode());
    CalibrateLinear(0, 2, 15); // the 3500 rpm fan's steps stay below full duty
    app.Tables().TempInfo[0].History[10] = 30;
    app.FanControl().tmrSetFan_Timer();
    CVeltoMotherboard& board = *flat::Get().motherboard;
    ASSERT_EQ(board.IsFanSmartModeRunning(1), 1);
    FirmwareCruise(kChipFanOfSlot[0]);

    app.OnResume();
    EXPECT_EQ(board.IsFanSmartModeRunning(1), 1) << "a fresh worker runs";
    EXPECT_EQ(ModeOf(kChipFanOfSlot[0]), 0);
    // The old worker left the top step; the new one's first round sends a
    // step of its own below it.
    for (int i = 0; i < 200 && SlotDrive(0) == 1.0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_LT(SlotDrive(0), 1.0) << "the new worker's duty reaches the chip";
    for (const char* line : {"frmMain.OnResume.Start", "FAN1 smart mode restarted",
                             "Fan modes restored", "frmMain.OnResume.End"})
        EXPECT_TRUE(Logged(line)) << line;
}

TEST_F(FanSafetyTest, NoResumeWorkBeforeStartUpOrAfterEndProc) {
    CZazaApp& app = NewApp();
    app.OnResume();
    EXPECT_FALSE(quarn::IsBound("veHwMonRestoreFanModes")) << "before Form_Load";
    ASSERT_TRUE(app.Form_Load());
    app.End_Proc();
    app.OnResume();
    EXPECT_FALSE(quarn::IsBound("veHwMonRestoreFanModes")) << "after End_Proc";
}

TEST(GuardianCommandLine, WrittenAndReadBackAndBadLinesRefused) {
    GuardianCommand c;
    c.parent = 124;
    c.clean = 128;
    c.ready = 4000000000u;
    c.fans.fans[0] = 1;
    c.fans.fans[1] = 3;
    c.fans.count = 2;
    const std::string line = FormatGuardianCommand(c);
    EXPECT_EQ(line, "124 128 4000000000 1,3");
    for (const std::string& whole :
         {"\"C:\\Program Files\\Velto\\Zaza\\ZazaGuardian.exe\" " + line,
          "ZazaGuardian.exe  " + line + " ", "\"ZazaGuardian.exe\"" + line}) {
        GuardianCommand r;
        ASSERT_TRUE(ParseGuardianCommand(GuardianArguments(whole), r)) << whole;
        EXPECT_EQ(r.parent, 124u);
        EXPECT_EQ(r.clean, 128u);
        EXPECT_EQ(r.ready, 4000000000u);
        EXPECT_EQ(std::vector<int16_t>(r.fans.fans, r.fans.fans + r.fans.count),
                  (std::vector<int16_t>{1, 3}));
    }
    for (const char* bad :
         {"", "124 128 132", "124 128 132 ", "0 128 132 1", "124 128 132 0", "124 128 132 4",
          "124 128 132 1,1", "124 128 132 1,2,3,1", "124 128 132 1,", "124 -128 132 1",
          "124 128 99999999999 1", "124 128 132 1 2", "x 124 128 132 1 2", "124 128 132 1;2"}) {
        GuardianCommand r;
        EXPECT_FALSE(ParseGuardianCommand(bad, r)) << bad;
    }
}

} // namespace
