#include "app/window/TrayOptions.h"

#include "app/model/Readouts.h"
#include "app/fans/FanPage.h"
#include "app/board/FlatBinding.h"
#include "app/model/Product.h"
#include "app/model/Settings.h"
#include "app/window/frmAbout.h"
#include "app/window/frmMain.h"
#include "app/ui/modGUI.h"
#include "os/Os.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <utility>

namespace zaza {

namespace {

const char kDegree[] = "\xB0";
const char kLineBreak[] = "\r\n";

bool Contains(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

std::string Trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string ReplaceAll(std::string s, const std::string& what, const std::string& with) {
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
    return s;
}

bool Checked(const CForm& frm, const char* box) {
    const CControl* c = frm.Find(box);
    return c && c->Checked() != 0;
}

// The reading a tray entry names, after "Current "; empty when it names
// nothing the tables hold.
std::string TrayReading(const CForm& frm, const AppTables& tables, const std::string& entry) {
    if (Contains(entry, "Temp")) {
        // An empty label occurs in every text: the first present
        // temperature then answers any temperature entry.
        for (size_t i = 0; i < tables.TempInfo.size(); ++i) {
            const TempInfoEntry& e = tables.TempInfo[i];
            if (!e.Exists || !Contains(entry, e.Label)) continue;
            const float value = Checked(frm, "chkShowTempInF")
                                    ? static_cast<float>(e.Value * 9.0f / 5.0f + 32.0f)
                                    : e.Value;
            const CControl* unit = frm.Find("lblC", static_cast<int>(i));
            return e.Label + " Temperature: " + ShortestSingle(value) +
                   (unit ? unit->Caption() : std::string());
        }
        return std::string();
    }
    if (Contains(entry, "FAN")) {
        for (const FanInfoEntry& e : tables.FanInfo)
            if (e.Exists && e.Label == entry)
                return e.Label + " Speed: " + std::to_string(e.CurSpeed) + " rpm";
        return std::string();
    }
    if (Contains(entry, "Voltage")) {
        const std::string label = Trim(ReplaceAll(entry, "Voltage", ""));
        for (const VoltInfoEntry& e : tables.VoltInfo) {
            if (!e.Exists || e.Label != label) continue;
            const bool core = e.ChipLabel == "CPUVCORE" || e.ChipLabel == "VCORE";
            return e.Label + " Voltage: " + Format(e.Value, core ? 3 : 2) + "V";
        }
    }
    return std::string();
}

} // namespace

// --- Tray icon ----------------------------------------------------------------

int TrayIcon_Create(IAppShell& shell, CForm& window, const std::string& tip, const TraceFn& trace) {
    if (trace) trace(window.Name() + ".TrayIcon_Create.Start", 1);
    // An id of its own for the run, drawn from a generator seeded by the time.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const int id = std::rand() % 10000 + 1;
    const bool added = shell.TrayIconAdd(window, id, tip.substr(0, kTrayTipLength));
    if (trace) trace(window.Name() + ".TrayIcon_Create.End", 1);
    return added ? id : 0;
}

void TrayIcon_Remove(IAppShell& shell, CForm& window, int iconId, const TraceFn& trace) {
    if (trace) trace(window.Name() + ".TrayIcon_Remove.Start", 1);
    if (iconId) shell.TrayIconDelete(window, iconId);
}

void TrayIcon_SetTip(IAppShell& shell, CForm& window, int iconId, const std::string& text,
                     const TraceFn& trace) {
    if (trace) trace(window.Name() + ".TrayIcon_SetTip", 1);
    if (iconId) shell.TrayIconModify(window, iconId, text.substr(0, kTrayTipLength));
}

std::string TrayTipText(const CForm& frm, const AppTables& tables, const std::string& entry) {
    return std::string(kProductName) + kLineBreak + "Current " + TrayReading(frm, tables, entry);
}

double CelsiusToFahrenheit(double celsius) {
    return celsius * 1.8 + 32;
}

std::string ManualIndexCaption(const std::string& celsiusTag, bool fahrenheit) {
    double celsius = 0;
    if (!ParseNumber(celsiusTag, celsius)) return celsiusTag + kDegree + "C";
    return ManualTempCaption(celsius, fahrenheit, std::string(kDegree) + (fahrenheit ? "F" : "C"));
}

std::string ShortestSingle(float value) {
    if (value == 0) return "0";
    char buf[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(buf, nullptr) == value) break;
    }
    // Large whole numbers as the digits they are ("1234567", not "1e+06").
    if (Contains(buf, "e") && std::fabs(value) >= 1)
        std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(value));
    return buf;
}

