// The application in the notification area and the main window's own
// behaviour: the tray icon and its tip, showing and hiding every window of
// the application, the title buttons, dragging the skinned window, the
// option changes that reach the system (auto-start entry, topmost band,
// temperature unit), the expanding tab area and the live CPU clock.
#pragma once

#include "app/model/AppTables.h"
#include "app/ui/Controls.h"
#include "app/ui/EventLoop.h"
#include "app/fans/FanPage.h"
#include "app/model/Settings.h"
#include "app/shell/AppShell.h"
#include "app/window/frmMain.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zaza {

class CAboutWindow;

// What the tray icon, the options and the title buttons work on: the main
// and diagnostic windows, the tables, the settings, the loop, the shell, the
// CPU clock timer, the fan-control page (its Manual captions follow the
// unit), and of the application: its page switch, debug mode, closing flag,
// trace, windows, tray icon and End_Proc.
struct TrayOptionsContext {
    CForm& frm;
    CForm& frmDebug;
    AppTables& tables;
    CSettings& settings;
    CEventLoop& loop;
    IAppShell& shell;
    CTimer& tmrUpdateCpuSpeed;
    CFanPage& fanPage;
    std::function<CMainWindow*()> MainWindow;
    std::function<bool()> DebugMode;
    std::function<bool()> Closing;
    std::function<void(const std::string&, int)> Log;
    std::function<std::vector<CForm*>()> AppWindows;
    std::function<int()> TrayIconId;
    std::function<void()> End_Proc;
};

// The diagnostic trace (message, level); empty outside debug mode.
using TraceFn = std::function<void(const std::string&, int)>;

// Tray icon messages (the mouse message the callback carries).
constexpr unsigned kTrayMouseMove = 0x200;
constexpr unsigned kTrayLeftButtonUp = 0x202;
// A tip holds 63 characters and its NUL.
constexpr size_t kTrayTipLength = 63;

// Adds the application's tray icon to the window; the id (1 to 10 000,
// drawn once from a generator seeded by the time of day), or 0 when the
// system did not take it.
int TrayIcon_Create(IAppShell& shell, CForm& window, const std::string& tip,
                    const TraceFn& trace = {});
void TrayIcon_Remove(IAppShell& shell, CForm& window, int iconId, const TraceFn& trace = {});
// Changes only the tip (cut to 63 characters).
void TrayIcon_SetTip(IAppShell& shell, CForm& window, int iconId, const std::string& text,
                     const TraceFn& trace = {});

// The tip for an entry of the tray reading list: the product name, a line
// break, "Current " and the reading the entry names (a temperature, a fan
// or a voltage, looked up in the tables by label).
std::string TrayTipText(const CForm& frm, const AppTables& tables, const std::string& entry);

// Degrees for display.
double CelsiusToFahrenheit(double celsius);
// The caption of a Manual-mode temperature marker from its stored Celsius
// value (the label's Tag): "65°C", or converted and whole, "149°F".
std::string ManualIndexCaption(const std::string& celsiusTag, bool fahrenheit);
// The shortest general text of a single-precision reading ("45", "45.5").
std::string ShortestSingle(float value);

class CTrayOptions {
public:
    // What the context refers to must outlive the object; it installs its
    // events on the main window.
    explicit CTrayOptions(TrayOptionsContext context);
    ~CTrayOptions();
    CTrayOptions(const CTrayOptions&) = delete;
    CTrayOptions& operator=(const CTrayOptions&) = delete;

    // The tray icon's mouse message, from the main window's procedure.
    void TrayMessage(unsigned mouseMessage);
    // Shows (or minimises and hides) every window of the application. A
    // hide remembers which of the other windows were open, and the next show
    // brings back only those.
    void ShowWindows(bool show);

    // Option change actions that reach beyond the setting.
    void SetAutoRun(bool on);
    void SetTopMost(bool on);
    // Every temperature text of the main window in the unit the box shows;
    // the limits kept in the tables and settings stay in Celsius.
    void ShowTemperatureUnit();

    // Title button i: 0 About (modal), 1 hide to the tray, 2 end.
    void TitleButton(int index);
    // The About window, created at its first opening.
    CAboutWindow* About() { return about_.get(); }
    CAboutWindow& OpenAbout();

    // One pixel step of the expanding tab area at a time, window events let
    // run between the steps; returns when the checked state is reached.
    void Expand();
    // tmrUpdateCpuSpeed: the information page's CPU clock.
    void UpdateCpuSpeed();

private:
    void InstallEvents();
    CForm* Window(const char* name) const;

    TrayOptionsContext c_;
    std::unique_ptr<CAboutWindow> about_;
    bool firstRelease_ = true;
    // The windows besides the main one that were open at the last hide.
    std::vector<CForm*> hiddenOpen_;
    bool hidden_ = false;
    bool expanding_ = false;
    bool dragging_ = false;
    double dragX_ = 0, dragY_ = 0;
};

} // namespace zaza
