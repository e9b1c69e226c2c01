// The main window's controls: every name later work fills, the pages of the
// tab control, the panels, and a layout that a user can read: on every page
// each visible control lies inside the page and none covers another, except
// the pairs that are meant to lie on one another.
#include "app/window/frmMain.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace zaza;

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() : w_(CreateFrmMain(frm_)) {}
    CControl& C(const std::string& name, int index = -1) { return frm_(name, index); }

    CHeadlessBackend backend_;
    CForm frm_{backend_, "frmMain"};
    std::unique_ptr<CMainWindow> w_;
};

TEST_F(MainWindowTest, EveryNamedControlExistsWithItsIndexes) {
    struct Name {
        const char* name;
        int count; // -1: a single control
    };
    const Name names[] = {
        {"SSTab1", -1},
        {"imgBall", 3},
        {"chkExpand", -1},
        {"lineSeparator", 2},
        // temperatures and fans
        {"lblTempLabel", 3},
        {"lblCurTemp", 3},
        {"lblC", 3},
        {"lblTempHiLimit", 3},
        {"updTempHiLimit", 3},
        {"imgTempBar", 3},
        {"imgTempIndex", 3},
        {"picTempLimit", 3},
        {"lblTempScale", 2},
        {"lblFanLabel", 3},
        {"lblCurFanSpeed", 3},
        {"lblFanRpm", 3},
        {"lblFanLoLimit", 3},
        {"updFanLoLimit", 3},
        {"picFanSpeedBar", 3},
        {"imgFanSpeedBar", 3},
        {"imgFanSpeedBarOra", 3},
        // voltages
        {"fraVoltage", 2},
        {"lblVoltLabel", 8},
        {"lblCurVolt", 8},
        {"lblV", 8},
        {"lblVoltHiLimit", 8},
        {"lblVoltLoLimit", 8},
        {"updVoltHiLimit", 8},
        {"updVoltLoLimit", 8},
        {"picVoltWaveForm", 8},
        {"updVoltSwap", -1},
        // fan control
        {"fraTranqo", 3},
        {"chkEnableControl", 3},
        {"imgEnableControl", 3},
        {"imgFanMode", 3},
        {"tabFanMode", 3},
        {"fraSimple", 3},
        {"fraSmart", 3},
        {"fraManual", 3},
        {"picSimpleBar", 3},
        {"picHand", 3},
        {"txtSimpleTip", 3},
        {"imgSimpleIndex", 3},
        {"picSmartBar", 3},
        {"imgSmartIndex", 3},
        {"imgManualBar", 3},
        {"imgManualIndex", 12},
        {"lineManualIndex", 12},
        {"lblManualIndex", 12},
        {"lblCalibrated", 3},
        {"btnCalibrate", 3},
        {"btnStopCalibrate", 3},
        {"btnCloseCalibrate", 3},
        {"picCalibrate", 3},
        {"aniFan", 3},
        {"imgFanStopped", 3},
        {"lblTranqoFanSpeed", 3},
        {"chkLogarithm", -1},
        // options and information
        {"chkAutoRun", -1},
        {"chkTopMost", -1},
        {"chkStartMinimized", -1},
        {"chkShowTempInF", -1},
        {"chkWarningSound", -1},
        {"picCheckAutoRun", 2},
        {"picCheckTopMost", 2},
        {"picCheckStartMinimized", 2},
        {"picCheckShowTempInF", 2},
        {"picCheckWarningSound", 2},
        {"cboSelectWave", -1},
        {"imgcboTray", -1},
        {"updInterval", 3},
        {"lblInterval", 3},
        {"lblSysInfoCaption", 10},
        {"lblSysInfo", 10},
    };
    for (const Name& n : names) {
        if (n.count < 0) {
            EXPECT_NE(frm_.Find(n.name), nullptr) << n.name;
            continue;
        }
        for (int i = 0; i < n.count; ++i)
            EXPECT_NE(frm_.Find(n.name, i), nullptr) << n.name << "(" << i << ")";
        EXPECT_EQ(frm_.Find(n.name, n.count), nullptr) << n.name << " has too many";
    }
    EXPECT_EQ(C("SSTab1").Tabs().size(), 5u);
    EXPECT_EQ(C("tabFanMode", 1).Tabs(), (std::vector<std::string>{"Simple", "Smart", "Manual"}));
    EXPECT_EQ(C("cboSelectWave").Items().size(), 8u);
    EXPECT_EQ(C("cboSelectWave").Items()[7].text, "Customize...");
    EXPECT_EQ(C("chkShowTempInF").Caption(), " Show Temperature in \xB0"
                                             "F");
    EXPECT_EQ(C("lblManualIndex", 3 + 1).Tag(), "55");
}

