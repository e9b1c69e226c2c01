// The fan-control page in a whole Zaza run on the simulated default board:
// the speed-control switch, the mode tabs, the three sliders with the
// settings they write, the positions restored from saved settings, the end
// of a fan's smart worker when it leaves Smart mode, and the page switch.
// Fan slot 0 is the CPU fan on the chip's FAN2 (see FanControlTests_posix).
#include "app/fans/FanControl.h"
#include "app/fans/FanPage.h"
#include "app/startup/tests/StartupFixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace zaza;
using zaza::testing_support::ZazaTest;

constexpr int kChipFanOfSlot[3] = {1, 0, 2};
constexpr int kSlope = 12;       // calibrated tables: rpm = duty x 12
constexpr int kStartUpPwm = 120; // start-up speed 1440 rpm

MouseEvent Left(double yPx) {
    MouseEvent e;
    e.button = kLeftButton;
    e.y = yPx;
    return e;
}

class FanPageTest : public ZazaTest {
protected:
    // A run whose fans in `calibrated` have a saved calibration (a table
    // rising by kSlope rpm per duty step); extra settings saved first. The
    // first run adopts the board, so the settings survive the model check.
    CZazaApp& Load(const std::vector<int>& calibrated = {},
                   const std::vector<std::pair<std::string, std::string>>& fanSettings = {}) {
        NewApp();
        EXPECT_TRUE(app_->Form_Load());
        CSettings& s = app_->Settings();
        for (int n : calibrated) {
            s.Save(keys::kFan, keys::FanKey(n + 1, "_Calibrated"), "1");
            s.SaveInt(keys::kFan, keys::FanKey(n + 1, "_StartUpPWM"), kStartUpPwm);
            for (int d = 0; d <= 255; ++d)
                s.SaveInt(keys::PwmTableSection(n + 1), keys::PwmTableKey(d), d * kSlope);
        }
        for (const auto& kv : fanSettings)
            s.Save(keys::kFan, kv.first, kv.second);
        CZazaApp& app = NewApp();
        app.FanPage().ShowNotice = [this](int kind) { notices_.push_back(kind); };
        EXPECT_TRUE(app.Form_Load());
        return app;
    }
    CControl& C(const std::string& name, int index = -1) { return app_->frmMain()(name, index); }
    std::string Saved(int n, const std::string& suffix) {
        return app_->Settings().Get(keys::kFan, keys::FanKey(n + 1, suffix.c_str()), "<none>");
    }
    double SlotDrive(int n) { return Drive(kChipFanOfSlot[n]); }
    double DriveOfDuty(int n, int duty) {
        quarn::veHwMonSetFanSpeed(static_cast<int16_t>(n + 1), static_cast<int16_t>(duty));
        return SlotDrive(n);
    }
    // Drags a control by dy pixels with the left button (grabbed at its top).
    void Drag(CControl& c, double dyPx, bool release = true) {
        c.DoMouse(0, Left(0));
        c.DoMouse(1, Left(dyPx));
        if (release) c.DoMouse(2, Left(dyPx));
    }
    void SwitchOn(int n, int modeTab) {
        C("chkEnableControl", n).DoClick();
        ASSERT_EQ(C("chkEnableControl", n).Checked(), 1);
        C("tabFanMode", n).SetSelectedTab(modeTab);
    }

    std::vector<int> notices_;
};

