#include "app/startup/modMain.h"

#include "app/fans/Calibration.h"
#include "app/fans/FanControl.h"
#include "app/fans/FanPage.h"
#include "app/board/FanSafety.h"
#include "app/board/FlatBinding.h"
#include "app/readings/LimitEditors.h"
#include "app/readings/Notices.h"
#include "app/window/TrayOptions.h"
#include "app/readings/WarningSound.h"
#include "app/window/frmAbout.h"
#include "app/ui/modGUI.h"
#include "os/Os.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace zaza {

const OptionBox kOptionBoxes[5] = {
    {"chkAutoRun", "picCheckAutoRun", keys::kAutoRun, defaults::kAutoRun},
    {"chkTopMost", "picCheckTopMost", keys::kTopMost, defaults::kTopMost},
    {"chkStartMinimized", "picCheckStartMinimized", keys::kStartMinimized,
     defaults::kStartMinimized},
    {"chkShowTempInF", "picCheckShowTempInF", keys::kShowTempInF, defaults::kShowTempInF},
    {"chkWarningSound", "picCheckWarningSound", keys::kWarningSound, defaults::kWarningSound},
};

namespace {

CZazaApp* g_current = nullptr;

// A binding failure ends the program through the application's own path.
void FatalBinding(const char* function, const std::string& why) {
    if (g_current) {
        g_current->Fatal(quarn::BindingFailureText(function, why));
        return;
    }
    os::Os().ShowMessage(quarn::BindingFailureText(function, why), kProductName);
    std::exit(1);
}

std::string Fixed(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

std::string CutAt(const char* buffer, size_t size) {
    size_t n = 0;
    while (n < size && buffer[n])
        ++n;
    return std::string(buffer, n);
}

// The reading intervals: setting, editor range in seconds, timer.
struct IntervalSetting {
    const char* key;
    double defaultValue;
};
const IntervalSetting kIntervals[3] = {
    {keys::kIntervalFan, defaults::kIntervalFan},
    {keys::kIntervalTemp, defaults::kIntervalTemp},
    {keys::kIntervalVolt, defaults::kIntervalVolt},
};
// The interval editors' range; a stored value outside it (0 would stop the
// readings for good) is taken to its nearest end.
constexpr double kIntervalMin = 0.1, kIntervalMax = 60.0;

// A fan command that meets a busy bus is tried again before it is given up.
constexpr int kFullSpeedAttempts = 3;

} // namespace

CZazaApp* CurrentApp() {
    return g_current;
}

CZazaApp::CZazaApp(IControlBackend& backend, CEventLoop& loop, IAppShell& shell,
                   std::string markerPath)
    : tmrGetFan(loop, "tmrGetFan"), tmrGetTemp(loop, "tmrGetTemp"),
      tmrGetVoltage(loop, "tmrGetVoltage"), tmrShowWarning(loop, "tmrShowWarning"),
      tmrSetFan(loop, "tmrSetFan"), tmrMaintainSpeed(loop, "tmrMaintainSpeed"),
      tmrFinalProtect(loop, "tmrFinalProtect"), tmrUpdateCpuSpeed(loop, "tmrUpdateCpuSpeed"),
      backend_(backend), loop_(loop), shell_(shell), markerPath_(std::move(markerPath)),
      settings_(kProductName) {
    tmrGetFan.SetInterval(500);
    tmrGetTemp.SetInterval(1000);
    tmrGetVoltage.SetInterval(1000);
    tmrShowWarning.SetInterval(500);
    tmrSetFan.SetInterval(1000);
    tmrMaintainSpeed.SetInterval(1000);
    tmrFinalProtect.SetInterval(2000);
    tmrUpdateCpuSpeed.SetInterval(3000);

    frmMain_ = std::make_unique<CForm>(backend_, "frmMain");
    main_ = CreateFrmMain(*frmMain_);

    frmDebug_ = std::make_unique<CForm>(backend_, "frmDebug");
    frmDebug_->SetCaption(std::string(kProductName) + " Debug Window");
    frmDebug_->Move(0, 0, 7800, frmMain_->Height());
    CControl& list = frmDebug_->Add(ControlKind::ListView, "lvwDebug");
    list.Move(0, 0, frmDebug_->Width(), frmDebug_->Height());
    diag_ = std::make_unique<CDiagLog>(list);

    monitoring_ = std::make_unique<CMonitoring>(*frmMain_, loop_, tables_);
    monitoring_->Attach(tmrGetFan, tmrGetTemp, tmrGetVoltage, tmrShowWarning);
    g_current = this;
    SetCurrentLifetime(this);
    InstallEvents();
    fanControl_ = std::make_unique<CFanControl>(FanControlContext{
        tables_, settings_, tmrSetFan, tmrMaintainSpeed, tmrFinalProtect,
        [this] { return debug_; },
        [this](const std::string& m, int level) { Log_Write(m, level); }});

    // The warning sound follows the warning tick while its option is on; the
    // sound list loads its choice (the settings select one at start).
    sound_ = std::make_unique<CWarningSound>(*frmMain_, settings_, shell_);
    sound_->Attach();
    monitoring_->WarningSound = [this](bool warning) {
        const CControl* option = frmMain_->Find("chkWarningSound");
        sound_->WarningSound_Play(warning && option && option->Checked());
    };
    notices_ = std::make_unique<CNotices>(backend_, *frmMain_, settings_, &loop_);
    fanControl_->ShowProtectionNotice = [this] { ShowNotice(kNoticeFinalProtect); };
    fanControl_->CloseProtectionNotice = [this] { notices_->Close(kNoticeFinalProtect); };
    editors_ = std::make_unique<CLimitEditors>(LimitEditorsContext{
        *frmMain_, tables_, settings_, tmrGetFan, tmrGetTemp, tmrGetVoltage,
        [this]() -> IPanelSwitch* { return main_.get(); },
        [this](const std::string& m, int level) { Log(m, level); }});
    fanPage_ = std::make_unique<CFanPage>(FanPageContext{
        *frmMain_, tables_, settings_, fanPanel_, loop_, *monitoring_, *fanControl_,
        [this]() -> IPanelSwitch* { return main_.get(); }});
    fanPage_->ShowNotice = [this](int kind) { ShowNotice(kind); };
    fanPage_->PrepareTranqoTab = [this] {
        DiscoveryContext c = Context();
        return Initial_TranqoTab(c);
    };
    fanPage_->ShowSysInfo = [this] {
        DiscoveryContext c = Context();
        zaza::ShowSysInfo(c);
    };
    fanControl_->SetInputs(fanPage_.get());
    calibration_ = std::make_unique<CCalibration>(CalibrationContext{
        *frmMain_, tables_, settings_, loop_, *monitoring_, *fanControl_, shell_,
        {&tmrGetFan, &tmrGetTemp, &tmrGetVoltage, &tmrShowWarning, &tmrSetFan, &tmrMaintainSpeed,
         &tmrFinalProtect, &tmrUpdateCpuSpeed},
        [this] { return closing_; },
        [this](int n) {
            DiscoveryContext c{*frmMain_, loop_, settings_, tables_, nullptr};
            c.Log = [this](const std::string& m, int level) { Log(m, level); };
            SetFanToFullSpeed(c, n);
        },
        [this](const std::string& m, int level) { Log(m, level); }});
    trayOptions_ = std::make_unique<CTrayOptions>(TrayOptionsContext{
        *frmMain_, *frmDebug_, tables_, settings_, loop_, shell_, tmrUpdateCpuSpeed, *fanPage_,
        [this] { return main_.get(); },
        [this] { return debug_; },
        [this] { return closing_; },
        [this](const std::string& m, int level) { Log(m, level); },
        [this] { return AppWindows(); },
        [this] { return trayIconId_; },
        [this] { End_Proc(); }});
}

void CZazaApp::Post(std::function<void()> work) {
    loop_.Post(std::move(work));
}

void CZazaApp::ShowNotice(int kind) {
    if (!closing_) notices_->ShowNotice(kind);
}

CZazaApp::~CZazaApp() {
    shell_.TrayMessage = nullptr;
    if (g_current == this) {
        g_current = nullptr;
        quarn::SetFatalHandler(nullptr);
    }
    if (CurrentLifetime() == this) SetCurrentLifetime(nullptr);
    if (diag_) diag_->CloseFile();
}

void CZazaApp::InstallEvents() {
    CForm& frm = *frmMain_;
    for (int k = 0; k < 5; ++k) {
        CControl* box = frm.Find(kOptionBoxes[k].box);
        if (!box) continue;
        box->Click = [this, k] { OptionChanged(k); };
        for (int i = 0; i < 2; ++i)
            if (CControl* pic = frm.Find(kOptionBoxes[k].picture, i))
                pic->Click = [box] { box->SetChecked(box->Checked() ? 0 : 1); };
    }
    // The page switch: the selected page's controls come into sight, then the
    // page is prepared (CFanPage::SSTab1_Click).
    if (CControl* tab = frm.Find("SSTab1")) {
        tab->Click = [this, tab] {
            const int page = tab->SelectedTab();
            main_->ShowPage(page);
            if (closing_) return;
            fanPage_->SSTab1_Click(page);
        };
    }
    frm.KeyUp = [this](int key, int shift) {
        if (key == kKeyF4 && shift == kShiftAlt) End_Proc();
    };
    frm.Close = [this] { End_Proc(); };
    auto previousDown = frm.MouseDown;
    frm.MouseDown = [this, previousDown](const MouseEvent& e) {
        // Three right-button presses in a row on the background open the
        // diagnostic window; a left press starts the count again.
        if (e.button == kRightButton) {
            if (++rightPresses_ >= 3) {
                rightPresses_ = 0;
                ShowDiagWindow();
            }
        } else if (e.button == kLeftButton) {
            rightPresses_ = 0;
        }
        if (previousDown) previousDown(e);
    };
    // Closing the diagnostic window only hides it.
    frmDebug_->Close = [this] { frmDebug_->SetVisible(false); };
}

DiscoveryContext CZazaApp::Context() {
    DiscoveryContext c{*frmMain_, loop_, settings_, tables_, nullptr};
    if (debug_) c.Log = [this](const std::string& m, int level) { Log_Write(m, level); };
    c.tmrGetTemp = &tmrGetTemp;
    c.tmrGetFan = &tmrGetFan;
    c.tmrSetFan = &tmrSetFan;
    c.tmrMaintainSpeed = &tmrMaintainSpeed;
    c.tmrGetVoltage = &tmrGetVoltage;
    c.window = main_.get();
    return c;
}

void CZazaApp::Log(const std::string& message, int level) {
    if (debug_) Log_Write(message, level);
}

void CZazaApp::Log_Write(const std::string& message, int level) {
    diag_->Write(message, level);
}

bool CZazaApp::Form_Load() {
    // A reload after End_Proc ends the program instead of starting it again.
    if (closing_) {
        EndProgram();
        return false;
    }
    loaded_ = true;
    g_current = this;
    SetCurrentLifetime(this);
    quarn::SetFatalHandler(FatalBinding);

    if (os::Os().FileExists(markerPath_)) {
        debug_ = diag_->OpenFile(markerPath_);
        Log("Running at Debug Mode!!", 0);
    }
    Log("frmMain.Form_Load.Start", 0);

    if (!CheckLibrary()) {
        os::Os().ShowMessage(kLibraryFailureText, kProductName);
        EndProgram();
        return false;
    }
    if (!CheckDriver()) {
        if (!ended_) {
            os::Os().ShowMessage(kDriverFailureText, kProductName);
            EndProgram();
        }
        return false;
    }
    CheckModelName();
    if (ended_) return false;

    CForm& frm = *frmMain_;
    Dimension();
    modGUI::DrawMacStyle(frm.Canvas());
    modGUI::DrawRim(frm.Canvas());
    frm.Refresh();
    shell_.HookWindowProc(frm);
    hooked_ = true;
    TrayIcon_Create();

    tables_.FanChip = quarn::veMbInfoGetFanHwMonitorChip();
    Log("SuperIO = " + ChipName(tables_.FanChip), 1);
    if (ended_) return false;

    DiscoveryContext c = Context();
    Initial_Temp(c);
    if (ended_) return false;
    Initial_Fan(c);
    if (ended_) return false;
    ArmFanSafety();
    if (ended_) return false;
    Initial_Voltage(c);
    if (ended_) return false;
    LoadSettingFromReg();
    if (ended_) return false;
    // The editors act on changes from here on: discovery and the settings
    // have given them their values.
    editors_->Attach();
    fanPage_->LoadPositions();

    bool anyControllable = false;
    for (size_t i = 0; i < tables_.FanInfo.size() && i < 3; ++i)
        anyControllable |= tables_.FanInfo[i].Exists && tables_.FanInfo[i].Controllable;
    CControl* tab = frm.Find("SSTab1");
    if (tab && !anyControllable) tab->SetTabEnabled(kPageTranqo, false);

    CControl* minimized = frm.Find("chkStartMinimized");
    if (minimized && minimized->Checked()) {
        frm.SetState(WindowState::Minimized);
        frm.SetVisible(false);
    } else {
        frm.SetVisible(true);
    }

    if (tab) tab->SetSelectedTab(kPageMonitor);
    main_->ShowPage(kPageMonitor);
    tmrShowWarning.SetEnabled(true);
    tmrFinalProtect.SetEnabled(true);
    tmrUpdateCpuSpeed.SetEnabled(true);

    if (debug_) {
        ShowDiagWindow();
        Log("frmMain.Form_Load.End", 0);
    }
    return true;
}

bool CZazaApp::CheckLibrary() {
    Log(std::string(kProductName) + ".Check Library.Start", 1);
    const std::string folder = os::Os().SpecialFolderPath(kProgramFilesFolder) + kCommonFolder;
    for (const char* file : kCommonFiles) {
        if (!os::Os().FileExists(folder + file)) {
            Log("Missing: " + folder + file, 2);
            return false;
        }
    }
    Log(std::string(kProductName) + ".Check Library.End", 1);
    return true;
}

std::string CZazaApp::SearchPathPrefix() const {
    // The folder the check found comes first, so the libraries load from
    // there wherever Program Files lies; then the short form of the folder on
    // the Windows drive.
    std::string common = os::Os().SpecialFolderPath(kProgramFilesFolder) + kCommonFolder;
    common.pop_back();
    const std::string drive = os::Os().WindowsDirectory().substr(0, 2);
    return common + ";" + drive + "\\Progra~1\\Velto\\Common;";
}

bool CZazaApp::CheckDriver() {
    Log(std::string(kProductName) + ".Check Driver.Start", 1);
    // The whole current path is kept, however long it is.
    std::string path;
    os::Os().GetEnvironment("PATH", path);
    os::Os().SetEnvironment("PATH", SearchPathPrefix() + path);

    const int ready = quarn::veLibInfoIsDriverReady();
    if (ended_ || ready != 1) return false;
    if (debug_) {
        char version[100] = {};
        quarn::veLibInfoGetLibVersion(version, sizeof version);
        Log("Library Version: " + CutAt(version, sizeof version), 2);
    }
    Log(std::string(kProductName) + ".Check Driver.End", 1);
    return true;
}

void CZazaApp::CheckModelName() {
    Log(std::string(kProductName) + ".Check ModelName.Start", 1);
    char buf[255] = {};
    if (quarn::veMbInfoGetMotherboardModelName(buf, sizeof buf) != 1) {
        // Without the board's name nothing says the board changed: the
        // settings and calibration tables are kept.
        Log(std::string(kProductName) + ".ModelName.Unknown", 2);
    } else if (settings_.AdoptModel(CutAt(buf, sizeof buf))) {
        Log(std::string(kProductName) + ".OldRegistryData.Killed", 2);
    }
    Log(std::string(kProductName) + ".Check ModelName.End", 1);
}

void CZazaApp::Dimension() {
    CForm& frm = *frmMain_;
    SetTabHeight(frm, kTabHeightPx);
    const SettingsView view{settings_};
    const double x = view.MainX(shell_.ScreenWidthTwips(), frm.Width());
    const double y = view.MainY(shell_.ScreenHeightTwips(), frm.Height());
    frm.Move(static_cast<int>(RoundHalfEven(x)), static_cast<int>(RoundHalfEven(y)), frm.Width(),
             frm.Height());
    Log("frmMain.Dimension.Initialized", 1);
}

void CZazaApp::OptionChanged(int option) {
    CForm& frm = *frmMain_;
    const OptionBox& o = kOptionBoxes[option];
    CControl* box = frm.Find(o.box);
    if (!box) return;
    const int checked = box->Checked() ? 1 : 0;
    settings_.SaveInt(keys::kGeneral, o.key, checked);
    for (int i = 0; i < 2; ++i)
        if (CControl* pic = frm.Find(o.picture, i)) pic->SetVisible(i == checked);
    switch (option) {
    case 0: // start with Windows
        trayOptions_->SetAutoRun(checked != 0);
        break;
    case 1: // always on top
        trayOptions_->SetTopMost(checked != 0);
        break;
    case 3: // temperatures in degrees Fahrenheit
        trayOptions_->ShowTemperatureUnit();
        break;
    default: // read where they are used
        break;
    }
}

void CZazaApp::LoadSettingFromReg() {
    Log("frmMain.LoadSettingFromReg.Start", 1);
    CForm& frm = *frmMain_;
    const SettingsView view{settings_};
    // The boxes start unchecked, so a loaded 1 runs the box's change action.
    for (const OptionBox& o : kOptionBoxes)
        if (CControl* box = frm.Find(o.box))
            box->SetChecked(settings_.GetChoice(keys::kGeneral, o.key, 0, 1, o.defaultValue));
    if (CControl* wave = frm.Find("cboSelectWave")) {
        const int index = view.WaveFile() - 1;
        if (index >= 0 && index < static_cast<int>(wave->Items().size())) wave->SetListIndex(index);
    }
    if (CControl* tray = frm.Find("imgcboTray")) {
        const int count = static_cast<int>(tray->Items().size());
        const int index = view.TrayItem() - 1;
        if (index >= 0 && index < count)
            tray->SetListIndex(index);
        else if (count > 0)
            tray->SetListIndex(0);
    }
    CTimer* timers[3] = {&tmrGetFan, &tmrGetTemp, &tmrGetVoltage};
    for (int k = 0; k < 3; ++k) {
        double seconds =
            settings_.GetReal(keys::kGeneral, kIntervals[k].key, kIntervals[k].defaultValue);
        if (!(seconds >= kIntervalMin)) seconds = kIntervalMin;
        if (seconds > kIntervalMax) seconds = kIntervalMax;
        const int ms = static_cast<int>(RoundHalfEven(seconds * 1000));
        if (CControl* label = frm.Find("lblInterval", k)) label->SetCaption(Fixed(seconds, 1));
        if (CControl* editor = frm.Find("updInterval", k)) editor->SetValue(ms);
        timers[k]->SetInterval(static_cast<uint32_t>(ms));
    }
    for (size_t i = 0; i < tables_.FanInfo.size() && i < static_cast<size_t>(kFanSlots); ++i) {
        FanInfoEntry& fan = tables_.FanInfo[i];
        if (!fan.Exists || !fan.Controllable) continue;
        const int n = static_cast<int>(i) + 1;
        FanPanelSettings& p = fanPanel_[i];
        p.Loaded = true;
        p.EnableControl = view.FanEnableControl(n);
        p.SimpleSpeed = view.FanSimpleSpeed(n, fan.FullSpeed);
        p.SmartLevel = view.FanSmartLevel(n);
        view.FanManualTemps(n, p.ManualTemp);
        fan.SmartLevel = static_cast<int16_t>(p.SmartLevel);
        if (CControl* box = frm.Find("chkEnableControl", static_cast<int>(i)))
            box->SetChecked(p.EnableControl != 0 ? 1 : 0);
    }
    Log("frmMain.LoadSettingFromReg.End", 1);
}

void CZazaApp::ShowDiagWindow() {
    CForm& frm = *frmMain_;
    CForm& dbg = *frmDebug_;
    dbg.Move(frm.Left() + frm.Width(), frm.Top(), dbg.Width(), frm.Height());
    if (CControl* list = dbg.Find("lvwDebug")) list->Move(0, 0, dbg.Width(), dbg.Height());
    dbg.SetState(WindowState::Normal);
    dbg.SetVisible(true);
}

void CZazaApp::TrayIcon_Create() {
    TraceFn trace;
    if (debug_) trace = [this](const std::string& m, int level) { Log_Write(m, level); };
    trayIconId_ = zaza::TrayIcon_Create(shell_, *frmMain_, kProductName, trace);
}

void CZazaApp::TrayIcon_Remove() {
    TraceFn trace;
    if (debug_) trace = [this](const std::string& m, int level) { Log_Write(m, level); };
    zaza::TrayIcon_Remove(shell_, *frmMain_, trayIconId_, trace);
    trayIconId_ = 0;
}

std::vector<CForm*> CZazaApp::AppWindows() {
    std::vector<CForm*> windows{frmMain_.get()};
    if (trayOptions_ && trayOptions_->About()) windows.push_back(&trayOptions_->About()->Form());
    if (calibration_) windows.push_back(&calibration_->frmCalibrate());
    windows.push_back(frmDebug_.get());
    return windows;
}

bool CZazaApp::ResetFanSpeed() {
    Log("frmMain.ResetFanSpeed.Start", 2);
    const int full = MaxPwmOfChip(tables_.FanChip);
    bool allFull = true;
    for (size_t i = 0; i < tables_.FanInfo.size(); ++i) {
        if (!tables_.FanInfo[i].Exists) continue;
        const int16_t n = static_cast<int16_t>(i + 1);
        // A smart worker would go on stepping the fan after the full duty was
        // sent, and leaves its own top step when the library unloads: it is
        // ended first.
        quarn::veHwMonFanSmartModeExit(n);
        if (full <= 0) {
            allFull = false;
            continue;
        }
        int sent = 0;
        for (int attempt = 0; attempt < kFullSpeedAttempts && sent != 1; ++attempt)
            sent = quarn::veHwMonSetFanSpeed(n, static_cast<int16_t>(full));
        if (sent != 1) {
            allFull = false;
            Log("FAN" + std::to_string(n) + " could not be set to full speed", 3);
        }
    }
    Log("frmMain.ResetFanSpeed.End", 2);
    return allFull;
}

void CZazaApp::End_Proc() {
    if (endProcRan_ || ended_) return;
    endProcRan_ = true;
    Log("frmMain.End_Proc.Start", 1);
    closing_ = true;
    // No timer may command a fan once the full duty has been sent.
    for (CTimer* t : {&tmrGetFan, &tmrGetTemp, &tmrGetVoltage, &tmrShowWarning, &tmrSetFan,
                      &tmrMaintainSpeed, &tmrFinalProtect, &tmrUpdateCpuSpeed})
        t->SetEnabled(false);
    // The fans first: removing the tray icon can wait on the shell for
    // seconds, and the user's exit must not leave the fans slow meanwhile.
    const bool allFull = ResetFanSpeed();
    if (hooked_) {
        shell_.UnhookWindowProc(*frmMain_);
        hooked_ = false;
    }
    TrayIcon_Remove();
    shell_.StopSound();
    // Only fans known to be at full let the guardian go without them.
    if (safety_) safety_->Disarm(allFull);
    Log("frmMain.End_Proc.End", 1);
    diag_->CloseFile();
    EndProgram();
}

void CZazaApp::Fatal(const std::string& text) {
    if (ended_ || fatalShown_) return;
    fatalShown_ = true;
    os::Os().ShowMessage(text, kProductName);
    // The fans are still set to full if the library allows it.
    if (loaded_ && !endProcRan_)
        End_Proc();
    else
        EndProgram();
}

void CZazaApp::EndProgram() {
    ended_ = true;
    closing_ = true;
    for (CTimer* t : {&tmrGetFan, &tmrGetTemp, &tmrGetVoltage, &tmrShowWarning, &tmrSetFan,
                      &tmrMaintainSpeed, &tmrFinalProtect, &tmrUpdateCpuSpeed})
        t->SetEnabled(false);
    diag_->CloseFile();
    if (notices_) notices_->CloseAll();
    for (CForm* w : AppWindows())
        w->SetVisible(false);
    loop_.Quit();
}

// --- Fan safety beyond End_Proc, resume from sleep -----------------------------

void CZazaApp::ArmFanSafety() {
    const FailsafeFans fans = FailsafeFansOf(tables_);
    // The fault path must not look anything up: the duty function is bound
    // now (a failure here is fatal, as for any other function).
    if (!quarn::Bind("veHwMonSetFanSpeed")) return;
    ArmFailsafe(fans);
    if (!safety_) return;
    Log(safety_->Arm(fans) ? "frmMain.FanGuardian.Started" : "frmMain.FanGuardian.NotStarted", 1);
}

void CZazaApp::OnResume() {
    if (!loaded_ || closing_ || ended_) return;
    Log("frmMain.OnResume.Start", 1);
    // A smart worker sends a duty only when its step changes, so a chip that
    // lost its settings would keep the firmware's: each is ended (its fan
    // left at the top step) and the mode's next tick starts a fresh one.
    for (size_t i = 0; i < tables_.FanInfo.size() && i < static_cast<size_t>(kFanSlots); ++i) {
        const FanInfoEntry& fan = tables_.FanInfo[i];
        if (!fan.Exists || !fan.Controllable) continue;
        const int16_t n = static_cast<int16_t>(i + 1);
        if (quarn::veHwMonFanSmartModeExit(n) == 1)
            Log("FAN" + std::to_string(n) + " smart mode restarted", 2);
    }
    if (quarn::veHwMonRestoreFanModes() == 1)
        Log("Fan modes restored", 2);
    else
        Log("Fan modes could not be restored", 3);
    // The modes' duties now rather than at the next second; a tick that is
    // running (a handler letting events run) sends them itself.
    if (tmrSetFan.Enabled() && !tmrSetFan.Running()) fanControl_->tmrSetFan_Timer();
    Log("frmMain.OnResume.End", 1);
}

} // namespace zaza
