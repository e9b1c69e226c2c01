#include "app/fans/FanPage.h"

#include "app/fans/FanControl.h"
#include "app/model/Pages.h"
#include "app/model/Settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace zaza {

namespace {

// Whole numbers the way the window converts them: nearest, halves to even,
// into 16 bits.
int16_t ToInt16(double v) {
    long r = RoundHalfEven(v);
    r = std::max<long>(INT16_MIN, std::min<long>(INT16_MAX, r));
    return static_cast<int16_t>(r);
}

double TagNumber(const CControl& c, double fallback) {
    if (c.Tag().empty()) return fallback;
    char* end = nullptr;
    const double v = std::strtod(c.Tag().c_str(), &end);
    return end == c.Tag().c_str() ? fallback : v;
}

// Room around the Simple tip's text, in pixels.
constexpr int kTipMarginPx = 4;

// A check box's square and the gap after it, in pixels.
constexpr int kCheckSquarePx = 18;

// Mode tabs by caption, with their panels.
const char* const kModeCaptions[3] = {"Simple", "Smart", "Manual"};
const char* const kModePanels[3] = {"fraSimple", "fraSmart", "fraManual"};

int ModeOfCaption(const std::string& caption) {
    for (int m = 0; m < 3; ++m)
        if (caption == kModeCaptions[m]) return m + 1;
    return 0;
}

} // namespace

std::string ManualTempCaption(double celsius, bool fahrenheit, const std::string& unit) {
    char buf[32];
    if (fahrenheit)
        // The displayed value rounds halves away from zero, as the number
        // format "0" does.
        std::snprintf(buf, sizeof buf, "%.0f", std::round(9.0 / 5.0 * celsius + 32));
    else
        std::snprintf(buf, sizeof buf, "%ld", RoundHalfEven(celsius));
    return buf + unit;
}

std::string SimpleTipText(int percent, int rpm) {
    return std::to_string(percent) + "%(" + std::to_string(rpm) + "rpm)";
}

int SmartDetent(int level, int h) {
    const double at[3] = {h / 6.0, h / 2.0, 5.0 * h / 6.0};
    return ToInt16(at[std::max(1, std::min(3, level)) - 1]);
}

int SmartLevelAt(double y, int h) {
    const double d1 = SmartDetent(1, h), d2 = SmartDetent(2, h), d3 = SmartDetent(3, h);
    if (y < d1) return 1;
    if (y < d2) return (d1 + d2) / 2 > y ? 1 : 2;
    if (y < d3) return (d2 + d3) / 2 > y ? 2 : 3;
    return 3;
}

int SmartLevelAfterClick(double y, int h, int level) {
    const int zone = y < SmartDetent(1, h)   ? 0
                     : y < SmartDetent(2, h) ? 1
                     : y < SmartDetent(3, h) ? 2
                                             : 3;
    return zone < level ? std::max(1, level - 1) : std::min(3, level + 1);
}

CFanPage::CFanPage(FanPageContext context) : c_(std::move(context)) {
    InstallEvents();
}