// The switch: refused for a fan without calibration; on a calibrated fan it
// brings the saved mode with its tab and panel, locks the low-speed limit,
// and off again clears the mode and hides the panels.
TEST_F(FanPageTest, SpeedControlSwitchNeedsCalibrationAndShowsTheSavedMode) {
    Load({0}, {{keys::FanKey(1, "_FanMode"), "3"}});
    // Slot 1 was never calibrated: neither the picture nor the box switches.
    C("imgEnableControl", 1).DoClick();
    C("chkEnableControl", 1).DoClick();
    EXPECT_EQ(C("chkEnableControl", 1).Checked(), 0);
    EXPECT_EQ(app_->Tables().FanInfo[1].FanMode, 1) << "mode read at start, untouched";
    EXPECT_EQ(Saved(1, "_EnableControl"), "0");

    C("imgEnableControl", 0).DoClick();
    EXPECT_EQ(C("chkEnableControl", 0).Checked(), 1);
    EXPECT_EQ(Saved(0, "_EnableControl"), "1");
    EXPECT_EQ(app_->Tables().FanInfo[0].FanMode, 3);
    EXPECT_EQ(C("tabFanMode", 0).SelectedTab(), 2);
    EXPECT_TRUE(C("tabFanMode", 0).Enabled());
    EXPECT_TRUE(C("fraManual", 0).Visible());
    EXPECT_FALSE(C("fraSimple", 0).Visible());
    EXPECT_FALSE(C("fraSmart", 0).Visible());
    EXPECT_FALSE(C("updFanLoLimit", 0).Enabled());
    EXPECT_FALSE(C("lblFanLoLimit", 0).Enabled());
    EXPECT_EQ(C("imgFanMode", 0).MousePointer(), kPointerDefault);

    C("imgEnableControl", 0).DoClick();
    EXPECT_EQ(C("chkEnableControl", 0).Checked(), 0);
    EXPECT_EQ(Saved(0, "_EnableControl"), "0");
    EXPECT_EQ(app_->Tables().FanInfo[0].FanMode, 0);
    EXPECT_FALSE(C("tabFanMode", 0).Enabled());
    for (const char* panel : {"fraSimple", "fraSmart", "fraManual"})
        EXPECT_FALSE(C(panel, 0).Visible()) << panel;
    EXPECT_TRUE(C("updFanLoLimit", 0).Enabled());
    EXPECT_EQ(C("imgFanMode", 0).MousePointer(), kPointerNoDrop);

    C("imgEnableControl", 0).DoMouse(1, MouseEvent{});
    EXPECT_EQ(C("imgEnableControl", 0).ToolTip(), "Click to Enable/Disable CPU FAN Speed Control");
}

// Every tab shows its own panel only and saves its mode.
TEST_F(FanPageTest, ModeTabsShowTheirPanelAndSaveTheMode) {
    Load({0});
    C("SSTab1").SetSelectedTab(kPageTranqo);
    SwitchOn(0, 0);
    const char* panels[] = {"fraSimple", "fraSmart", "fraManual"};
    for (int tab : {1, 2, 0}) {
        C("tabFanMode", 0).SetSelectedTab(tab);
        EXPECT_EQ(app_->Tables().FanInfo[0].FanMode, tab + 1);
        EXPECT_EQ(Saved(0, "_FanMode"), std::to_string(tab + 1));
        for (int m = 0; m < 3; ++m)
            EXPECT_EQ(C(panels[m], 0).Visible(), m == tab) << panels[m] << " on tab " << tab;
        // The Manual lines go out of sight with their panel and come back
        // whole (a line's end point moves with it).
        const CControl& line = C("lineManualIndex", 0);
        EXPECT_EQ(line.Width() - line.Left(), 44 * 15) << "tab " << tab;
        EXPECT_EQ(line.Left() > 0, tab == 2) << "tab " << tab;
    }
}