TEST_F(MainWindowTest, WindowIsTheTabHeightPlusItsFrame) {
    const int ty = frm_.TwipsPerPixelY();
    EXPECT_EQ(C("SSTab1").Height(), 322 * ty);
    EXPECT_EQ(frm_.Height(), (322 + 85) * ty);
    SetTabHeight(frm_, 369);
    EXPECT_EQ(frm_.Height(), (369 + 85) * ty);
    EXPECT_GE(C("chkExpand").Top(), C("SSTab1").Top() + C("SSTab1").Height());
    EXPECT_LE(C("chkExpand").Top() + C("chkExpand").Height(), frm_.Height());
}

struct Box {
    int l, t, r, b;
};
Box BoxOf(const CControl& c) {
    return {c.Left(), c.Top(), c.Left() + c.Width(), c.Top() + c.Height()};
}
bool Overlap(const Box& a, const Box& b) {
    return a.l < b.r && b.l < a.r && a.t < b.b && b.t < a.b;
}

// Pairs of names meant to lie on one another: bars in their box, markers on
// their bar, pictures standing in for check boxes, the Stop button under
// Calibrate, the stopped picture over the animation, the calibration graph
// behind its panel.
bool MeantToOverlap(const std::string& a, const std::string& b) {
    static const std::set<std::pair<std::string, std::string>> pairs = {
        {"imgFanSpeedBar", "picFanSpeedBar"},
        {"imgFanSpeedBarOra", "picFanSpeedBar"},
        {"imgFanSpeedBar", "imgFanSpeedBarOra"},
        {"imgTempBar", "picTempLimit"},
        {"chkEnableControl", "imgEnableControl"},
        {"btnCalibrate", "btnStopCalibrate"},
        {"aniFan", "imgFanStopped"},
    };
    if (a == "picCalibrate" || b == "picCalibrate") return true;
    if (a.rfind("picCheck", 0) == 0 || b.rfind("picCheck", 0) == 0) return true;
    return pairs.count({a, b}) || pairs.count({b, a});
}

TEST_F(MainWindowTest, EveryPageShowsItsControlsInsideThePageWithoutOverlaps) {
    const CControl& tab = C("SSTab1");
    const int tx = frm_.TwipsPerPixelX(), ty = frm_.TwipsPerPixelY();
    const Box page = {tab.Left() + 2 * tx, tab.Top() + 22 * ty, tab.Left() + tab.Width() - 2 * tx,
                      tab.Top() + tab.Height() - 2 * ty};
    auto check = [&](int p) {
        std::vector<const CControl*> shown;
        for (const auto& c : frm_.Controls()) {
            if (w_->PageOf(*c) != p || !c->Visible() || c->Kind() == ControlKind::Line) continue;
            if (c->Left() < 0) continue; // in a hidden panel
            const Box b = BoxOf(*c);
            EXPECT_TRUE(b.l >= page.l && b.t >= page.t && b.r <= page.r && b.b <= page.b)
                << c->Name() << "(" << c->Index() << ") lies outside the page";
            if (c->Kind() != ControlKind::Frame) shown.push_back(c.get());
        }
        EXPECT_GT(shown.size(), 8u);
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const CControl& a = *shown[i];
                const CControl& b = *shown[j];
                if (MeantToOverlap(a.Name(), b.Name())) continue;
                EXPECT_FALSE(Overlap(BoxOf(a), BoxOf(b)))
                    << a.Name() << "(" << a.Index() << ") covers " << b.Name() << "(" << b.Index()
                    << ")";
            }
    };
    for (int p = 0; p < kMainPages; ++p) {
        SCOPED_TRACE("page " + std::to_string(p));
        w_->ShowPage(p);
        if (p != kPageTranqo) {
            check(p);
            continue;
        }
        // The fan-control page with every fan, in each of the three modes.
        const char* const modes[] = {"fraSimple", "fraSmart", "fraManual"};
        for (int n = 0; n < 3; ++n)
            w_->ShowPanel(C("fraTranqo", n), true);
        for (int m = 0; m < 3; ++m) {
            SCOPED_TRACE(modes[m]);
            for (int n = 0; n < 3; ++n)
                for (int k = 0; k < 3; ++k)
                    w_->ShowPanel(C(modes[k], n), k == m);
            check(p);
        }
    }
}

