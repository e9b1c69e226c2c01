// Sensor discovery and the preparation of the main window's pages: which
// temperatures, fans and voltages the board has, their tables and default
// limits, the rows of missing sensors hidden, the tray reading list, the
// information page and the fan-control page. Start-up calls Initial_Temp,
// Initial_Fan and Initial_Voltage once, in this order, after the main
// window's controls exist (CreateFrmMain) and before the settings are loaded;
// each traces its own "frmMain.<name>.Start" and ".End" at level 1.
#pragma once

#include "app/model/AppTables.h"
#include "app/model/Readouts.h"
#include "app/ui/Controls.h"
#include "app/ui/EventLoop.h"
#include "app/model/Settings.h"
#include "app/window/frmMain.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zaza {

// What discovery works on. The timers are the main window's; any of them
// may be null (a test without that timer). Log is the diagnostic trace
// (message, level), empty when debug mode is off.
struct DiscoveryContext {
    CForm& frm;
    CEventLoop& loop;
    CSettings& settings;
    AppTables& tables;
    std::function<void(const std::string&, int)> Log;
    // The page and panel switcher of frm; null means the one CreateFrmMain
    // made for frm (MainWindowOf).
    CMainWindow* window = nullptr;
    CTimer* tmrGetTemp = nullptr;
    CTimer* tmrGetFan = nullptr;
    CTimer* tmrSetFan = nullptr;
    CTimer* tmrMaintainSpeed = nullptr;
    CTimer* tmrGetVoltage = nullptr;
};

// Time the spin-up waits between two speed readings, letting window events
// run: the readings must span the fan's spin-up whatever a reading costs.
constexpr uint32_t kSpinUpPaceMs = 200;

void Initial_Temp(DiscoveryContext& c);
// Spins every fan slot up to full duty, then measures; tables.FanChip must
// hold the fan chip code.
void Initial_Fan(DiscoveryContext& c);
void Initial_Voltage(DiscoveryContext& c);

// Spin-up of one fan slot to full duty, until its speed stops rising.
void SetFanToFullSpeed(DiscoveryContext& c, int slot);

// Fills the ten rows of the information page.
void ShowSysInfo(DiscoveryContext& c);
// Prepares the fan-control page; false after an error.
bool Initial_TranqoTab(DiscoveryContext& c);

} // namespace zaza
