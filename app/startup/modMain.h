// Zaza's life: the main window's load routine (Form_Load: common files,
// search path, driver, board model, window, discovery, settings, timers),
// the diagnostic trace and window, and the orderly shutdown End_Proc, which
// leaves every fan that was present at the chip's full duty.
#pragma once

#include "app/model/AppTables.h"
#include "app/model/Product.h"
#include "app/ui/Controls.h"
#include "app/startup/DiagLog.h"
#include "app/startup/Discovery.h"
#include "app/ui/EventLoop.h"
#include "app/shell/AppShell.h"
#include "app/readings/Monitoring.h"
#include "app/model/Settings.h"
#include "app/window/frmMain.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zaza {

class CFanControl;
class CLimitEditors;
class CNotices;
class CWarningSound;
class CFanPage;
class IFanSafety;
class CCalibration;
class CTrayOptions;

constexpr const char* kLibraryFailureText =
    "Library Files is corrupted and cannot be initialized correctly.";
constexpr const char* kDriverFailureText =
    "Velto Hardware Driver is not ready.\r\nPlease Install XXX again.";
// The common library folder below Program Files (shell special folder 38).
constexpr int kProgramFilesFolder = 38;
constexpr const char* kCommonFolder = "\\Velto\\Common\\";
// Checked in this order; the first missing one fails the check.
constexpr const char* kCommonFiles[] = {"QuarnEnv.INI", "QuarnEnvA.DLL", "QuarnA.DLL",
                                        "QuarnHwA.DLL"};
// Alt+F4: F4 released with only Alt held.
constexpr int kKeyF4 = 115;
constexpr int kShiftAlt = 4;

// The five options of the options page, in settings order.
struct OptionBox {
    const char* box;     // chkAutoRun ...
    const char* picture; // picCheckAutoRun ...
    const char* key;     // "AutoRun" ...
    int defaultValue;
};
extern const OptionBox kOptionBoxes[5];

class CZazaApp : public IAppLifetime {
public:
    // The backend, loop and shell must outlive the application. Where the
    // marker file is looked for (the current directory by default).
    CZazaApp(IControlBackend& backend, CEventLoop& loop, IAppShell& shell,
             std::string markerPath = kTraceMarkerFile);
    ~CZazaApp() override;
    CZazaApp(const CZazaApp&) = delete;
    CZazaApp& operator=(const CZazaApp&) = delete;

    // The main window's load routine; false when the program ended in it (a
    // failure message was shown, or it was loaded again after End_Proc).
    bool Form_Load();
    // Orderly shutdown; runs once, later calls do nothing.
    void End_Proc();
    // After a resume from sleep or hibernation: every fan's mode and duty
    // applied again, since the firmware may have reset the chip.
    void OnResume();
    // The platform's handlers: End_Proc, OnResume, the event loop's Post.
    void SessionEnding() override { End_Proc(); }
    void Resumed() override { OnResume(); }
    void Post(std::function<void()> work) override;
    // The fault handlers and guardian of the Windows program (none by
    // default); set before Form_Load, it must outlive the application.
    void SetFanSafety(IFanSafety* safety) { safety_ = safety; }

    // The diagnostic trace, written only in debug mode.
    void Log(const std::string& message, int level);
    // The trace itself (the diagnostic window's rows and the log file).
    void Log_Write(const std::string& message, int level);
    bool DebugMode() const { return debug_; }

    // Start-up steps, public for the tests of each.
    bool CheckLibrary();
    bool CheckDriver();
    void CheckModelName();
    void Dimension();
    void LoadSettingFromReg();
    // The option's change action: saves the setting, shows the matching
    // picture, and for AutoRun, TopMost and ShowTempInF acts (CTrayOptions).
    void OptionChanged(int option);
    // The auto-start entry's value: program folder, "\", name, ".EXE".
    static std::string AutoRunCommand(const std::string& executablePath) {
        return zaza::AutoRunCommand(executablePath);
    }
    // The text the search path gets in front of it.
    std::string SearchPathPrefix() const;

    // Shows the diagnostic window to the right of the main window.
    void ShowDiagWindow();

    bool Closing() const { return closing_; }
    bool Ended() const { return ended_; }
    // A fatal error (a flat function that cannot be bound): the message is
    // shown and the program ends through End_Proc.
    void Fatal(const std::string& text);

    CForm& frmMain() { return *frmMain_; }
    CForm& frmDebug() { return *frmDebug_; }
    CMainWindow* MainWindow() { return main_.get(); }
    CSettings& Settings() { return settings_; }
    AppTables& Tables() { return tables_; }
    CEventLoop& Loop() { return loop_; }
    CDiagLog& DiagLog() { return *diag_; }
    CFanControl& FanControl() { return *fanControl_; }
    // The fan-control page's handlers and the page switch.
    CFanPage& FanPage() { return *fanPage_; }
    CMonitoring& Monitoring() { return *monitoring_; }
    CWarningSound& WarningSound() { return *sound_; }
    CNotices& Notices() { return *notices_; }
    CLimitEditors& LimitEditors() { return *editors_; }
    // Opens the notice of a kind (0 calibration, 1 final protection, 2 speed
    // setting out of range, 3 zero speed) unless the user suppressed it.
    void ShowNotice(int kind);
    CCalibration& Calibration() { return *calibration_; }
    CTrayOptions& TrayOptions() { return *trayOptions_; }
    IAppShell& Shell() { return shell_; }
    // The application's windows that exist, in the order main, About,
    // calibration, diagnostic: what showing, hiding and the topmost option
    // act on.
    std::vector<CForm*> AppWindows();
    int TrayIconId() const { return trayIconId_; }
    const std::array<FanPanelSettings, kFanSlots>& FanPanel() const { return fanPanel_; }

    CTimer tmrGetFan, tmrGetTemp, tmrGetVoltage, tmrShowWarning, tmrSetFan, tmrMaintainSpeed,
        tmrFinalProtect, tmrUpdateCpuSpeed;

private:
    DiscoveryContext Context();
    void InstallEvents();
    void EndProgram();
    void TrayIcon_Create();
    void TrayIcon_Remove();
    // True when every present fan took its full duty.
    bool ResetFanSpeed();
    void ArmFanSafety();

    IControlBackend& backend_;
    CEventLoop& loop_;
    IAppShell& shell_;
    std::string markerPath_;
    CSettings settings_;
    AppTables tables_;
    std::unique_ptr<CForm> frmMain_;
    std::unique_ptr<CForm> frmDebug_;
    std::unique_ptr<CMainWindow> main_;
    std::unique_ptr<CDiagLog> diag_;
    std::unique_ptr<CFanControl> fanControl_;
    std::unique_ptr<CFanPage> fanPage_;
    std::unique_ptr<CMonitoring> monitoring_;
    std::unique_ptr<CWarningSound> sound_;
    std::unique_ptr<CNotices> notices_;
    std::unique_ptr<CLimitEditors> editors_;
    IFanSafety* safety_ = nullptr;
    std::unique_ptr<CCalibration> calibration_;
    std::unique_ptr<CTrayOptions> trayOptions_;
    std::array<FanPanelSettings, kFanSlots> fanPanel_{};
    bool debug_ = false;
    bool closing_ = false;
    bool ended_ = false;
    bool loaded_ = false;
    bool hooked_ = false;
    bool endProcRan_ = false;
    bool fatalShown_ = false;
    int trayIconId_ = 0;
    int rightPresses_ = 0;
};

// The application of this process (the one whose Form_Load runs), for the
// window procedure and the fatal binding handler; null outside a run.
CZazaApp* CurrentApp();

} // namespace zaza