void CFanPage::InstallEvents() {
    CForm& f = c_.frm;
    for (int n = 0; n < kFanSlots; ++n) {
        if (CControl* c = f.Find("chkEnableControl", n)) {
            c->Click = [this, n] { chkEnableControl_Click(n); };
            c->MouseMove = [this, n](const MouseEvent&) {
                if (!ValidFan(n)) return;
                c_.frm("chkEnableControl", n)
                    .SetToolTip("Click to Enable/Disable " + c_.tables.FanInfo[n].Label +
                                " Speed Control");
            };
        }
        if (CControl* c = f.Find("imgEnableControl", n)) {
            c->Click = [this, n] { imgEnableControl_Click(n); };
            c->MouseMove = [this, n](const MouseEvent&) {
                if (!ValidFan(n)) return;
                c_.frm("imgEnableControl", n)
                    .SetToolTip("Click to Enable/Disable " + c_.tables.FanInfo[n].Label +
                                " Speed Control");
            };
        }
        if (CControl* c = f.Find("tabFanMode", n)) c->Click = [this, n] { tabFanMode_Click(n); };
        if (CControl* c = f.Find("picHand", n)) {
            c->MouseDown = [this, n](const MouseEvent& e) { picHand_MouseDown(n, e); };
            c->MouseMove = [this, n](const MouseEvent& e) { picHand_MouseMove(n, e); };
            c->MouseUp = [this, n](const MouseEvent& e) { picHand_MouseUp(n, e); };
        }
        if (CControl* c = f.Find("imgSmartIndex", n)) {
            c->MouseDown = [this, n](const MouseEvent& e) { imgSmartIndex_MouseDown(n, e); };
            c->MouseMove = [this, n](const MouseEvent& e) { imgSmartIndex_MouseMove(n, e); };
        }
        if (CControl* c = f.Find("picSmartBar", n))
            c->MouseDown = [this, n](const MouseEvent& e) { picSmartBar_MouseDown(n, e); };
        if (CControl* c = f.Find("imgManualBar", n))
            c->MouseMove = [this, n](const MouseEvent& e) { imgManualBar_MouseMove(n, e); };
        for (int k = 0; k < 4; ++k) {
            const int i = n + 3 * k;
            if (CControl* c = f.Find("imgManualIndex", i)) {
                c->MouseDown = [this, i](const MouseEvent& e) { imgManualIndex_MouseDown(i, e); };
                c->MouseMove = [this, i](const MouseEvent& e) { imgManualIndex_MouseMove(i, e); };
                c->MouseUp = [this, i](const MouseEvent& e) { imgManualIndex_MouseUp(i, e); };
            }
        }
    }
}

bool CFanPage::ValidFan(int n) const {
    const auto& fans = c_.tables.FanInfo;
    return n >= 0 && n < kFanSlots && n < static_cast<int>(fans.size());
}

int CFanPage::Ty(double px) const {
    return ToInt16(px * c_.frm.TwipsPerPixelY());
}

bool CFanPage::ShowTempInF() const {
    return SettingsView{c_.settings}.ShowTempInF();
}

void CFanPage::SaveFan(int n, const std::string& suffix, const std::string& value) {
    c_.settings.Save(keys::kFan, keys::FanKey(n + 1, suffix.c_str()), value);
}

// --- Speed control switch and mode tabs ---------------------------------------

void CFanPage::chkEnableControl_Click(int n) {
    if (!ValidFan(n)) return;
    CForm& f = c_.frm;
    FanInfoEntry& fan = c_.tables.FanInfo[n];
    CControl& box = f("chkEnableControl", n);
    CControl& tabs = f("tabFanMode", n);
    const bool on = box.Checked() == 1;
    if (on) {
        SaveFan(n, "_EnableControl", "1");
        f("imgFanMode", n).SetMousePointer(kPointerDefault);
        fan.FanMode = static_cast<int16_t>(SettingsView{c_.settings}.FanMode(n + 1));
        tabs.SetSelectedTab(fan.FanMode - 1);
    } else {
        SaveFan(n, "_EnableControl", "0");
        f("imgFanMode", n).SetMousePointer(kPointerNoDrop);
        const bool wasSmart = fan.FanMode == 2;
        fan.FanMode = 0;
        if (wasSmart) c_.duty.LeaveSmartMode(n);
    }
    ShowControlState(n);
}

void CFanPage::ShowControlState(int n) {
    CForm& f = c_.frm;
    CControl& tabs = f("tabFanMode", n);
    const bool on = f("chkEnableControl", n).Checked() == 1;
    tabs.SetEnabled(on);
    // The mode panels lie on one another and the selected tab's is the one
    // in front: with control on, that one is seen; with it off, none.
    const int sel = tabs.SelectedTab();
    const int selected = on && sel >= 0 && sel < static_cast<int>(tabs.Tabs().size())
                             ? ModeOfCaption(tabs.Tabs()[sel])
                             : 0;
    IPanelSwitch* w = c_.Panels ? c_.Panels() : nullptr;
    for (int m = 0; m < 3; ++m) {
        CControl& panel = f(kModePanels[m], n);
        const bool visible = on && (selected == 0 || selected == m + 1);
        if (w)
            w->ShowPanel(panel, visible);
        else
            panel.SetVisible(visible);
    }
    f("lblFanLoLimit", n).SetEnabled(!on);
    f("updFanLoLimit", n).SetEnabled(!on);
    if (CControl* img = f.Find("imgEnableControl", n))
        img->SetPicture(on ? "PIC_CHECK_1" : "PIC_CHECK_0");
    f("imgFanMode", n).SetMousePointer(on ? kPointerDefault : kPointerNoDrop);
}

