#include "app/startup/tests/StartupFixture.h"

#include <cstdio>

namespace {

using namespace zaza;
using zaza::testing_support::ZazaTest;

std::string RunValue() {
    uint32_t type = 0;
    std::string data;
    if (os::Os().RegistryGet(os::RegHive::CurrentUser, kRunKey, kRunValue, &type, data) != os::kOk)
        return "<none>";
    return data;
}

TEST_F(ZazaTest, FirstStartSavesTheModelWritesAutoRunAndCentresTheWindow) {
    CZazaApp& app = NewApp();
    ASSERT_TRUE(app.Form_Load()) << (testOs_.messages.empty() ? "" : testOs_.messages[0]);
    EXPECT_TRUE(testOs_.messages.empty());
    CSettings& s = app.Settings();
    EXPECT_EQ(s.Get(keys::kGeneral, keys::kModelName), "865PE-NEO");

    // AutoRun defaults to 1: the box comes up checked and writes the entry.
    CForm& frm = app.frmMain();
    EXPECT_EQ(frm("chkAutoRun").Checked(), 1);
    EXPECT_TRUE(frm("picCheckAutoRun", 1).Visible());
    EXPECT_FALSE(frm("picCheckAutoRun", 0).Visible());
    const std::string exe = os::Os().ExecutablePath();
    const std::string folder = exe.substr(0, exe.rfind('/'));
    EXPECT_EQ(RunValue(), folder + "\\app_startup_tests.EXE");
    EXPECT_EQ(s.Get(keys::kGeneral, keys::kAutoRun), "1");
    // Options loaded as 0 stay unchecked and are not written.
    EXPECT_EQ(frm("chkTopMost").Checked(), 0);
    EXPECT_EQ(s.Get(keys::kGeneral, keys::kTopMost, "<none>"), "<none>");
    EXPECT_FALSE(frm.TopMost());

    // Reading intervals 0.5, 1.0 and 1.0 seconds.
    EXPECT_EQ(app.tmrGetFan.Interval(), 500u);
    EXPECT_EQ(app.tmrGetTemp.Interval(), 1000u);
    EXPECT_EQ(app.tmrGetVoltage.Interval(), 1000u);
    const char* shown[] = {"0.5", "1.0", "1.0"};
    const int ms[] = {500, 1000, 1000};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(frm("lblInterval", k).Caption(), shown[k]);
        EXPECT_EQ(frm("updInterval", k).Value(), ms[k]);
    }

    // The window: 322 + 85 pixels high, centred on the screen.
    EXPECT_EQ(frm.Height(), (322 + 85) * frm.TwipsPerPixelY());
    EXPECT_EQ(frm.Left(), RoundHalfEven((shell_.ScreenWidthTwips() - frm.Width()) / 2.0));
    EXPECT_EQ(frm.Top(), RoundHalfEven((shell_.ScreenHeightTwips() - frm.Height()) / 2.0));
    EXPECT_TRUE(frm.Visible());
    EXPECT_EQ(frm("SSTab1").SelectedTab(), 0);
    // The skin: pinstripes inside a grey rim.
    EXPECT_EQ(frm.Canvas().Get(0, 0), 0x808080u);
    EXPECT_EQ(frm.Canvas().Get(100, 8), 0xFFFFFFu);
    EXPECT_EQ(frm.Canvas().Get(100, 9), 0xEFEFEFu);

    // Window procedure, tray icon, timers.
    EXPECT_EQ(shell_.hooked, &frm);
    EXPECT_GE(shell_.trayId, 1);
    EXPECT_LE(shell_.trayId, 10000);
    EXPECT_EQ(shell_.trayTip, "Tranqo V5");
    EXPECT_TRUE(app.tmrShowWarning.Enabled());
    EXPECT_TRUE(app.tmrFinalProtect.Enabled());
    EXPECT_EQ(app.Tables().FanChip, 0x10003);
    // The default board's fans can be controlled: the fan-control tab stays on.
    EXPECT_TRUE(frm("SSTab1").TabEnabled(2));
    EXPECT_FALSE(app.DebugMode());
    EXPECT_FALSE(app.frmDebug().Visible());
}

// The settings the window had on the board they belong to.
void StoreOldSettings(CSettings& s, const std::string& model) {
    s.Save(keys::kGeneral, keys::kModelName, model);
    s.Save(keys::kGeneral, keys::kMainX, "1500");
    s.Save(keys::kGeneral, keys::kIntervalFan, "2");
    s.Save(keys::kFan, "FAN1_Calibrated", "1");
    s.Save(keys::PwmTableSection(1), keys::PwmTableKey(100), "1234");
    s.Save(keys::kTemp, keys::TempHiLimitKey(1), "50");
}