// --- The application's windows ------------------------------------------------

CTrayOptions::CTrayOptions(TrayOptionsContext context) : c_(std::move(context)) {
    InstallEvents();
}

CTrayOptions::~CTrayOptions() = default;

void CTrayOptions::InstallEvents() {
    CForm& frm = c_.frm;
    c_.shell.TrayMessage = [this](unsigned m) { TrayMessage(m); };

    for (int i = 0; i < 3; ++i) {
        CControl* ball = frm.Find("imgBall", i);
        if (!ball) continue;
        ball->Click = [this, i] { TitleButton(i); };
        ball->MouseMove = [ball, i](const MouseEvent&) {
            ball->SetPicture("PIC_BALL_" + std::to_string(i) + "1");
        };
    }
    if (CControl* tray = frm.Find("imgcboTray"))
        tray->Click = [this, tray] {
            if (tray->ListIndex() >= 0)
                c_.settings.SaveInt(keys::kGeneral, keys::kTrayItem, tray->ListIndex() + 1);
        };
    if (CControl* expand = frm.Find("chkExpand")) expand->Click = [this] { Expand(); };
    c_.tmrUpdateCpuSpeed.Tick = [this] { UpdateCpuSpeed(); };

    // Dragging the window by its background, and the title buttons' pictures
    // back at rest when the pointer leaves them.
    auto previousDown = frm.MouseDown;
    frm.MouseDown = [this, previousDown](const MouseEvent& e) {
        if (e.button == kLeftButton) {
            dragging_ = true;
            dragX_ = e.x;
            dragY_ = e.y;
        }
        if (previousDown) previousDown(e);
    };
    auto previousMove = frm.MouseMove;
    frm.MouseMove = [this, &frm, previousMove](const MouseEvent& e) {
        for (int i = 0; i < 3; ++i)
            if (CControl* ball = frm.Find("imgBall", i))
                ball->SetPicture("PIC_BALL_" + std::to_string(i) + "0");
        if (dragging_ && (e.button & kLeftButton)) {
            const long dx = RoundHalfEven((e.x - dragX_) * frm.TwipsPerPixelX());
            const long dy = RoundHalfEven((e.y - dragY_) * frm.TwipsPerPixelY());
            frm.Move(frm.Left() + static_cast<int>(dx), frm.Top() + static_cast<int>(dy),
                     frm.Width(), frm.Height());
        }
        if (c_.DebugMode()) {
            CForm& dbg = c_.frmDebug;
            dbg.Move(frm.Left() + frm.Width(), frm.Top(), dbg.Width(), dbg.Height());
        }
        if (previousMove) previousMove(e);
    };
    auto previousUp = frm.MouseUp;
    frm.MouseUp = [this, &frm, previousUp](const MouseEvent& e) {
        if (e.button == kLeftButton) {
            dragging_ = false;
            c_.settings.SaveReal(keys::kGeneral, keys::kMainX, frm.Left());
            c_.settings.SaveReal(keys::kGeneral, keys::kMainY, frm.Top());
        }
        if (previousUp) previousUp(e);
    };
}

void CTrayOptions::TrayMessage(unsigned mouseMessage) {
    CForm& frm = c_.frm;
    if (mouseMessage == kTrayMouseMove) {
        std::string tip = kProductName;
        if (const CControl* tray = frm.Find("imgcboTray")) {
            const int i = tray->ListIndex();
            if (i >= 0 && i < static_cast<int>(tray->Items().size()))
                tip = TrayTipText(frm, c_.tables, tray->Items()[i].text);
        }
        TraceFn trace;
        if (c_.DebugMode()) trace = [this](const std::string& m, int l) { c_.Log(m, l); };
        TrayIcon_SetTip(c_.shell, frm, c_.TrayIconId(), tip, trace);
    } else if (mouseMessage == kTrayLeftButtonUp) {
        ShowWindows(frm.State() == WindowState::Minimized);
        // The first click after a minimised start always brings the windows up.
        const bool first = firstRelease_;
        firstRelease_ = false;
        if (first && Checked(frm, "chkStartMinimized")) ShowWindows(true);
    }
}