void CFanPage::imgEnableControl_Click(int n) {
    if (!ValidFan(n) || !c_.tables.FanInfo[n].Calibrated) return;
    CControl& box = c_.frm("chkEnableControl", n);
    box.SetChecked(box.Checked() ? 0 : 1);
}

void CFanPage::tabFanMode_Click(int n) {
    if (!ValidFan(n)) return;
    CForm& f = c_.frm;
    CControl& tabs = f("tabFanMode", n);
    const int selected = tabs.SelectedTab();
    if (selected < 0 || selected >= static_cast<int>(tabs.Tabs().size())) return;
    const int mode = ModeOfCaption(tabs.Tabs()[selected]);
    if (mode == 0) return;
    FanInfoEntry& fan = c_.tables.FanInfo[n];
    IPanelSwitch* w = c_.Panels ? c_.Panels() : nullptr;
    for (int m = 0; m < 3; ++m) {
        CControl& panel = f(kModePanels[m], n);
        if (w)
            w->ShowPanel(panel, m + 1 == mode);
        else
            panel.SetVisible(m + 1 == mode);
    }
    // The panel's controls come to the front; the frame itself stays behind
    // them (a frame in front would be drawn over its own controls).
    if (w)
        for (CControl* c : w->PanelControls(f(kModePanels[mode - 1], n)))
            c->ZOrder(0);
    const bool wasSmart = fan.FanMode == 2;
    fan.FanMode = static_cast<int16_t>(mode);
    if (wasSmart && mode != 2) c_.duty.LeaveSmartMode(n);
    SaveFan(n, "_FanMode", std::to_string(mode));
}

// --- Simple: the hand beside the bar ------------------------------------------

void CFanPage::picHand_MouseDown(int n, const MouseEvent& e) {
    if (!ValidFan(n) || e.button != kLeftButton) return;
    CForm& f = c_.frm;
    handGrab_[n] = Ty(e.y);
    CControl& tip = f("txtSimpleTip", n);
    tip.SetVisible(true);
    tip.ZOrder(0);
}

void CFanPage::picHand_MouseMove(int n, const MouseEvent& e) {
    if (!ValidFan(n) || !(e.button & kLeftButton)) return;
    CForm& f = c_.frm;
    const CControl& bar = f("picSimpleBar", n);
    const CControl& hand = f("picHand", n);
    int top = hand.Top() + Ty(e.y) - handGrab_[n];
    top = std::max(top, bar.Top() + Ty(8) - Ty(4));
    top = std::min(top, bar.Top() + bar.Height() - Ty(11) - Ty(4));
    PlaceHand(n, top);
    const int rpm = static_cast<int>(TagNumber(hand, 0));
    const AppTables& t = c_.tables;
    if (n < static_cast<int>(t.FanTable.size()))
        c_.duty.SendDuty(n, PwmForRpm(t.FanTable[n], rpm));
}

void CFanPage::picHand_MouseUp(int n, const MouseEvent& e) {
    (void)e;
    if (!ValidFan(n)) return;
    CForm& f = c_.frm;
    f("txtSimpleTip", n).SetVisible(false);
    const CControl& hand = f("picHand", n);
    SaveFan(n, "_SimpleSpeed", hand.Tag());
    // A target of 0 stops the fan; one below the speed at the fan's start-up
    // duty lies outside the range calibration found it can keep.
    if (!ShowNotice) return;
    const FanInfoEntry& fan = c_.tables.FanInfo[n];
    const double rpm = TagNumber(hand, fan.FullSpeed);
    if (rpm == 0) {
        ShowNotice(3);
        return;
    }
    if (!fan.Calibrated || n >= static_cast<int>(c_.tables.FanTable.size())) return;
    const auto& down = c_.tables.FanTable[n].DownRPM;
    if (fan.StartUpPWM >= 0 && fan.StartUpPWM < static_cast<int>(down.size()) &&
        rpm < down[fan.StartUpPWM])
        ShowNotice(2);
}