TEST_F(ZazaTest, AnotherBoardModelResetsEverySettingBeforeAnythingIsRead) {
    struct Case {
        const char* stored;
        bool kept;
    };
    const Case cases[] = {
        {"865PE-NEO", true},    // the same board
        {"865pe-neo", false},   // compared with case
        {"KT600-ULTRA", false}, // another board
        {"-1", false},
    };
    for (const Case& c : cases) {
        CSettings s;
        s.DeleteAll();
        StoreOldSettings(s, c.stored);
        CZazaApp& app = NewApp();
        ASSERT_TRUE(app.Form_Load()) << c.stored;
        EXPECT_EQ(s.Get(keys::kGeneral, keys::kModelName), "865PE-NEO");
        const std::string table = s.Get(keys::PwmTableSection(1), keys::PwmTableKey(100), "gone");
        const SettingsView view{s};
        if (c.kept) {
            EXPECT_EQ(table, "1234");
            EXPECT_EQ(app.frmMain().Left(), 1500);
            EXPECT_EQ(app.tmrGetFan.Interval(), 2000u);
            EXPECT_TRUE(view.FanCalibrated(1));
            EXPECT_FLOAT_EQ(app.Tables().TempInfo[0].HiLimit, 50);
        } else {
            EXPECT_EQ(table, "gone") << c.stored;
            EXPECT_FALSE(view.FanCalibrated(1)) << c.stored;
            EXPECT_NE(app.frmMain().Left(), 1500) << c.stored;
            EXPECT_EQ(app.tmrGetFan.Interval(), 500u) << c.stored;
            // Discovery already read the defaults.
            EXPECT_FLOAT_EQ(app.Tables().TempInfo[0].HiLimit, 70) << c.stored;
        }
    }
}

// Each common file in turn is missing: the message, the end, and no library
// call at all.
TEST_F(ZazaTest, AMissingLibraryFileEndsTheProgramBeforeAnyLibraryCall) {
    for (const char* file : {"QuarnEnv.ini", "QuarnEnvA.dll", "QuarnA.dll", "QuarnHwA.dll"}) {
        testOs_.messages.clear();
        quarn::ResetBindings();
        const std::string path = CommonFile(file);
        ASSERT_EQ(std::rename(path.c_str(), (path + ".away").c_str()), 0);
        CZazaApp& app = NewApp();
        EXPECT_FALSE(app.Form_Load()) << file;
        EXPECT_TRUE(app.Ended());
        ASSERT_EQ(testOs_.messages.size(), 1u) << file;
        EXPECT_EQ(testOs_.messages[0],
                  "Library Files is corrupted and cannot be initialized correctly.");
        int count = 0;
        const char* const* names = quarn::FunctionNames(count);
        for (int i = 0; i < count; ++i)
            EXPECT_FALSE(quarn::IsBound(names[i])) << names[i] << " called without " << file;
        EXPECT_EQ(CSettings().Get(keys::kGeneral, keys::kModelName, "<none>"), "<none>");
        EXPECT_FALSE(app.frmMain().Visible());
        EXPECT_TRUE(loop_->QuitRequested());
        ASSERT_EQ(std::rename((path + ".away").c_str(), path.c_str()), 0);
    }
}

TEST_F(ZazaTest, ADriverThatIsNotReadyEndsTheProgramWithItsMessage) {
    // No board to stand for the driver.
    flat::Reset();
    setenv("QUARN_SIM_BOARD", (Dir() + "/no-such.board").c_str(), 1);
    hal::UseMachine(nullptr);
    CZazaApp& app = NewApp();
    const bool loaded = app.Form_Load();
    unsetenv("QUARN_SIM_BOARD");
    EXPECT_FALSE(loaded);
    ASSERT_EQ(testOs_.messages.size(), 1u);
    EXPECT_EQ(testOs_.messages[0],
              "Velto Hardware Driver is not ready.\r\nPlease Install XXX again.");
    EXPECT_TRUE(app.Ended());
    EXPECT_FALSE(quarn::IsBound("veMbInfoGetMotherboardModelName"));
    EXPECT_EQ(CSettings().Get(keys::kGeneral, keys::kModelName, "<none>"), "<none>");
}

TEST_F(ZazaTest, TheSearchPathGetsTheCommonFolderInFront) {
    setenv("PATH", "/usr/bin:/bin", 1);
    CZazaApp& app = NewApp();
    ASSERT_TRUE(app.CheckDriver());
    const std::string expected =
        Dir() + "\\Velto\\Common;C:\\Progra~1\\Velto\\Common;/usr/bin:/bin";
    EXPECT_EQ(std::string(std::getenv("PATH")), expected);
    // A long path is kept whole.
    const std::string longPath(3000, 'p');
    setenv("PATH", longPath.c_str(), 1);
    ASSERT_TRUE(app.CheckDriver());
    EXPECT_EQ(std::string(std::getenv("PATH")), app.SearchPathPrefix() + longPath);
}

