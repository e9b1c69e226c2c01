#include "app/startup/tests/StartupFixture.h"

namespace {

using namespace zaza;
using zaza::testing_support::ZazaTest;

// End_Proc on each chip family, with the fans in every state the fan
// control can leave them in: slowed, in a smart worker, in a low manual
// band. Afterwards the library is unloaded, as at the end of the process
// (its smart workers leave their fans at their own top step then), and every
// fan present at start must still be at the chip's full duty.
TEST_F(ZazaTest, EndProcLeavesEveryPresentFanAtFullDutyWhateverItsMode) {
    struct Case {
        const char* board;
        int fullScale;
    };
    const Case cases[] = {
        {"default", 255},   {"w83627hf", 255}, {"w83697hf", 255},
        {"w83687thf", 255}, {"it8712f", 127},  {"it8705f", 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        AttachBoard(c.board);
        quarn::ResetBindings();
        CZazaApp& app = NewApp();
        ASSERT_TRUE(app.Form_Load());
        const auto& fans = app.Tables().FanInfo;
        int present = 0;
        for (size_t i = 0; i < fans.size(); ++i) {
            if (!fans[i].Exists) continue;
            ++present;
            const int16_t n = static_cast<int16_t>(i + 1);
            if (!fans[i].Controllable) continue;
            const int16_t low = static_cast<int16_t>(c.fullScale / 4);
            if (i == 0) {
                // Smart mode: a worker steps the fan between low duties.
                _FANSTEPTABLE_ steps{0,
                                     {static_cast<uint8_t>(low), static_cast<uint8_t>(low + 4),
                                      static_cast<uint8_t>(low + 8), static_cast<uint8_t>(low + 12),
                                      static_cast<uint8_t>(low + 16)}};
                EXPECT_EQ(quarn::veHwMonFanSmartModeEnter(n, 1, 20.0, 80.0, 2, &steps, 2, 3), 1);
            } else {
                EXPECT_EQ(quarn::veHwMonSetFanSpeed(n, low), 1);
            }
        }
        ASSERT_GT(present, 0);
        EXPECT_LT(Drive(0) + Drive(1) + Drive(2), 3.0) << "fans slowed";

        app.End_Proc();
        EXPECT_TRUE(app.Closing());
        EXPECT_TRUE(loop_->QuitRequested());
        flat::Reset(); // the library goes with the process
        // The chip's fans (the library's fan numbers map onto them by the
        // board record); a fan without an output runs at full anyway.
        for (int k = 0; k < 3; ++k)
            EXPECT_DOUBLE_EQ(Drive(k), 1.0) << "chip fan " << k + 1;
    }
}

// On the default board (W83627THF) full duty is the top nibble of each
// output register.
TEST_F(ZazaTest, EndProcWritesFullScaleIntoTheOutputRegisters) {
    CZazaApp& app = NewApp();
    ASSERT_TRUE(app.Form_Load());
    for (int16_t n = 1; n <= 3; ++n)
        ASSERT_EQ(quarn::veHwMonSetFanSpeed(n, 0x40), 1);
    app.End_Proc();
    for (uint8_t reg : {0x01, 0x03, 0x11})
        EXPECT_EQ(machine_->HwMonitor()->Peek(0, reg) & 0xF0, 0xF0) << int(reg);
    // The window procedure is back, the tray icon gone, the sound stopped.
    EXPECT_EQ(shell_.hooked, nullptr);
    EXPECT_EQ(shell_.trayId, 0);
    EXPECT_EQ(shell_.soundStops, 1);
    EXPECT_FALSE(app.tmrGetFan.Enabled());
    EXPECT_FALSE(app.tmrSetFan.Enabled());
    EXPECT_FALSE(app.frmMain().Visible());
}

// Every way out ends through End_Proc: Alt+F4 (F4 released with only Alt
// held), the window's close request and the exit title button; other keys
// and F4 with more modifiers do not.
TEST_F(ZazaTest, AltF4TheCloseRequestAndTheExitButtonEndThroughEndProc) {
    struct Case {
        const char* what;
        std::function<void(CForm&)> act;
        bool ends;
    };
    const Case cases[] = {
        {"Alt+F4", [](CForm& f) { f.KeyUp(kKeyF4, kShiftAlt); }, true},
        {"Ctrl+Alt+F4", [](CForm& f) { f.KeyUp(kKeyF4, kShiftAlt | 2); }, false},
        {"F4", [](CForm& f) { f.KeyUp(kKeyF4, 0); }, false},
        {"Alt+F3", [](CForm& f) { f.KeyUp(kKeyF4 - 1, kShiftAlt); }, false},
        {"close", [](CForm& f) { f.Close(); }, true},
        {"exit button", [](CForm& f) { f("imgBall", 2).DoClick(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        quarn::ResetBindings();
        CZazaApp& app = NewApp();
        ASSERT_TRUE(app.Form_Load());
        for (int16_t n = 1; n <= 3; ++n)
            ASSERT_EQ(quarn::veHwMonSetFanSpeed(n, 0x40), 1);
        c.act(app.frmMain());
        EXPECT_EQ(app.Closing(), c.ends);
        EXPECT_EQ(Drive(0) + Drive(1) + Drive(2) == 3.0, c.ends);
    }
}

} // namespace

namespace {

// A shell whose tray and sound steps look at the board: by the time the exit
// reaches them (the shell may keep the tray removal waiting for seconds),
// every fan must already be at full.
class CWatchingShell : public zaza::IAppShell {
public:
    std::function<double()> slowest;
    std::vector<double> seen;
    void TrayIconDelete(zaza::CForm& f, int id) override {
        seen.push_back(slowest());
        IAppShell::TrayIconDelete(f, id);
    }
    void UnhookWindowProc(zaza::CForm& f) override {
        seen.push_back(slowest());
        IAppShell::UnhookWindowProc(f);
    }
};

TEST_F(ZazaTest, EndProcSetsTheFansToFullBeforeTheTrayAndTheWindowHook) {
    CWatchingShell shell;
    shell.slowest = [this] { return std::min({Drive(0), Drive(1), Drive(2)}); };
    loop_ = std::make_unique<zaza::CEventLoop>(clock_);
    app_ = std::make_unique<zaza::CZazaApp>(backend_, *loop_, shell, Dir() + "/none");
    ASSERT_TRUE(app_->Form_Load());
    for (int16_t n = 1; n <= 3; ++n)
        quarn::veHwMonSetFanSpeed(n, 0x30);
    ASSERT_LT(shell.slowest(), 0.5);
    app_->End_Proc();
    ASSERT_EQ(shell.seen.size(), 2u);
    for (double d : shell.seen)
        EXPECT_DOUBLE_EQ(d, 1.0);
    app_.reset();
}

} // namespace