void CFanPage::PlaceHand(int n, int newTop) {
    CForm& f = c_.frm;
    const CControl& bar = f("picSimpleBar", n);
    f("picHand", n).SetTop(newTop);
    const double u = bar.Top() + Ty(8), b = bar.Top() + bar.Height() - Ty(11);
    const double p = newTop + Ty(4);
    const double full = c_.tables.FanInfo[n].FullSpeed;
    ShowHandTarget(n, ToInt16((p - b) * full / (u - b)), ToInt16((p - b) * 100 / (u - b)));
}

void CFanPage::ShowHandTarget(int n, int rpm, int percent) {
    CForm& f = c_.frm;
    CControl& hand = f("picHand", n);
    CControl& tip = f("txtSimpleTip", n);
    const std::string text = SimpleTipText(percent, rpm);
    tip.SetCaption(text);
    // As wide as its text in its own font and a small margin (0.88 of the
    // text's width would cut off the end of the target).
    const int width =
        ToInt16((f.Backend().TextWidth(text, tip.Bold()) + kTipMarginPx) * f.TwipsPerPixelX());
    tip.Move(tip.Left(), hand.Top() - 100 - tip.Height(), width, tip.Height());
    hand.SetTag(std::to_string(rpm));
    hand.SetToolTip(text);
    CControl& index = f("imgSimpleIndex", n);
    const int pointer = hand.Top() + Ty(4);
    index.SetTop(ToInt16(pointer - index.Height() / 2.0));
}

// --- Smart: the level marker ----------------------------------------------------

void CFanPage::imgSmartIndex_MouseDown(int n, const MouseEvent& e) {
    if (!ValidFan(n) || e.button != kLeftButton) return;
    smartGrab_[n] = Ty(e.y);
}

void CFanPage::imgSmartIndex_MouseMove(int n, const MouseEvent& e) {
    if (!ValidFan(n) || !(e.button & kLeftButton)) return;
    CForm& f = c_.frm;
    const CControl& bar = f("picSmartBar", n);
    const CControl& marker = f("imgSmartIndex", n);
    const double centre =
        marker.Top() - bar.Top() + Ty(e.y) - smartGrab_[n] + marker.Height() / 2.0;
    const int level = SmartLevelAt(centre, bar.Height());
    PlaceSmartMarker(n, level);
    SaveFan(n, "_SmartLevel", std::to_string(level));
}

void CFanPage::picSmartBar_MouseDown(int n, const MouseEvent& e) {
    if (!ValidFan(n)) return;
    const CControl& bar = c_.frm("picSmartBar", n);
    const int level = c_.tables.FanInfo[n].SmartLevel;
    PlaceSmartMarker(n, SmartLevelAfterClick(Ty(e.y), bar.Height(), level));
}

void CFanPage::PlaceSmartMarker(int n, int level) {
    CForm& f = c_.frm;
    level = std::max(1, std::min(3, level));
    const CControl& bar = f("picSmartBar", n);
    CControl& marker = f("imgSmartIndex", n);
    marker.SetTop(ToInt16(bar.Top() + SmartDetent(level, bar.Height()) - marker.Height() / 2.0));
    c_.tables.FanInfo[n].SmartLevel = static_cast<int16_t>(level);
}

// --- Manual: four temperature markers -----------------------------------------

void CFanPage::imgManualIndex_MouseDown(int i, const MouseEvent& e) {
    if (i < 0 || i >= 4 * kFanSlots) return;
    CForm& f = c_.frm;
    for (const char* name : {"lineManualIndex", "imgManualIndex", "lblManualIndex"})
        if (CControl* c = f.Find(name, i)) c->ZOrder(0);
    if (e.button == kLeftButton) manualGrab_[i] = Ty(e.y);
}

