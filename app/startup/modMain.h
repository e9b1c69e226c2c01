// Zaza's life: the main window's load routine (Form_Load: common files,
// search path, driver, board model, window, discovery, settings, timers),
// the diagnostic trace and window, and the orderly shutdown End_Proc, which
// leaves every fan that was present at the chip's full duty.
#pragma once

#include "app/model/AppTables.h"
#include "app/ui/Controls.h"
#include "app/startup/DiagLog.h"
#include "app/startup/Discovery.h"
#include "app/ui/EventLoop.h"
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

constexpr const char* kProductName = "Tranqo V5";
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
// The auto-start entry.
constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kRunValue = "Tranqo";
// The tray icon's callback message (the first user message + 100).
constexpr unsigned kTrayCallbackMessage = 0x464;
// Alt+F4: F4 released with only Alt held.
constexpr int kKeyF4 = 115;
constexpr int kShiftAlt = 4;

// The system's sound flags.
constexpr unsigned kSoundAsync = 0x1, kSoundMemory = 0x4, kSoundLoop = 0x8, kSoundNoStop = 0x10;

// An open-file dialog: title, filter as "description|pattern" pairs, the
// folder it starts in.
struct FileDialogRequest {
    std::string title;
    std::string filter;
    std::string folder;
};

// Message box styles and answers, numbered as the system numbers them.
enum : int {
    kMbOk = 0,
    kMbYesNo = 4,
    kMbIconCritical = 0x10,
    kMbIconQuestion = 0x20,
    kMbIconInformation = 0x40,
};
enum : int { kIdOk = 1, kIdYes = 6, kIdNo = 7 };

// What the program needs of the window system beyond the controls: the
// window procedure replacement, the tray icon, the sound, the screen. The
// base class is the headless one (it records, for tests); the Windows
// program supplies its own (modMain_win32.cpp).
class IAppShell {
public:
    virtual ~IAppShell() = default;
    // Puts the application's window procedure in front of the form's own;
    // it hands every message on, reports tray messages and ends the program
    // through End_Proc at a log-off or system shutdown.
    virtual void HookWindowProc(CForm& frm) { hooked = &frm; }
    virtual void UnhookWindowProc(CForm&) { hooked = nullptr; }
    // Adds the tray icon with the given tip; true when the system took it.
    virtual bool TrayIconAdd(CForm&, int iconId, const std::string& tip) {
        trayId = iconId;
        trayTip = tip;
        return true;
    }
    virtual void TrayIconDelete(CForm&, int) { trayId = 0; }
    // Changes only the tip of the tray icon.
    virtual void TrayIconModify(CForm&, int, const std::string& tip) {
        trayTip = tip;
        ++tipChanges;
    }
    // Plays a whole WAVE file image from memory with the system's sound
    // flags (kSoundAsync ...); the image must stay in place while it plays.
    // With kSoundNoStop a sound already playing is left alone and nothing
    // starts (false).
    virtual bool PlaySoundImage(const std::vector<uint8_t>& image, unsigned flags) {
        if (soundPlaying && (flags & kSoundNoStop)) return false;
        ++soundStarts;
        soundPlaying = (flags & kSoundLoop) != 0;
        soundFlags = flags;
        soundBytes = image.size();
        return true;
    }
    virtual void StopSound() {
        ++soundStops;
        soundPlaying = false;
    }
    // The bytes of one of the program's resources; empty when it has none
    // of that name and type. The headless shell gives what a test put in
    // resources (by type + "/" + name), and makes the warning sounds the
    // program embeds ("WAVE_WARNING1".."WAVE_WARNING7", type "WAVE").
    virtual std::vector<uint8_t> LoadResourceBytes(const std::string& name,
                                                   const std::string& type);
    // The open-file dialog, owned by the form; false when it was cancelled.
    // The headless shell records the request and gives dialogAnswer when it
    // is not empty.
    virtual bool OpenFileDialog(CForm&, const FileDialogRequest& request, std::string& path) {
        ++fileDialogs;
        lastDialog = request;
        if (dialogAnswer.empty()) return false;
        path = dialogAnswer;
        return true;
    }
    // The screen in twips, for centring the window.
    virtual int ScreenWidthTwips() const { return 1024 * 15; }
    virtual int ScreenHeightTwips() const { return 768 * 15; }
    // The screen less the taskbar, in twips; the headless screen has none.
    ScreenRect workArea{0, 0, 1024 * 15, 768 * 15};
    virtual ScreenRect WorkAreaTwips() const { return workArea; }
    // A modal message box over the form (style: kMb... bits); the button the
    // user chose (kId...). Window events go on while it is open. The
    // headless one records the box and takes the next queued answer (Yes,
    // or OK, when none is queued).
    virtual int MsgBox(CForm& owner, const std::string& text, const std::string& caption,
                       int style) {
        (void)owner;
        boxes.push_back(ShownBox{text, caption, style});
        if (!answers.empty()) {
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return (style & 0xF) == kMbYesNo ? kIdYes : kIdOk;
    }
    // Gives the form's window the keyboard focus.
    virtual void Activate(CForm& frm) { activated = &frm; }

    struct ShownBox {
        std::string text;
        std::string caption;
        int style;
    };
    std::vector<ShownBox> boxes;
    std::deque<int> answers;
    CForm* activated = nullptr;

    // The tray icon's mouse message (0x200 move, 0x202 left button up ...),
    // as the replacement window procedure receives it; the application sets
    // it.
    std::function<void(unsigned mouseMessage)> TrayMessage;

    CForm* hooked = nullptr;
    int trayId = 0;
    std::string trayTip;
    int tipChanges = 0;
    int soundStops = 0;
    std::map<std::string, std::string> resources;
    int soundStarts = 0;
    bool soundPlaying = false;
    unsigned soundFlags = 0;
    size_t soundBytes = 0;
    int fileDialogs = 0;
    FileDialogRequest lastDialog;
    std::string dialogAnswer;
};

// The five options of the options page, in settings order.
struct OptionBox {
    const char* box;     // chkAutoRun ...
    const char* picture; // picCheckAutoRun ...
    const char* key;     // "AutoRun" ...
    int defaultValue;
};
extern const OptionBox kOptionBoxes[5];

// The fan-control settings loaded for a present, controllable fan (their
// use belongs to the fan modes).
struct FanPanelSettings {
    bool Loaded = false;
    int EnableControl = 0;
    double SimpleSpeed = 0;
    int SmartLevel = 2;
    double ManualTemp[4] = {65, 55, 45, 35};
};

class CZazaApp {
public:
    // The backend, loop and shell must outlive the application. Where the
    // marker file is looked for (the current directory by default).
    CZazaApp(IControlBackend& backend, CEventLoop& loop, IAppShell& shell,
             std::string markerPath = kTraceMarkerFile);
    ~CZazaApp();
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
    static std::string AutoRunCommand(const std::string& executablePath);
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