void CTrayOptions::ShowWindows(bool show) {
    if (c_.Closing()) return;
    CForm& main = c_.frm;
    const std::vector<CForm*> windows = c_.AppWindows();
    if (show) {
        main.SetVisible(true);
        for (CForm* w : windows) {
            if (w == &main) continue;
            bool wasOpen = false;
            for (CForm* h : hiddenOpen_)
                wasOpen |= h == w;
            if (w->Visible() || wasOpen) w->SetVisible(true);
        }
        for (CForm* w : windows)
            w->SetState(WindowState::Normal);
        hiddenOpen_.clear();
        return;
    }
    // A window already hidden by an earlier hide stays in the list.
    for (CForm* w : windows) {
        if (w == &main || !w->Visible()) continue;
        bool known = false;
        for (CForm* h : hiddenOpen_)
            known |= h == w;
        if (!known) hiddenOpen_.push_back(w);
    }
    for (CForm* w : windows) {
        w->SetState(WindowState::Minimized);
        w->SetVisible(false);
    }
    c_.loop.DoEvents();
}

// --- Options ------------------------------------------------------------------

void CTrayOptions::SetAutoRun(bool on) {
    // Failures are not reported: the entry stays as it was, the setting is
    // saved all the same.
    if (on)
        os::Os().RegistrySet(os::RegHive::CurrentUser, kRunKey, kRunValue, os::kRegSz,
                             AutoRunCommand(os::Os().ExecutablePath()));
    else
        os::Os().RegistryDeleteValue(os::RegHive::CurrentUser, kRunKey, kRunValue);
}

void CTrayOptions::SetTopMost(bool on) {
    for (CForm* w : c_.AppWindows())
        w->SetTopMost(on);
}

void CTrayOptions::ShowTemperatureUnit() {
    CForm& frm = c_.frm;
    const bool inF = Checked(frm, "chkShowTempInF");
    auto shown = [inF](double celsius) { return inF ? CelsiusToFahrenheit(celsius) : celsius; };
    const std::string unit = std::string(kDegree) + (inF ? "F" : "C");
    if (CControl* low = frm.Find("lblTempScale", 0)) low->SetCaption(inF ? "32" : "0");
    if (CControl* high = frm.Find("lblTempScale", 1)) high->SetCaption(inF ? "212" : "100");

    // The limit editors' own change handling must not turn the shown value
    // back into a limit: the Celsius limits are kept and put back.
    AppTables& tables = c_.tables;
    CSettings& settings = c_.settings;
    std::vector<float> limits;
    std::vector<std::string> stored;
    const std::string absent = "\x01";
    for (size_t i = 0; i < tables.TempInfo.size(); ++i) {
        limits.push_back(tables.TempInfo[i].HiLimit);
        stored.push_back(
            settings.Get(keys::kTemp, keys::TempHiLimitKey(static_cast<int>(i) + 1), absent));
    }

    for (int i = 0; i < kTempSlots; ++i) {
        if (CControl* c = frm.Find("lblC", i)) c->SetCaption(unit);
        if (i >= static_cast<int>(tables.TempInfo.size()) || !tables.TempInfo[i].Exists) continue;
        const TempInfoEntry& e = tables.TempInfo[i];
        if (CControl* value = frm.Find("lblCurTemp", i)) {
            value->SetCaption(Format(shown(e.Value), 1));
            const std::string tip =
                "Current " + e.Label + " Temperature: " + value->Caption() + unit;
            value->SetToolTip(tip);
            for (const char* name : {"imgTempBar", "imgTempIndex"})
                if (CControl* c = frm.Find(name, i)) c->SetToolTip(tip);
        }
        CControl* editor = frm.Find("updTempHiLimit", i);
        if (!editor) continue;
        double limit = 0;
        ParseNumber(Format(shown(limits[i]), 1), limit);
        editor->SetValue(static_cast<int>(RoundHalfEven(limit)));
        if (CControl* label = frm.Find("lblTempHiLimit", i)) {
            label->SetCaption(std::to_string(editor->Value()));
            label->SetToolTip(e.Label + " Temperature Warning at: " + label->Caption() + unit);
        }
    }

    for (size_t i = 0; i < tables.TempInfo.size() && i < limits.size(); ++i) {
        tables.TempInfo[i].HiLimit = limits[i];
        const std::string key = keys::TempHiLimitKey(static_cast<int>(i) + 1);
        if (settings.Get(keys::kTemp, key, absent) == stored[i]) continue;
        if (stored[i] == absent)
            os::Os().RegistryDeleteValue(os::RegHive::CurrentUser,
                                         settings.RootKey() + "\\" + keys::kTemp, key);
        else
            settings.Save(keys::kTemp, key, stored[i]);
    }

    // The Manual-mode thresholds keep their Celsius value in the Tag.
    c_.fanPage.RefreshManualCaptions();
}