void CFanPage::imgManualIndex_MouseMove(int i, const MouseEvent& e) {
    if (i < 0 || i >= 4 * kFanSlots || !(e.button & kLeftButton)) return;
    CForm& f = c_.frm;
    const int n = i % kFanSlots;
    const CControl& bar = f("imgManualBar", n);
    const CControl& marker = f("imgManualIndex", i);
    int top = marker.Top() + Ty(e.y) - manualGrab_[i];
    top = std::max(top, bar.Top());
    top = std::min(top, bar.Top() + bar.Height() - marker.Height());
    // The thresholds keep their order: each marker stays at least half a
    // marker away from its neighbours.
    if (const CControl* lower = f.Find("imgManualIndex", i + 3))
        top = std::min(top, lower->Top() - lower->Height() / 2);
    if (const CControl* upper = f.Find("imgManualIndex", i - 3))
        top = std::max(top, upper->Top() + upper->Height() / 2);
    PlaceManualMarker(i, top);
}

void CFanPage::imgManualIndex_MouseUp(int i, const MouseEvent& e) {
    (void)e;
    if (i < 0 || i >= 4 * kFanSlots) return;
    const int n = i % kFanSlots, k = i / kFanSlots;
    SaveFan(n, "_ManualTemp" + std::to_string(k + 1), c_.frm("lblManualIndex", i).Tag());
}

void CFanPage::PlaceManualMarker(int i, int top) {
    CForm& f = c_.frm;
    const int n = i % kFanSlots;
    const CControl& bar = f("imgManualBar", n);
    CControl& marker = f("imgManualIndex", i);
    marker.SetTop(top);
    const int centre = ToInt16(top + marker.Height() / 2.0);
    CControl& line = f("lineManualIndex", i);
    line.Move(line.Left(), centre, line.Width(), centre);
    CControl& label = f("lblManualIndex", i);
    label.SetTop(ToInt16(centre - label.Height() / 2.0));
    const double u = bar.Top() + marker.Height() / 2.0;
    const double b = bar.Top() + bar.Height() - marker.Height() / 2.0;
    const int celsius = ToInt16(
        kManualBottomCelsius + (centre - b) * (kManualTopCelsius - kManualBottomCelsius) / (u - b));
    label.SetTag(std::to_string(celsius));
    ShowManualCaption(i);
}

void CFanPage::ShowManualCaption(int i) {
    CForm& f = c_.frm;
    CControl& label = f("lblManualIndex", i);
    const CControl* unit = f.Find("lblC", 0);
    label.SetCaption(ManualTempCaption(TagNumber(label, 0), ShowTempInF(),
                                       unit ? unit->Caption() : std::string()));
}

void CFanPage::RefreshManualCaptions() {
    for (int i = 0; i < 4 * kFanSlots; ++i)
        if (c_.frm.Find("lblManualIndex", i)) ShowManualCaption(i);
}

void CFanPage::imgManualBar_MouseMove(int n, const MouseEvent& e) {
    if (!ValidFan(n)) return;
    CForm& f = c_.frm;
    CControl& bar = f("imgManualBar", n);
    const int y = Ty(e.y);
    int band = 0;
    for (int k = 0; k < 4; ++k)
        if (f("lineManualIndex", n + 3 * k).Top() - bar.Top() <= y) ++band;
    const AppTables& t = c_.tables;
    const std::string& fan = t.FanInfo[n].Label;
    const int ti = TempIndexOfFan(t, n);
    const std::string temp =
        ti >= 0 && ti < static_cast<int>(t.TempInfo.size()) ? t.TempInfo[ti].Label : std::string();
    std::string c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = f("lblManualIndex", n + 3 * k).Caption();
    std::string tip;
    switch (band) {
    case 0:
        tip = fan + " at Full Speed when " + temp + " is higher than " + c[0];
        break;
    case 1:
        tip = fan + " at High Speed when " + temp + " is between " + c[1] + "~" + c[0];
        break;
    case 2:
        tip = fan + " at Midium Speed when " + temp + " is between " + c[2] + "~" + c[1];
        break;
    case 3:
        tip = fan + " at Low Speed when " + temp + " is between " + c[3] + "~" + c[2];
        break;
    default:
        tip = fan + " Stop when " + temp + " is lower than " + c[3];
        break;
    }
    bar.SetToolTip(tip);
}

