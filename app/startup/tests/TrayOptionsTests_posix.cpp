// The tray icon, the window options and the main window's own behaviour in a
// whole Zaza run on the simulated default board.
#include "app/fans/Calibration.h"
#include "app/window/TrayOptions.h"
#include "app/model/Version.h"
#include "app/window/frmAbout.h"
#include "app/startup/tests/StartupFixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <regex>

namespace {

using namespace zaza;
using zaza::testing_support::ReadFile;
using zaza::testing_support::WriteFile;
using zaza::testing_support::ZazaTest;

const std::string kF = "\xB0"
                       "F";
const std::string kC = "\xB0"
                       "C";

std::string RunValue() {
    std::string data;
    if (os::Os().RegistryGet(os::RegHive::CurrentUser, kRunKey, kRunValue, nullptr, data) !=
        os::kOk)
        return "<none>";
    return data;
}

// The lines of one key in a file registry (where a backslash is written
// twice), its own line included.
std::string KeyBlock(const std::string& file, const std::string& key) {
    std::string escaped;
    for (char c : key)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    const size_t at = file.find("K " + escaped + "\n");
    if (at == std::string::npos) return "<no key>";
    const size_t next = file.find("\nK ", at + 1);
    return file.substr(at, next == std::string::npos ? std::string::npos : next - at);
}

TEST_F(ZazaTest, UncheckingLaunchOnStartupWithoutTheRunValueLeavesTheRegistryAlone) {
    const std::string registry = Dir() + "/registry.txt";
    struct Env {
        explicit Env(const std::string& file) { setenv("QUARN_REGISTRY_FILE", file.c_str(), 1); }
        ~Env() { unsetenv("QUARN_REGISTRY_FILE"); }
    } env(registry);
    CSettings s;
    s.Save(keys::kGeneral, keys::kModelName, "865PE-NEO");
    s.Save(keys::kGeneral, keys::kAutoRun, "0");
    os::Os().RegistrySet(os::RegHive::CurrentUser, kRunKey, "Other", os::kRegSz, "C:\\other.exe");
    CZazaApp& app = NewApp();
    ASSERT_TRUE(app.Form_Load());
    CForm& frm = app.frmMain();
    EXPECT_EQ(RunValue(), "<none>");

    // Checked: the value names the program; unchecked: it goes, the key's
    // other values stay.
    frm("chkAutoRun").SetChecked(1);
    const std::string exe = os::Os().ExecutablePath();
    EXPECT_EQ(RunValue(), exe.substr(0, exe.rfind('/')) + "\\app_startup_tests.EXE");
    frm("chkAutoRun").SetChecked(0);
    EXPECT_EQ(RunValue(), "<none>");

    // Someone else took the value away while the box was checked.
    frm("chkAutoRun").SetChecked(1);
    os::Os().RegistryDeleteValue(os::RegHive::CurrentUser, kRunKey, kRunValue);
    const std::string runKey = "HKCU\\" + std::string(kRunKey);
    const std::string before = KeyBlock(ReadFile(registry), runKey);
    ASSERT_NE(before.find("Other"), std::string::npos) << before;
    frm("chkAutoRun").SetChecked(0);
    EXPECT_EQ(KeyBlock(ReadFile(registry), runKey), before);
    EXPECT_EQ(s.Get(keys::kGeneral, keys::kAutoRun), "0");
    app_.reset();
}

// A limit editor whose own change handling turns the shown value back into a
// Celsius limit (as a user's step does) must not move the stored limits when
// only the unit changes.
TEST_F(ZazaTest, FahrenheitOnAndOffReformatsEveryTemperatureAndKeepsTheLimits) {
    CSettings s;
    s.Save(keys::kGeneral, keys::kModelName, "865PE-NEO");
    s.Save(keys::kTemp, keys::TempHiLimitKey(1), "71");
    CZazaApp& app = NewApp();
    ASSERT_TRUE(app.Form_Load());
    CForm& frm = app.frmMain();
    AppTables& t = app.Tables();
    ASSERT_TRUE(t.TempInfo[0].Exists);
    ASSERT_TRUE(t.TempInfo[1].Exists);
    for (int i = 0; i < 3; ++i) {
        CControl& editor = frm("updTempHiLimit", i);
        editor.Change = [&, i] {
            const bool inF = frm("chkShowTempInF").Checked() != 0;
            const double c = inF ? (editor.Value() - 32) / 1.8 : editor.Value();
            t.TempInfo[i].HiLimit = static_cast<float>(c);
            s.SaveReal(keys::kTemp, keys::TempHiLimitKey(i + 1), c);
        };
    }
    const std::string absent = "<none>";

    struct Step {
        int checked;
        const char* low;
        const char* high;
        const std::string& unit;
        int editor0, editor1;
        const char* manual0; // fan 1's highest marker, 65 degrees
    };
    const Step steps[] = {
        {1, "32", "212", kF, 160, 158,
         "149\xB0"
         "F"},
        {0, "0", "100", kC, 71, 70,
         "65\xB0"
         "C"},
        {1, "32", "212", kF, 160, 158,
         "149\xB0"
         "F"},
    };
    for (const Step& st : steps) {
        frm("chkShowTempInF").SetChecked(st.checked);
        EXPECT_EQ(s.Get(keys::kGeneral, keys::kShowTempInF), std::to_string(st.checked));
        EXPECT_EQ(frm("lblTempScale", 0).Caption(), st.low);
        EXPECT_EQ(frm("lblTempScale", 1).Caption(), st.high);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(frm("lblC", i).Caption(), st.unit) << i;
        for (int i = 0; i < 2; ++i) {
            const double c = t.TempInfo[i].Value;
            EXPECT_EQ(frm("lblCurTemp", i).Caption(), Format(st.checked ? c * 1.8 + 32 : c, 1));
        }
        EXPECT_EQ(frm("updTempHiLimit", 0).Value(), st.editor0);
        EXPECT_EQ(frm("lblTempHiLimit", 0).Caption(), std::to_string(st.editor0));
        EXPECT_EQ(frm("updTempHiLimit", 1).Value(), st.editor1);
        EXPECT_EQ(frm("lblManualIndex", 0).Caption(), st.manual0);
        EXPECT_EQ(frm("lblManualIndex", 0).Tag(), "65");
        // The limits stay in Celsius, in the tables and in the settings; a
        // limit never stored stays unstored.
        EXPECT_FLOAT_EQ(t.TempInfo[0].HiLimit, 71);
        EXPECT_FLOAT_EQ(t.TempInfo[1].HiLimit, 70);
        EXPECT_EQ(s.Get(keys::kTemp, keys::TempHiLimitKey(1), absent), "71");
        EXPECT_EQ(s.Get(keys::kTemp, keys::TempHiLimitKey(2), absent), absent);
    }

    // Loaded as 1, the unit is there from the start.
    CZazaApp& again = NewApp();
    ASSERT_TRUE(again.Form_Load());
    EXPECT_EQ(again.frmMain()("lblC", 0).Caption(), kF);
    EXPECT_EQ(again.frmMain()("lblTempScale", 1).Caption(), "212");
    EXPECT_EQ(again.frmMain()("updTempHiLimit", 0).Value(), 160);
    EXPECT_FLOAT_EQ(again.Tables().TempInfo[0].HiLimit, 71);
}

TEST_F(ZazaTest, TrayClicksHideAndShowAndTheFirstAfterAMinimisedStartShows) {
    struct Case {
        bool startMinimized;
        bool visibleAfterClick[3];
    };
    const Case cases[] = {
        {true, {true, false, true}},
        {false, {false, true, false}},
    };
    for (const Case& c : cases) {
        CSettings s;
        s.DeleteAll();
        s.Save(keys::kGeneral, keys::kModelName, "865PE-NEO");
        s.Save(keys::kGeneral, keys::kStartMinimized, c.startMinimized ? "1" : "0");
        CZazaApp& app = NewApp();
        ASSERT_TRUE(app.Form_Load());
        CForm& frm = app.frmMain();
        EXPECT_EQ(frm.Visible(), !c.startMinimized);
        for (int k = 0; k < 3; ++k) {
            ASSERT_TRUE(shell_.TrayMessage);
            shell_.TrayMessage(kTrayLeftButtonUp);
            EXPECT_EQ(frm.Visible(), c.visibleAfterClick[k]) << c.startMinimized << k;
            EXPECT_EQ(frm.State(),
                      c.visibleAfterClick[k] ? WindowState::Normal : WindowState::Minimized)
                << c.startMinimized << k;
        }
        // Other messages of the icon do nothing to the windows.
        const bool visible = frm.Visible();
        shell_.TrayMessage(0x201);
        EXPECT_EQ(frm.Visible(), visible);
    }
}

TEST_F(ZazaTest, TheTrayTipFollowsTheChosenEntryAndTheChoiceIsSaved) {
    CZazaApp& app = NewApp();
    ASSERT_TRUE(app.Form_Load());
    CForm& frm = app.frmMain();
    CControl& tray = frm("imgcboTray");
    ASSERT_GE(tray.Items().size(), 3u);
    EXPECT_EQ(tray.ListIndex(), 0);
    for (int i : {2, 0, static_cast<int>(tray.Items().size()) - 1}) {
        tray.SetListIndex(i);
        EXPECT_EQ(app.Settings().Get(keys::kGeneral, keys::kTrayItem), std::to_string(i + 1));
        const int changes = shell_.tipChanges;
        shell_.TrayMessage(kTrayMouseMove);
        EXPECT_EQ(shell_.tipChanges, changes + 1);
        const std::string tip = TrayTipText(frm, app.Tables(), tray.Items()[i].text);
        EXPECT_EQ(shell_.trayTip, tip.substr(0, kTrayTipLength)) << tray.Items()[i].text;
        EXPECT_NE(tip, "Tranqo V5\r\nCurrent ") << tray.Items()[i].text << " names no reading";
    }
    // The stored choice comes back at the next start.
    const int last = static_cast<int>(tray.Items().size()) - 1;
    CZazaApp& again = NewApp();
    ASSERT_TRUE(again.Form_Load());
    EXPECT_EQ(again.frmMain()("imgcboTray").ListIndex(), last);
}

// A hide remembers the open windows; the show brings back the main window
// and only those.
TEST_F(ZazaTest, ShowWindowsRestoresOnlyTheWindowsThatWereOpen) {
    CZazaApp& app = NewApp();
    ASSERT_TRUE(app.Form_Load());
    CForm& main = app.frmMain();
    CForm& dbg = app.frmDebug();
    CTrayOptions& tray = app.TrayOptions();
    main("imgBall", 0).DoClick();
    ASSERT_NE(tray.About(), nullptr);
    CForm& about = tray.About()->Form();
    CForm& calibrate = app.Calibration().frmCalibrate();
    ASSERT_EQ(app.AppWindows(), (std::vector<CForm*>{&main, &about, &calibrate, &dbg}));

    struct Case {
        bool about, calibrate, debug;
    };
    for (const Case& c : {Case{true, false, false}, Case{false, true, true}, Case{true, true, true},
                          Case{false, false, false}}) {
        about.SetVisible(c.about);
        calibrate.SetVisible(c.calibrate);
        dbg.SetVisible(c.debug);
        tray.ShowWindows(false);
        for (CForm* w : app.AppWindows()) {
            EXPECT_FALSE(w->Visible()) << w->Name();
            EXPECT_EQ(w->State(), WindowState::Minimized) << w->Name();
        }
        // A second hide (the hide button after a tray click) forgets nothing.
        tray.ShowWindows(false);
        tray.ShowWindows(true);
        EXPECT_TRUE(main.Visible());
        EXPECT_EQ(about.Visible(), c.about);
        EXPECT_EQ(calibrate.Visible(), c.calibrate);
        EXPECT_EQ(dbg.Visible(), c.debug);
        for (CForm* w : app.AppWindows())
            EXPECT_EQ(w->State(), WindowState::Normal) << w->Name();
    }
}

TEST_F(ZazaTest, TitleButtonsOpenAboutModallyHideToTheTrayAndEnd) {
    CZazaApp& app = NewApp();
    ASSERT_TRUE(app.Form_Load());
    CForm& frm = app.frmMain();
    // Hover pictures, and the picture at rest again after a click.
    for (int i = 0; i < 3; ++i) {
        frm("imgBall", i).DoMouse(1, MouseEvent{});
        EXPECT_EQ(frm("imgBall", i).Picture(), "PIC_BALL_" + std::to_string(i) + "1");
    }
    frm.MouseMove(MouseEvent{});
    EXPECT_EQ(frm("imgBall", 1).Picture(), "PIC_BALL_10");

    frm("imgBall", 0).DoMouse(1, MouseEvent{});
    frm("imgBall", 0).DoClick();
    EXPECT_EQ(frm("imgBall", 0).Picture(), "PIC_BALL_00");
    CForm& about = app.TrayOptions().About()->Form();
    EXPECT_TRUE(about.Visible());
    EXPECT_FALSE(frm.Enabled()) << "the About window is modal";
    about.KeyPress('a');
    EXPECT_TRUE(about.Visible());
    about.KeyPress(27);
    EXPECT_FALSE(about.Visible());
    EXPECT_TRUE(frm.Enabled());
    // Opened again it is the same window; its round button hides it.
    frm("imgBall", 0).DoClick();
    EXPECT_EQ(&app.TrayOptions().About()->Form(), &about);
    EXPECT_TRUE(about.Visible());
    about("imgBall").DoClick();
    EXPECT_FALSE(about.Visible());
    EXPECT_TRUE(frm.Enabled());

    frm("imgBall", 1).DoClick();
    EXPECT_FALSE(frm.Visible());
    EXPECT_EQ(frm.State(), WindowState::Minimized);
    shell_.TrayMessage(kTrayLeftButtonUp);
    EXPECT_TRUE(frm.Visible());

    frm("imgBall", 2).DoClick();
    EXPECT_TRUE(app.Ended());
    EXPECT_EQ(shell_.trayId, 0);
}

TEST_F(ZazaTest, DraggingMovesTheWindowSavesItsPlaceAndTheDiagnosticWindowFollows) {
    WriteFile(Dir() + "/" + kTraceMarkerFile, "");
    CZazaApp& app = NewApp();
    ASSERT_TRUE(app.Form_Load());
    ASSERT_TRUE(app.DebugMode());
    CForm& frm = app.frmMain();
    CForm& dbg = app.frmDebug();
    const int left = frm.Left(), top = frm.Top(), width = dbg.Width(), height = dbg.Height();
    auto at = [](int button, double x, double y) {
        MouseEvent e;
        e.button = button;
        e.x = x;
        e.y = y;
        return e;
    };
    // A move without the button moves nothing.
    frm.MouseMove(at(0, 40, 40));
    EXPECT_EQ(frm.Left(), left);
    frm.MouseDown(at(kLeftButton, 100, 20));
    // The pointer 30 px right and 12 px down: the window follows it; the next
    // event comes relative to the moved window.
    frm.MouseMove(at(kLeftButton, 130, 32));
    EXPECT_EQ(frm.Left(), left + 30 * 15);
    EXPECT_EQ(frm.Top(), top + 12 * 15);
    frm.MouseMove(at(kLeftButton, 90, 20));
    EXPECT_EQ(frm.Left(), left + 20 * 15);
    EXPECT_EQ(frm.Top(), top + 12 * 15);
    EXPECT_EQ(dbg.Left(), frm.Left() + frm.Width());
    EXPECT_EQ(dbg.Top(), frm.Top());
    EXPECT_EQ(dbg.Width(), width);
    EXPECT_EQ(dbg.Height(), height);
    frm.MouseUp(at(kLeftButton, 90, 20));
    EXPECT_EQ(app.Settings().Get(keys::kGeneral, keys::kMainX), std::to_string(left + 300));
    EXPECT_EQ(app.Settings().Get(keys::kGeneral, keys::kMainY), std::to_string(top + 180));
    // After the release a move does not drag.
    frm.MouseMove(at(kLeftButton, 200, 200));
    EXPECT_EQ(frm.Left(), left + 300);

    CZazaApp& again = NewApp();
    ASSERT_TRUE(again.Form_Load());
    EXPECT_EQ(again.frmMain().Left(), left + 300);
    EXPECT_EQ(again.frmMain().Top(), top + 180);
}

TEST_F(ZazaTest, TheAboutWindowShowsVersionDateReadmeAndSkin) {
    shell_.resources["TextFile/Readme_1033"] = std::string("Line one\nLine two\r\nLast\0\0", 26);
    CZazaApp& app = NewApp();
    ASSERT_TRUE(app.Form_Load());
    app.frmMain()("chkTopMost").SetChecked(1);
    app.frmMain()("imgBall", 0).DoClick();
    CForm& about = app.TrayOptions().About()->Form();
    EXPECT_TRUE(about.Borderless());
    EXPECT_TRUE(about.TopMost()) << "opened while the option is on";
    EXPECT_EQ(about("lblVersion").Caption(),
              "Release Version: " + std::to_string(ZAZA_VERSION_MAJOR) + "." +
                  std::to_string(ZAZA_VERSION_MINOR) + "." +
                  (ZAZA_VERSION_REVISION < 10 ? "0" : "") + std::to_string(ZAZA_VERSION_REVISION));

    const std::string exe = os::Os().ExecutablePath();
    struct stat st;
    ASSERT_EQ(stat(exe.c_str(), &st), 0);
    struct tm t;
    localtime_r(&st.st_mtime, &t);
    char date[16];
    std::strftime(date, sizeof date, "%Y/%m/%d", &t);
    EXPECT_EQ(about("lblRelease").Caption(), std::string("Release Date: ") + date);
    EXPECT_TRUE(std::regex_match(about("lblRelease").Caption(),
                                 std::regex("Release Date: \\d{4}/\\d{2}/\\d{2}")));
    EXPECT_EQ(about("txtReadme").Caption(), "Line one\r\nLine two\r\nLast");
    EXPECT_EQ(about("aniAbout").Picture(), exe.substr(0, exe.rfind('/')) + "\\Pics\\AniFan05.GIF");

    // Pinstripes inside a 5-pixel grey rim.
    ISurface& skin = about.Canvas();
    EXPECT_EQ(skin.Get(4, 100), 0x808080u);
    EXPECT_EQ(skin.Get(skin.Width() - 5, 100), 0x808080u);
    EXPECT_EQ(skin.Get(100, 8), 0xFFFFFFu);
    EXPECT_EQ(skin.Get(100, 9), 0xEFEFEFu);
    EXPECT_EQ(skin.Get(5, 10), 0xE8E8E8u);

    // Hover pictures of the close button; dragging by the background or frame.
    CControl& ball = about("imgBall");
    ball.DoMouse(1, MouseEvent{});
    EXPECT_EQ(ball.Picture(), "PIC_BALL_21");
    about("fraAbout").DoMouse(1, MouseEvent{});
    EXPECT_EQ(ball.Picture(), "PIC_BALL_20");
    const int left = about.Left(), top = about.Top();
    MouseEvent e;
    e.button = kLeftButton;
    e.x = 20;
    e.y = 10;
    about("fraAbout").DoMouse(0, e);
    e.x = 25;
    e.y = 16;
    about.MouseMove(e);
    EXPECT_EQ(about.Left(), left + 5 * 15 - about("fraAbout").Left());
    EXPECT_EQ(about.Top(), top + 6 * 15 - about("fraAbout").Top());
    about.MouseUp(e);

    // The topmost option reaches the open About window too.
    app.frmMain()("chkTopMost").SetChecked(0);
    EXPECT_FALSE(about.TopMost());
    EXPECT_FALSE(app.frmMain().TopMost());
    EXPECT_FALSE(app.frmDebug().TopMost());
}

TEST_F(ZazaTest, TheTabAreaGrowsAndShrinksOnePixelAStepLettingEventsRun) {
    CZazaApp& app = NewApp();
    ASSERT_TRUE(app.Form_Load());
    CForm& frm = app.frmMain();
    CControl& tab = frm("SSTab1");
    std::vector<int> seen;
    bool watching = true;
    std::function<void()> watch = [&] {
        if (!watching) return;
        seen.push_back(tab.Height() / 15);
        EXPECT_EQ(frm.Height(), tab.Height() + 85 * 15);
        loop_->Post(watch);
    };
    loop_->Post(watch);
    frm("chkExpand").SetChecked(1);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(tab.Height(), 369 * 15);
    EXPECT_EQ(frm.Height(), (369 + 85) * 15);
    for (size_t k = 1; k < seen.size(); ++k)
        EXPECT_EQ(seen[k], seen[k - 1] + 1) << k;
    EXPECT_EQ(seen.back(), 369);
    EXPECT_TRUE(frm("lineSeparator", 0).Visible());
    EXPECT_TRUE(frm("lineSeparator", 1).Visible());
    EXPECT_TRUE(frm("chkLogarithm").Visible());
    // The skin covers the grown window.
    EXPECT_EQ(frm.Canvas().Height(), 369 + 85);
    EXPECT_EQ(frm.Canvas().Get(100, 369 + 85 - 1), 0x808080u);
    EXPECT_EQ(frm.Canvas().Get(100, 420), 0xFFFFFFu);

    seen.clear();
    frm("chkExpand").SetChecked(0);
    EXPECT_EQ(tab.Height(), 322 * 15);
    EXPECT_EQ(frm.Height(), (322 + 85) * 15);
    ASSERT_FALSE(seen.empty());
    for (size_t k = 1; k < seen.size(); ++k)
        EXPECT_EQ(seen[k], seen[k - 1] - 1) << k;
    EXPECT_FALSE(frm("lineSeparator", 0).Visible());
    EXPECT_FALSE(frm("chkLogarithm").Visible());

    // Unchecked in the middle of the growth: the area turns back.
    watching = false;
    int steps = 0;
    std::function<void()> turn = [&] {
        if (++steps == 10) frm("chkExpand").SetChecked(0);
        if (steps < 100) loop_->Post(turn);
    };
    loop_->Post(turn);
    frm("chkExpand").SetChecked(1);
    EXPECT_EQ(tab.Height(), 322 * 15);
    EXPECT_FALSE(frm("chkLogarithm").Visible());
}

TEST_F(ZazaTest, TheCpuClockIsRefreshedEveryThreeSecondsOnTheInformationPage) {
    CZazaApp& app = NewApp();
    ASSERT_TRUE(app.Form_Load());
    CForm& frm = app.frmMain();
    CControl& row = frm("lblSysInfo", 8);
    EXPECT_EQ(app.tmrUpdateCpuSpeed.Interval(), 3000u);
    EXPECT_TRUE(app.tmrUpdateCpuSpeed.Enabled());
    loop_->RunFor(3100);
    EXPECT_EQ(row.Caption(), "") << "not on the information page";
    frm("SSTab1").SetSelectedTab(kPageInfo);
    row.SetCaption("");
    loop_->RunFor(2500);
    EXPECT_EQ(row.Caption(), "");
    loop_->RunFor(600);
    EXPECT_TRUE(std::regex_match(row.Caption(), std::regex("\\d+\\.\\d{2}MHz"))) << row.Caption();
}

} // namespace