// The Simple hand: 100 % and the full speed at the top, 0 at the bottom, the
// tip above the hand, the duty at once, the target saved on release, and the
// notices for a stop and for a target the fan cannot keep.
TEST_F(FanPageTest, SimpleHandShowsAndSendsItsTarget) {
    Load({0});
    SwitchOn(0, 0);
    const int full = app_->Tables().FanInfo[0].FullSpeed;
    ASSERT_GT(full, 2000);
    CControl& hand = C("picHand", 0);
    CControl& tip = C("txtSimpleTip", 0);
    const CControl& bar = C("picSimpleBar", 0);
    const int bottomTop = bar.Top() + bar.Height() - 15 * 15; // pointer 11 px above the bottom

    struct Case {
        const char* what;
        double toTop; // the hand's new top, or a far drag
        int percent;
        int rpm;
        std::vector<int> notices;
    };
    const double p41 = bottomTop - 41 * 15; // 41 of the 91 pixels up
    const Case cases[] = {
        {"far above the top", -9999, 100, full, {}},
        {"far below the bottom", 9999, 0, 0, {3}},
        {"41 of 91 pixels", p41, 45, static_cast<int>(std::lround(full * 615.0 / 1365)), {}},
        {"12 of 91 pixels",
         bottomTop - 12 * 15.0,
         13,
         static_cast<int>(std::lround(full * 180.0 / 1365)),
         {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notices_.clear();
        const double dyPx =
            std::fabs(c.toTop) == 9999 ? c.toTop / 15 : (c.toTop - hand.Top()) / 15.0;
        hand.DoMouse(0, Left(0));
        EXPECT_TRUE(tip.Visible());
        hand.DoMouse(1, Left(dyPx));
        const std::string text = std::to_string(c.percent) + "%(" + std::to_string(c.rpm) + "rpm)";
        EXPECT_EQ(tip.Caption(), text);
        EXPECT_EQ(hand.ToolTip(), text);
        EXPECT_EQ(hand.Tag(), std::to_string(c.rpm));
        EXPECT_EQ(tip.Top() + tip.Height(), hand.Top() - 100) << "100 twips above the hand";
        EXPECT_GE(tip.Width(), app_->frmMain().Backend().TextWidth(text, false) * 15)
            << "the whole text fits";
        const CControl& index = C("imgSimpleIndex", 0);
        EXPECT_EQ(index.Top() + index.Height() / 2, hand.Top() + 4 * 15)
            << "centred on the pointer";
        EXPECT_DOUBLE_EQ(SlotDrive(0), DriveOfDuty(0, std::min(255, c.rpm / kSlope)))
            << "duty sent at once";
        hand.DoMouse(2, Left(0));
        EXPECT_FALSE(tip.Visible());
        EXPECT_EQ(Saved(0, "_SimpleSpeed"), std::to_string(c.rpm));
        EXPECT_EQ(notices_, c.notices);
    }
    // The hand stays within its bar.
    EXPECT_GE(hand.Top(), bar.Top() + 4 * 15);
    EXPECT_LE(hand.Top(), bottomTop);
}

// The Smart marker snaps to the nearest of three detents; exactly between
// two it takes the lower one on screen. Every move saves the level.
TEST_F(FanPageTest, SmartMarkerSnapsToTheNearestLevelAndSavesIt) {
    Load({0});
    SwitchOn(0, 1);
    CControl& marker = C("imgSmartIndex", 0);
    const CControl& bar = C("picSmartBar", 0);
    ASSERT_EQ(bar.Height(), 1650); // detents 275, 825, 1375; midpoints 550, 1100
    const struct {
        int centre; // twips below the bar's top
        int level;
    } cases[] = {{0, 1},    {274, 1},  {275, 1},  {549, 1},  {550, 2},  {551, 2},  {825, 2},
                 {1099, 2}, {1100, 3}, {1101, 3}, {1375, 3}, {1649, 3}, {2000, 3}, {-300, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.centre);
        const double dy = c.centre - (marker.Top() - bar.Top() + marker.Height() / 2.0);
        marker.DoMouse(0, Left(0));
        marker.DoMouse(1, Left(dy / 15.0));
        EXPECT_EQ(app_->Tables().FanInfo[0].SmartLevel, c.level);
        EXPECT_EQ(Saved(0, "_SmartLevel"), std::to_string(c.level));
        EXPECT_EQ(marker.Top() - bar.Top() + marker.Height() / 2, SmartDetent(c.level, 1650));
    }
}

// A click on the Smart bar moves one level toward it and saves nothing.
TEST_F(FanPageTest, SmartBarClickMovesOneLevelTowardTheClick) {
    Load({0});
    SwitchOn(0, 1);
    CControl& bar = C("picSmartBar", 0);
    const struct {
        int level;
        int y; // twips from the bar's top
        int after;
    } cases[] = {{2, 100, 1}, {1, 100, 1},  {1, 600, 2},  {2, 600, 1},  {2, 900, 3},
                 {3, 900, 2}, {3, 1500, 3}, {1, 1500, 2}, {2, 1374, 3}, {3, 1374, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " at " + std::to_string(c.y));
        app_->Tables().FanInfo[0].SmartLevel = static_cast<int16_t>(c.level);
        app_->Settings().Save(keys::kFan, keys::FanKey(1, "_SmartLevel"), "9");
        bar.DoMouse(0, Left(c.y / 15.0));
        EXPECT_EQ(app_->Tables().FanInfo[0].SmartLevel, c.after);
        const CControl& marker = C("imgSmartIndex", 0);
        EXPECT_EQ(marker.Top() - bar.Top() + marker.Height() / 2, SmartDetent(c.after, 1650));
        EXPECT_EQ(Saved(0, "_SmartLevel"), "9");
    }
}

// The Manual markers stay in order, half a marker apart, within the bar
// from 80 degrees at the top to 25 at the bottom; line and label follow; the
// caption shows Fahrenheit when chosen while the Tag and setting stay Celsius.
TEST_F(FanPageTest, ManualMarkersKeepTheirOrderAndShowTheirTemperature) {
    Load({0});
    SwitchOn(0, 2);
    CControl* m[4];
    for (int k = 0; k < 4; ++k)
        m[k] = &C("imgManualIndex", 3 * k);
    const CControl& bar = C("imgManualBar", 0);
    const int half = m[0]->Height() / 2;
    const std::string unit = C("lblC", 0).Caption();

    // The second marker dragged far up stops below the first; far down,
    // above the third.
    Drag(*m[1], -200);
    EXPECT_EQ(m[1]->Top(), m[0]->Top() + half);
    Drag(*m[1], 200);
    EXPECT_EQ(m[1]->Top(), m[2]->Top() - half);
    EXPECT_EQ(Saved(0, "_ManualTemp2"), C("lblManualIndex", 3).Tag());
    // The ends of the bar.
    Drag(*m[0], -200);
    EXPECT_EQ(m[0]->Top(), bar.Top());
    EXPECT_EQ(C("lblManualIndex", 0).Tag(), "80");
    EXPECT_EQ(C("lblManualIndex", 0).Caption(), "80" + unit);
    EXPECT_EQ(Saved(0, "_ManualTemp1"), "80");
    Drag(*m[3], 200);
    EXPECT_EQ(m[3]->Top(), bar.Top() + bar.Height() - m[3]->Height());
    EXPECT_EQ(C("lblManualIndex", 9).Tag(), "25");
    EXPECT_EQ(Saved(0, "_ManualTemp4"), "25");
    for (int k = 0; k < 4; ++k) {
        const CControl& line = C("lineManualIndex", 3 * k);
        const CControl& label = C("lblManualIndex", 3 * k);
        const int centre = m[k]->Top() + half;
        EXPECT_EQ(line.Top(), centre);
        EXPECT_EQ(line.Height(), centre) << "both ends";
        EXPECT_EQ(label.Top() + label.Height() / 2, centre);
    }

    // Fahrenheit shown: 80 C reads 176 F; the setting keeps 80.
    app_->Settings().Save(keys::kGeneral, keys::kShowTempInF, "1");
    C("lblC", 0).SetCaption("\xB0"
                            "F");
    Drag(*m[0], -10);
    EXPECT_EQ(C("lblManualIndex", 0).Caption(), "176\xB0"
                                                "F");
    EXPECT_EQ(Saved(0, "_ManualTemp1"), "80");
}

TEST(ManualTempCaptionTest, CelsiusOrRoundedFahrenheitWithTheUnit) {
    EXPECT_EQ(ManualTempCaption(65, false,
                                "\xB0"
                                "C"),
              "65\xB0"
              "C");
    const struct {
        double c;
        const char* f;
    } cases[] = {{25, "77"}, {35, "95"}, {36, "97"}, {37, "99"}, {80, "176"}, {-1, "30"}};
    for (const auto& k : cases)
        EXPECT_EQ(ManualTempCaption(k.c, true, "F"), std::string(k.f) + "F") << k.c;
}

// The Manual bar's tooltip names the band under the pointer.
TEST_F(FanPageTest, ManualBarTooltipNamesTheBandUnderThePointer) {
    Load({0});
    SwitchOn(0, 2);
    CControl& bar = C("imgManualBar", 0);
    const std::string u = C("lblC", 0).Caption();
    const std::string texts[] = {
        "CPU FAN at Full Speed when CPU is higher than 65" + u,
        "CPU FAN at High Speed when CPU is between 55" + u + "~65" + u,
        "CPU FAN at Midium Speed when CPU is between 45" + u + "~55" + u,
        "CPU FAN at Low Speed when CPU is between 35" + u + "~45" + u,
        "CPU FAN Stop when CPU is lower than 35" + u,
    };
    for (int band = 0; band < 5; ++band) {
        // A pointer on a line counts that line.
        const int rel = band == 0 ? 0 : C("lineManualIndex", 3 * (band - 1)).Top() - bar.Top();
        MouseEvent e;
        e.y = band == 0 ? 0 : std::ceil(rel / 15.0);
        bar.DoMouse(1, e);
        EXPECT_EQ(bar.ToolTip(), texts[band]) << band;
        if (band > 0) {
            e.y -= 1;
            bar.DoMouse(1, e);
            EXPECT_EQ(bar.ToolTip(), texts[band - 1]) << "just above line " << band - 1;
        }
    }
}

// Saved settings place the switch, the tab and the three sliders when the
// window loads.
TEST_F(FanPageTest, SavedSettingsPlaceTheControlsAtLoad) {
    Load({0}, {{keys::FanKey(1, "_EnableControl"), "1"},
               {keys::FanKey(1, "_FanMode"), "2"},
               {keys::FanKey(1, "_SimpleSpeed"), "1575"},
               {keys::FanKey(1, "_SmartLevel"), "3"},
               {keys::FanKey(1, "_ManualTemp1"), "70"},
               {keys::FanKey(1, "_ManualTemp2"), "50"},
               {keys::FanKey(1, "_ManualTemp3"), "40"},
               {keys::FanKey(1, "_ManualTemp4"), "30"},
               {keys::FanKey(2, "_EnableControl"), "1"}});
    EXPECT_EQ(C("chkEnableControl", 0).Checked(), 1);
    EXPECT_TRUE(C("chkEnableControl", 0).Enabled());
    EXPECT_EQ(app_->Tables().FanInfo[0].FanMode, 2);
    EXPECT_EQ(C("tabFanMode", 0).SelectedTab(), 1);
    EXPECT_TRUE(C("fraSmart", 0).Visible());
    EXPECT_FALSE(C("fraSimple", 0).Visible());
    EXPECT_EQ(C("picHand", 0).Tag(), "1575");
    const int full = app_->Tables().FanInfo[0].FullSpeed;
    // Moving the hand by nothing shows the target its place stands for.
    C("picHand", 0).DoMouse(0, Left(0));
    C("picHand", 0).DoMouse(1, Left(0));
    EXPECT_NEAR(std::stod(C("picHand", 0).Tag()), 1575, full / 91.0);
    C("picHand", 0).DoMouse(2, Left(0));
    EXPECT_EQ(app_->Tables().FanInfo[0].SmartLevel, 3);
    const CControl& marker = C("imgSmartIndex", 0);
    EXPECT_EQ(marker.Top() - C("picSmartBar", 0).Top() + marker.Height() / 2, 1375);
    const char* temps[] = {"70", "50", "40", "30"};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(C("lblManualIndex", 3 * k).Tag(), temps[k]) << k;
        EXPECT_EQ(C("lblManualIndex", 3 * k).Caption(), temps[k] + C("lblC", 0).Caption());
    }
    // Slot 1 was switched on in the settings but has no calibration.
    EXPECT_EQ(C("chkEnableControl", 1).Checked(), 0);
    EXPECT_FALSE(C("chkEnableControl", 1).Enabled());
    EXPECT_FALSE(C("tabFanMode", 1).Enabled());
    EXPECT_TRUE(C("updFanLoLimit", 1).Enabled());
}

// A fan that leaves Smart mode has no worker any more, whichever way it
// leaves; one that stays keeps its worker.
TEST_F(FanPageTest, LeavingSmartModeEndsTheFansWorker) {
    Load({0});
    const struct {
        const char* way;
        bool running;
    } cases[] = {{"stays in Smart", true}, {"Simple tab", false},  {"Manual tab", false},
                 {"control off", false},   {"calibration", false}, {"CPU over 80", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        if (C("chkEnableControl", 0).Checked() == 0) C("chkEnableControl", 0).DoClick();
        C("tabFanMode", 0).SetSelectedTab(1);
        app_->Tables().TempInfo[0].History[7] = 30;
        app_->Tables().TempInfo[0].Value = 45;
        app_->FanControl().tmrSetFan_Timer();
        const std::string way = c.way;
        if (way == "Simple tab") C("tabFanMode", 0).SetSelectedTab(0);
        if (way == "Manual tab") C("tabFanMode", 0).SetSelectedTab(2);
        if (way == "control off") C("chkEnableControl", 0).DoClick();
        if (way == "calibration") app_->FanControl().LeaveSmartMode(0);
        if (way == "CPU over 80") {
            app_->Tables().TempInfo[0].Value = 85;
            app_->FanControl().tmrFinalProtect_Timer();
            EXPECT_DOUBLE_EQ(SlotDrive(0), 1.0);
        }
        EXPECT_EQ(quarn::veHwMonFanSmartModeExit(1), c.running ? 1 : 0) << "a worker still ran";
        app_->Tables().TempInfo[0].Value = 45;
        app_->FanControl().tmrFinalProtect_Timer();
    }
    // Protection over, the fan back in Smart: the next tick starts it again.
    C("tabFanMode", 0).SetSelectedTab(1);
    app_->Tables().TempInfo[0].Value = 85;
    app_->FanControl().tmrFinalProtect_Timer();
    app_->FanControl().tmrSetFan_Timer();
    EXPECT_EQ(quarn::veHwMonFanSmartModeExit(1), 0) << "no worker while held at full";
    app_->Tables().TempInfo[0].Value = 45;
    app_->FanControl().tmrFinalProtect_Timer();
    app_->FanControl().tmrSetFan_Timer();
    EXPECT_EQ(quarn::veHwMonFanSmartModeExit(1), 1) << "started again once cool";
}

// The page switch prepares the fan-control page until it succeeds, with the
// calibration notice while no fan is calibrated; the options page's boxes
// fit their captions; the information page is filled once.
TEST_F(FanPageTest, PageSwitchPreparesEachPage) {
    Load();
    CControl& tab = C("SSTab1");
    tab.SetSelectedTab(kPageTranqo);
    EXPECT_EQ(notices_, std::vector<int>{0});
    EXPECT_TRUE(C("fraTranqo", 0).Visible());
    tab.SetSelectedTab(kPageMonitor);
    tab.SetSelectedTab(kPageTranqo);
    EXPECT_EQ(notices_, std::vector<int>{0}) << "prepared once";

    tab.SetSelectedTab(kPageOptions);
    const CControl& sound = C("chkWarningSound");
    const int tw = app_->frmMain().TwipsPerPixelX();
    // The caption and 10 pixels beside the box's own square.
    const int caption = app_->frmMain().Backend().TextWidth(sound.Caption(), false);
    EXPECT_GT(sound.Width(), (caption + 10) * tw);
    EXPECT_LE(sound.Width(), (caption + 10 + 20) * tw);
    EXPECT_EQ(C("cboSelectWave").Left(), sound.Left() + sound.Width());
    EXPECT_EQ(C("chkShowTempInF").Caption(), " Show Temperature in \xB0"
                                             "F");

    tab.SetSelectedTab(kPageInfo);
    EXPECT_EQ(C("lblSysInfo", 3).Caption(), "Winbond W83627THF");
    C("lblSysInfo", 3).SetCaption("kept");
    tab.SetSelectedTab(kPageMonitor);
    tab.SetSelectedTab(kPageInfo);
    EXPECT_EQ(C("lblSysInfo", 3).Caption(), "kept") << "filled once";
}

// Another page chosen while the fan-control page was being prepared (window
// events run there): no notice over that page; the next visit prepares the
// page again and shows it.
TEST_F(FanPageTest, NoCalibrationNoticeOverAPageChosenDuringThePreparation) {
    Load();
    CControl& tab = C("SSTab1");
    auto prepare = app_->FanPage().PrepareTranqoTab;
    int prepared = 0;
    app_->FanPage().PrepareTranqoTab = [&] {
        ++prepared;
        const bool done = prepare();
        if (prepared == 1) tab.SetSelectedTab(kPageInfo);
        return done;
    };
    tab.SetSelectedTab(kPageTranqo);
    EXPECT_EQ(tab.SelectedTab(), kPageInfo);
    EXPECT_TRUE(notices_.empty());
    tab.SetSelectedTab(kPageTranqo);
    EXPECT_EQ(prepared, 2);
    EXPECT_EQ(notices_, std::vector<int>{0});
}

TEST_F(FanPageTest, CalibrationNoticeOnlyWhenNoFanIsCalibrated) {
    Load({1});
    C("SSTab1").SetSelectedTab(kPageTranqo);
    EXPECT_TRUE(notices_.empty());
}

} // namespace