// --- Starting positions ---------------------------------------------------------

void CFanPage::LoadPositions() {
    CForm& f = c_.frm;
    AppTables& t = c_.tables;
    const SettingsView view{c_.settings};
    for (int n = 0; n < kFanSlots && n < static_cast<int>(t.FanInfo.size()); ++n) {
        FanInfoEntry& fan = t.FanInfo[n];
        const FanPanelSettings& p = c_.panel[n];
        if (!fan.Exists || !fan.Controllable || !p.Loaded) continue;
        // Control can be switched on only for a calibrated fan.
        CControl& box = f("chkEnableControl", n);
        box.SetEnabled(fan.Calibrated);
        const std::string tip = "Click to Enable/Disable " + fan.Label + " Speed Control";
        box.SetToolTip(tip);
        if (CControl* img = f.Find("imgEnableControl", n)) img->SetToolTip(tip);

        // The tab of the saved mode, also while control is off.
        f("tabFanMode", n).SetSelectedTab(view.FanMode(n + 1) - 1);

        // Simple: the hand at the saved target.
        const CControl& bar = f("picSimpleBar", n);
        const double u = bar.Top() + Ty(8), b = bar.Top() + bar.Height() - Ty(11);
        if (fan.FullSpeed > 0) {
            const double pointer = b + p.SimpleSpeed * (u - b) / fan.FullSpeed;
            int top = ToInt16(pointer) - Ty(4);
            top = std::max(top, bar.Top() + Ty(8) - Ty(4));
            top = std::min(top, bar.Top() + bar.Height() - Ty(11) - Ty(4));
            f("picHand", n).SetTop(top);
            ShowHandTarget(n, ToInt16(p.SimpleSpeed), ToInt16(p.SimpleSpeed * 100 / fan.FullSpeed));
        }

        // Smart: the marker on the saved level.
        PlaceSmartMarker(n, p.SmartLevel);

        // Manual: the four markers at the saved thresholds.
        const CControl& mbar = f("imgManualBar", n);
        for (int k = 0; k < 4; ++k) {
            const int i = n + 3 * k;
            const CControl& marker = f("imgManualIndex", i);
            const double mu = mbar.Top() + marker.Height() / 2.0;
            const double mb = mbar.Top() + mbar.Height() - marker.Height() / 2.0;
            const double centre = mb + (p.ManualTemp[k] - kManualBottomCelsius) * (mu - mb) /
                                           (kManualTopCelsius - kManualBottomCelsius);
            int top = ToInt16(centre - marker.Height() / 2.0);
            top = std::max(top, mbar.Top());
            top = std::min(top, mbar.Top() + mbar.Height() - marker.Height());
            PlaceManualMarker(i, top);
        }

        // The switch's state with what it enables and shows. Switching it on
        // ran its handler (the saved mode); a switch that stays off keeps the
        // mode read at start.
        box.SetChecked(p.EnableControl != 0 && fan.Calibrated ? 1 : 0);
        ShowControlState(n);
    }
}

// --- Page switch ----------------------------------------------------------------