// Options stored as 1 act at start as a click would; stored intervals out
// of the editors' range are taken to its ends.
TEST_F(ZazaTest, StoredOptionsAndIntervalsTakeEffectAtStart) {
    CSettings s;
    s.Save(keys::kGeneral, keys::kModelName, "865PE-NEO");
    s.Save(keys::kGeneral, keys::kAutoRun, "0");
    s.Save(keys::kGeneral, keys::kTopMost, "1");
    s.Save(keys::kGeneral, keys::kStartMinimized, "1");
    s.Save(keys::kGeneral, keys::kIntervalFan, "0");
    s.Save(keys::kGeneral, keys::kIntervalTemp, "2.5");
    s.Save(keys::kGeneral, keys::kIntervalVolt, "600");
    s.Save(keys::kGeneral, keys::kWaveFile, "3");
    CZazaApp& app = NewApp();
    ASSERT_TRUE(app.Form_Load());
    CForm& frm = app.frmMain();
    EXPECT_EQ(RunValue(), "<none>");
    EXPECT_TRUE(frm.TopMost());
    EXPECT_TRUE(app.frmDebug().TopMost());
    EXPECT_FALSE(frm.Visible());
    EXPECT_EQ(frm.State(), WindowState::Minimized);
    EXPECT_EQ(app.tmrGetFan.Interval(), 100u);
    EXPECT_EQ(app.tmrGetTemp.Interval(), 2500u);
    EXPECT_EQ(app.tmrGetVoltage.Interval(), 60000u);
    EXPECT_EQ(frm("lblInterval", 1).Caption(), "2.5");
    EXPECT_EQ(frm("cboSelectWave").ListIndex(), 2);

    // Unchecking "Launch on Startup" takes the entry away.
    frm("chkAutoRun").SetChecked(1);
    EXPECT_NE(RunValue(), "<none>");
    frm("chkAutoRun").SetChecked(0);
    EXPECT_EQ(RunValue(), "<none>");
    EXPECT_EQ(s.Get(keys::kGeneral, keys::kAutoRun), "0");
}

TEST_F(ZazaTest, AFlatFunctionThatCannotBeBoundEndsTheRunWithItsFansAtFull) {
    class CLacking : public quarn::IFlatResolver {
    public:
        quarn::FlatProc Resolve(const char* name, std::string& why) override {
            if (std::string(name) == "veHwMonGetVoltage") {
                why = "the function is not in the library";
                return nullptr;
            }
            return quarn::PlatformResolver().Resolve(name, why);
        }
    } lacking;
    quarn::SetResolver(&lacking);
    CZazaApp& app = NewApp();
    EXPECT_FALSE(app.Form_Load());
    EXPECT_TRUE(app.Ended());
    ASSERT_EQ(testOs_.messages.size(), 1u);
    EXPECT_NE(testOs_.messages[0].find("veHwMonGetVoltage"), std::string::npos);
    EXPECT_EQ(shell_.hooked, nullptr) << "the window procedure is put back";
    EXPECT_EQ(shell_.trayId, 0);
    for (int fan = 0; fan < 3; ++fan)
        EXPECT_DOUBLE_EQ(Drive(fan), 1.0) << fan;
}

TEST_F(ZazaTest, LoadingTheWindowAgainAfterEndProcEndsAtOnce) {
    CZazaApp& app = NewApp();
    ASSERT_TRUE(app.Form_Load());
    app.End_Proc();
    quarn::ResetBindings();
    EXPECT_FALSE(app.Form_Load());
    EXPECT_TRUE(app.Ended());
    EXPECT_FALSE(quarn::IsBound("veLibInfoIsDriverReady"));
    EXPECT_EQ(shell_.hooked, nullptr);
}

} // namespace

namespace {

using namespace zaza;
using zaza::testing_support::ZazaTest;

// Selecting a page shows it; the information page is filled at its first
// visit, the fan-control page prepared.
TEST_F(ZazaTest, ThePageSwitchPreparesTheInformationAndFanControlPages) {
    CZazaApp& app = NewApp();
    ASSERT_TRUE(app.Form_Load());
    CForm& frm = app.frmMain();
    EXPECT_EQ(frm("lblSysInfo", 2).Caption(), "");
    frm("SSTab1").SetSelectedTab(kPageInfo);
    EXPECT_EQ(app.MainWindow()->CurrentPage(), kPageInfo);
    EXPECT_EQ(frm("lblSysInfo", 2).Caption(), "865PE-NEO");
    frm("SSTab1").SetSelectedTab(kPageTranqo);
    EXPECT_EQ(app.MainWindow()->CurrentPage(), kPageTranqo);
    EXPECT_TRUE(frm("fraTranqo", 0).Visible());
    frm("SSTab1").SetSelectedTab(kPageMonitor);
    EXPECT_EQ(app.MainWindow()->CurrentPage(), kPageMonitor);
}

} // namespace