// Texts the window shows at their longest fit their labels (about 6 pixels
// a character in the window's font).
TEST_F(MainWindowTest, LongestTextsFitTheirLabels) {
    struct Text {
        const char* name;
        int index;
        const char* text;
    };
    const Text texts[] = {
        {"lblTempLabel", 0, "Power Supply"},
        {"lblFanLabel", 2, "System FAN"},
        {"lblCurTemp", 1, "212.0"},
        {"lblCurFanSpeed", 0, "10000"},
        {"lblFanLoLimit", 0, "10000"},
        {"lblVoltLabel", 3, "CPUVCORE"},
        {"lblCurVolt", 5, "-12.05"},
        {"lblVoltLoLimit", 5, "-13.20"},
        {"lblCalibrated", 0, "Not Calibrd"},
        {"lblTranqoFanSpeed", 0, "10000"},
        {"lblSysInfo", 1, "Intel(R) Pentium(R) 4 CPU 3.06GHz with HT Tech."},
        {"lblSysInfo", 5, "5.1.2600 Service Pack 3"},
    };
    const int tx = frm_.TwipsPerPixelX();
    for (const Text& t : texts)
        EXPECT_GE(C(t.name, t.index).Width() / tx, static_cast<int>(std::string(t.text).size()) * 6)
            << t.name << " " << t.text;
    for (const auto& c : frm_.Controls()) {
        if (c->Kind() != ControlKind::Label && c->Kind() != ControlKind::CheckBox) continue;
        EXPECT_GE(c->Width() / tx + 2, static_cast<int>(c->Caption().size()) * 6)
            << c->Name() << "(" << c->Index() << ") \"" << c->Caption() << "\"";
    }
}

TEST_F(MainWindowTest, PagesMoveTheirControlsAwayAndBackLeavingVisibilityAlone) {
    CControl& temp = C("lblCurTemp", 0);
    CControl& volt = C("lblCurVolt", 0);
    const int tempLeft = temp.Left();
    EXPECT_GT(tempLeft, 0);
    EXPECT_LT(volt.Left(), 0) << "page 1 is not shown";
    w_->ShowPage(kPageVoltage);
    EXPECT_LT(temp.Left(), 0);
    EXPECT_GT(volt.Left(), 0);
    temp.SetVisible(false); // the application hides a row while its page is away
    w_->ShowPage(kPageMonitor);
    EXPECT_EQ(temp.Left(), tempLeft);
    EXPECT_FALSE(temp.Visible());
    EXPECT_EQ(w_->CurrentPage(), kPageMonitor);
    EXPECT_EQ(w_->PageOf(C("SSTab1")), -1);
    EXPECT_EQ(w_->PageOf(C("lblSysInfo", 9)), kPageInfo);
}

// Panels hold their controls: hidden panels take theirs out of sight, a
// panel inside a hidden panel comes back as it was, a moved panel takes them
// along.
TEST_F(MainWindowTest, PanelsCarryTheirControls) {
    w_->ShowPage(kPageTranqo);
    CControl& fan = C("fraTranqo", 1);
    CControl& smart = C("fraSmart", 1);
    CControl& simpleBar = C("picSimpleBar", 1);
    CControl& smartBar = C("picSmartBar", 1);
    EXPECT_FALSE(fan.Visible()) << "shown once discovery finds the fan";
    EXPECT_LT(simpleBar.Left(), 0);
    w_->ShowPanel(fan, true);
    EXPECT_GT(simpleBar.Left(), 0);
    EXPECT_LT(smartBar.Left(), 0) << "the Smart panel is still hidden";
    w_->ShowPanel(smart, true);
    w_->ShowPanel(C("fraSimple", 1), false);
    EXPECT_GT(smartBar.Left(), 0);
    EXPECT_LT(simpleBar.Left(), 0);
    const int barLeft = smartBar.Left(), barTop = smartBar.Top();
    w_->MovePanel(smart, smart.Left() + 150, smart.Top() + 30);
    EXPECT_EQ(smartBar.Left(), barLeft + 150);
    EXPECT_EQ(smartBar.Top(), barTop + 30);
    w_->ShowPanel(fan, false);
    w_->ShowPanel(fan, false); // twice is once
    EXPECT_LT(smartBar.Left(), 0);
    w_->ShowPanel(fan, true);
    EXPECT_EQ(smartBar.Left(), barLeft + 150);
    EXPECT_TRUE(smart.Visible());
}

} // namespace