void CFanPage::SSTab1_Click(int page) {
    CForm& f = c_.frm;
    const CControl* tab = f.Find("SSTab1");
    pagePrepared_.resize(tab ? tab->Tabs().size() : kMainPages, 0);
    if (page < 0 || page >= static_cast<int>(pagePrepared_.size())) return;
    AppTables& t = c_.tables;
    switch (page) {
    case kPageVoltage: {
        if (t.VoltInfo.empty() || t.VoltInfo[0].VoltCount < 1) break;
        if (t.VoltGraphs.size() < t.VoltInfo.size()) t.VoltGraphs.resize(t.VoltInfo.size());
        for (size_t k = 0; k < t.VoltInfo.size() && k < static_cast<size_t>(kVoltSlots); ++k) {
            auto& graph = t.VoltGraphs[k];
            if (!graph) {
                const VoltInfoEntry& e = t.VoltInfo[k];
                CEventLoop& loop = c_.loop;
                graph = std::make_unique<classWaveForm>(f.Backend(), [&loop] { loop.LetEventsRun(); });
                graph->Name(f("picVoltWaveForm", static_cast<int>(k)));
                graph->SetBaseLine(e.Nominal);
                const bool positive = e.Nominal > 0;
                graph->SetMax(static_cast<float>(e.Nominal * (positive ? 1.2 : 0.8)));
                graph->SetMin(static_cast<float>(e.Nominal * (positive ? 0.8 : 1.2)));
                graph->SetHiLimit(e.HiLimit);
                graph->SetLoLimit(e.LoLimit);
            }
            graph->Fresh();
            graph->Fresh();
        }
        break;
    }
    case kPageTranqo: {
        bool anyCalibrated = false;
        for (int n = 0; n < kFanSlots && n < static_cast<int>(t.FanInfo.size()); ++n) {
            const FanInfoEntry& fan = t.FanInfo[n];
            if (!fan.Exists || !fan.Controllable) continue;
            c_.monitoring.UpdateFanAnimation(n);
            anyCalibrated |= fan.Calibrated;
        }
        if (pagePrepared_[page]) break;
        pagePrepared_[page] = PrepareTranqoTab && PrepareTranqoTab() ? 1 : 0;
        // Window events may have run meanwhile: a click on another page
        // there leaves the notice for the next visit of this one, instead of
        // showing it over that page.
        if (tab && tab->SelectedTab() != page) {
            pagePrepared_[page] = 0;
            break;
        }
        if (!anyCalibrated && ShowNotice) ShowNotice(0);
        break;
    }
    case kPageOptions: {
        if (pagePrepared_[page]) break;
        if (CControl* box = f.Find("chkShowTempInF"))
            box->SetCaption(" Show Temperature in \xB0"
                            "F");
        // Every check box as wide as its caption and 10 pixels, besides its
        // own square (without it the end of the caption is cut off).
        for (const auto& control : f.Controls())
            if (control->Kind() == ControlKind::CheckBox)
                control->SetWidth((f.Backend().TextWidth(control->Caption(), control->Bold()) + 10 +
                                   kCheckSquarePx) *
                                  f.TwipsPerPixelX());
        CControl* wave = f.Find("cboSelectWave");
        const CControl* sound = f.Find("chkWarningSound");
        if (wave && sound) wave->SetLeft(sound->Left() + sound->Width());
        pagePrepared_[page] = 1;
        break;
    }
    case kPageInfo:
        if (pagePrepared_[page]) break;
        if (ShowSysInfo) ShowSysInfo();
        pagePrepared_[page] = 1;
        break;
    default:
        break;
    }
}

// --- The user's choices, for the fan modes ----------------------------------------

bool CFanPage::ControlEnabled(int n) const {
    const CControl* box = c_.frm.Find("chkEnableControl", n);
    return box && box->Checked() != 0;
}

double CFanPage::SimpleTarget(int n) const {
    const double saved = n >= 0 && n < kFanSlots ? c_.panel[n].SimpleSpeed : 0;
    const CControl* hand = c_.frm.Find("picHand", n);
    return hand ? TagNumber(*hand, saved) : saved;
}

float CFanPage::ManualThreshold(int n, int k) const {
    static const double defaults[4] = {65, 55, 45, 35};
    const CControl* label = c_.frm.Find("lblManualIndex", n + 3 * k);
    return static_cast<float>(label ? TagNumber(*label, defaults[k]) : defaults[k]);
}

int CFanPage::SelectedMode(int n) const {
    const CControl* tabs = c_.frm.Find("tabFanMode", n);
    return tabs ? zaza::SelectedMode(*tabs) : -1;
}

} // namespace zaza