// --- Title buttons and the About window ----------------------------------------

CAboutWindow& CTrayOptions::OpenAbout() {
    if (!about_) {
        AboutSources sources;
        sources.ExecutablePath = os::Os().ExecutablePath();
        sources.Readme = [this](std::string& bytes) {
            const std::vector<uint8_t> found =
                c_.shell.LoadResourceBytes(kReadmeResource, kReadmeResourceType);
            if (found.empty()) return false;
            bytes.assign(found.begin(), found.end());
            return true;
        };
        about_ = std::make_unique<CAboutWindow>(c_.frm.Backend(), c_.loop, sources);
        CForm& main = c_.frm;
        about_->Hidden = [&main] { main.SetEnabled(true); };
        // First shown over the middle of the main window.
        CForm& frm = about_->Form();
        frm.Move(main.Left() + (main.Width() - frm.Width()) / 2,
                 main.Top() + (main.Height() - frm.Height()) / 2, frm.Width(), frm.Height());
        about_->Form_Load();
    }
    about_->Form().SetTopMost(Checked(c_.frm, "chkTopMost"));
    return *about_;
}

void CTrayOptions::TitleButton(int index) {
    CForm& frm = c_.frm;
    if (CControl* ball = frm.Find("imgBall", index))
        ball->SetPicture("PIC_BALL_" + std::to_string(index) + "0");
    switch (index) {
    case 0: {
        CAboutWindow& about = OpenAbout();
        // Modal: the main window takes no input until the About window is
        // hidden again.
        frm.SetEnabled(false);
        about.Show();
        CEventLoop& loop = c_.loop;
        // Under a simulated clock the caller drives the events itself.
        if (!loop.Clock().Simulated())
            while (about.Form().Visible() && !loop.QuitRequested())
                loop.RunFor(CEventLoop::kIdleSpanMs, [&] { return !about.Form().Visible(); });
        if (!about.Form().Visible()) frm.SetEnabled(true);
        break;
    }
    case 1:
        ShowWindows(false);
        break;
    case 2:
        c_.End_Proc();
        break;
    default:
        break;
    }
}

// --- Expanding tab area and CPU clock -------------------------------------------

void CTrayOptions::Expand() {
    // A click while the area moves only turns it round: the running loop
    // follows the box.
    if (expanding_) return;
    expanding_ = true;
    CForm& frm = c_.frm;
    CControl* box = frm.Find("chkExpand");
    CControl* tab = frm.Find("SSTab1");
    auto extras = [&frm](bool visible) {
        for (int i = 0; i < 2; ++i)
            if (CControl* line = frm.Find("lineSeparator", i)) line->SetVisible(visible);
        if (CControl* log = frm.Find("chkLogarithm")) log->SetVisible(visible);
    };
    const int ty = frm.TwipsPerPixelY();
    while (box && tab && !c_.Closing()) {
        const bool expand = box->Checked() != 0;
        if (!expand) extras(false);
        const int target = expand ? kTabExpandedHeightPx : kTabHeightPx;
        const int height = tab->Height() / ty;
        if (height == target) {
            if (expand) extras(true);
            break;
        }
        SetTabHeight(frm, height + (target > height ? 1 : -1));
        c_.loop.DoEvents();
    }
    // The skin covers the new size. The resized tab control has painted over
    // the controls that lie on it: the page is put in place again, as a page
    // switch does, so that they paint after it.
    modGUI::DrawMacStyle(frm.Canvas());
    modGUI::DrawRim(frm.Canvas());
    frm.Refresh();
    if (CMainWindow* w = c_.MainWindow()) {
        const int page = w->CurrentPage();
        w->ShowPage(page == kPageMonitor ? kPageVoltage : kPageMonitor);
        w->ShowPage(page);
    }
    expanding_ = false;
}

void CTrayOptions::UpdateCpuSpeed() {
    CForm& frm = c_.frm;
    const CControl* tab = frm.Find("SSTab1");
    if (!tab || tab->SelectedTab() != kPageInfo) return;
    if (CControl* row = frm.Find("lblSysInfo", 8))
        row->SetCaption(Format(quarn::veCpuGetCpuRealSpeed(), 2) + "MHz");
}

} // namespace zaza
