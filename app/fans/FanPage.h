// The fan-control page of the main window and the main window's page switch:
// per fan, the speed-control switch, the mode tabs, the Simple hand slider,
// the Smart level marker and the four Manual temperature markers, with the
// settings they read and write; the controls' starting positions from the
// saved settings; and the preparation of each page when it is selected.
// Everything runs on the window thread.
#pragma once

#include "app/model/AppTables.h"
#include "app/ui/Controls.h"
#include "app/fans/FanInterfaces.h"
#include "app/model/Settings.h"
#include "app/readings/Monitoring.h"
#include "app/ui/EventLoop.h"
#include "app/ui/PanelSwitch.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zaza {

// What the page works on: the main window's form and its panel switch
// (asked at each use; null while there is none), the tables, the settings
// and the fan panel settings loaded from them, the loop, the readings (the
// fan animations) and the duty it sends.
struct FanPageContext {
    CForm& frm;
    AppTables& tables;
    CSettings& settings;
    const std::array<FanPanelSettings, kFanSlots>& panel;
    CEventLoop& loop;
    CMonitoring& monitoring;
    IFanDuty& duty;
    std::function<IPanelSwitch*()> Panels;
};

// Manual thresholds: the bar runs from 80 degrees Celsius at its top to 25
// at its bottom.
constexpr int kManualTopCelsius = 80;
constexpr int kManualBottomCelsius = 25;
// MousePointer values of the window runtime.
constexpr int kPointerDefault = 0;
constexpr int kPointerNoDrop = 12;

// The caption of a Manual threshold label: the whole Celsius value, or its
// Fahrenheit value rounded to a whole degree, followed by the unit label's
// caption.
std::string ManualTempCaption(double celsius, bool fahrenheit, const std::string& unit);
// The Simple slider's text for a target: 45%(1575rpm).
std::string SimpleTipText(int percent, int rpm);
// The Smart level (1 to 3) of a marker centre at y on a bar of height h
// (both from the bar's top): the nearest of the detents h/6, h/2 and 5h/6; a
// centre exactly between two detents takes the lower one on screen.
int SmartLevelAt(double y, int h);
// The level after a click at y on the bar: one level toward the click.
int SmartLevelAfterClick(double y, int h, int level);
// The detent of a level (1 to 3) on a bar of height h, from the bar's top.
int SmartDetent(int level, int h);

class CFanPage : public IFanModeInputs {
public:
    // Installs the handlers of the page's controls on the main window; what
    // the context refers to must outlive the object.
    explicit CFanPage(FanPageContext context);
    CFanPage(const CFanPage&) = delete;
    CFanPage& operator=(const CFanPage&) = delete;

    // Event handlers, by fan slot n or Manual marker index i = n + 3k.
    void chkEnableControl_Click(int n);
    void imgEnableControl_Click(int n);
    void tabFanMode_Click(int n);
    void picHand_MouseDown(int n, const MouseEvent& e);
    void picHand_MouseMove(int n, const MouseEvent& e);
    void picHand_MouseUp(int n, const MouseEvent& e);
    void imgSmartIndex_MouseDown(int n, const MouseEvent& e);
    void imgSmartIndex_MouseMove(int n, const MouseEvent& e);
    void picSmartBar_MouseDown(int n, const MouseEvent& e);
    void imgManualIndex_MouseDown(int i, const MouseEvent& e);
    void imgManualIndex_MouseMove(int i, const MouseEvent& e);
    void imgManualIndex_MouseUp(int i, const MouseEvent& e);
    void imgManualBar_MouseMove(int n, const MouseEvent& e);

    // The page switch, after the selected page's controls came into sight.
    void SSTab1_Click(int page);
    // The pieces of discovery the page switch runs: the fan-control page's
    // first preparation (false after an error) and the information page.
    std::function<bool()> PrepareTranqoTab;
    std::function<void()> ShowSysInfo;

    // The user's choices for the fan modes, read from the page's controls:
    // the speed-control check box, the hand's Tag (the saved target until
    // the hand moves), the Manual markers' Tags and the mode tabs.
    bool ControlEnabled(int n) const override;
    double SimpleTarget(int n) const override;
    float ManualThreshold(int n, int k) const override;
    int SelectedMode(int n) const override;

    // The check boxes, tabs and sliders of every present, controllable fan
    // from the loaded settings (FanPageContext::panel), when the window loads.
    void LoadPositions();
    // The Manual threshold captions again in the unit now chosen.
    void RefreshManualCaptions();

    // Opens one of the notices of the main window (0 calibration, 2 speed out
    // of range, 3 zero speed); empty until the notices exist.
    std::function<void(int kind)> ShowNotice;

private:
    void InstallEvents();
    bool ValidFan(int n) const;
    // What the speed-control switch enables and shows, by its value.
    void ShowControlState(int n);
    int Ty(double px) const;
    // Moves the hand to a new top and shows the target of that place.
    void PlaceHand(int n, int newTop);
    // The tip, Tag, tooltip and pointer marker of the hand where it is.
    void ShowHandTarget(int n, int rpm, int percent);
    void PlaceSmartMarker(int n, int level);
    void PlaceManualMarker(int i, int top);
    void ShowManualCaption(int i);
    bool ShowTempInF() const;
    void SaveFan(int n, const std::string& suffix, const std::string& value);

    FanPageContext c_;
    std::array<int, kFanSlots> handGrab_{};
    std::array<int, kFanSlots> smartGrab_{};
    std::array<int, 4 * kFanSlots> manualGrab_{};
    // One "prepared" flag per page of SSTab1.
    std::vector<int16_t> pagePrepared_;
};

} // namespace zaza
