#include "app/ui/Controls.h"
#include "app/ui/EventLoop.h"
#include "app/win32/Win32Backend.h"
#include "app/ui/classWaveForm.h"
#include "app/window/frmMain.h"

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace zaza;

// Real windows: what the control objects say must be what the windows show,
// and what the user does to the windows must come back as events.
class Win32BackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = std::make_unique<CForm>(backend_, "frmMain");
        if (!form_->native) GTEST_SKIP() << "no window station to create windows on";
        form_->Move(0, 0, 6000, 4500);
    }
    static HWND H(const CControl& c) { return static_cast<HWND>(c.native); }
    static std::string Text(HWND h) {
        char buf[256];
        GetWindowTextA(h, buf, sizeof buf);
        return buf;
    }

    CWin32Backend backend_;
    std::unique_ptr<CForm> form_;
};

TEST_F(Win32BackendTest, PropertiesReachTheWindows) {
    CControl& label = form_->Add(ControlKind::Label, "lblCurTemp", 0);
    label.Move(150, 300, 1500, 300);
    label.SetCaption("45.0");
    label.SetVisible(false);
    CControl& chk = form_->Add(ControlKind::CheckBox, "chkTopMost");
    chk.SetChecked(1);
    chk.SetEnabled(false);
    CControl& upd = form_->Add(ControlKind::UpDown, "updInterval", 0);
    upd.SetRange(100, 60000);
    upd.SetValue(500);
    CControl& tab = form_->Add(ControlKind::TabStrip, "SSTab1");
    tab.SetTabs({"a", "b", "c"});
    tab.SetSelectedTab(2);
    CControl& lv = form_->Add(ControlKind::ListView, "lvwDebug");
    lv.AddColumn({"Action", 1500, 0});
    lv.AddColumn({"ms", 600, 1});
    lv.AddRow({"frmMain.Form_Load.Start", "0"});
    lv.AddRow({"", ""});
    CControl& cbo = form_->Add(ControlKind::ComboBox, "cboSelectWave");
    for (const char* e : {"Siren1", "Siren2", "Bird"})
        cbo.AddItem(e);
    cbo.SetListIndex(1);

    EXPECT_EQ(Text(H(label)), "45.0");
    EXPECT_FALSE(IsWindowVisible(H(label)));
    RECT r;
    GetWindowRect(H(label), &r);
    EXPECT_EQ(r.right - r.left, 1500 / form_->TwipsPerPixelX());
    EXPECT_EQ(SendMessageA(H(chk), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_FALSE(IsWindowEnabled(H(chk)));
    EXPECT_EQ(SendMessageA(H(upd), UDM_GETPOS32, 0, 0), 500);
    EXPECT_EQ(SendMessageA(H(tab), TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(H(tab), TCM_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessageA(H(lv), LVM_GETITEMCOUNT, 0, 0), 2);
    lv.ClearRows();
    lv.AddRow({"x", "1"});
    EXPECT_EQ(SendMessageA(H(lv), LVM_GETITEMCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageA(H(cbo), CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(H(cbo), CB_GETCURSEL, 0, 0), 1);
}

TEST_F(Win32BackendTest, UserActionsComeBackAsEvents) {
    CControl& chk = form_->Add(ControlKind::CheckBox, "chkAutoRun");
    chk.Move(0, 0, 2000, 300);
    int clicks = 0;
    chk.Click = [&] { ++clicks; };
    SendMessageA(H(chk), BM_CLICK, 0, 0);
    EXPECT_EQ(chk.Checked(), 1);
    EXPECT_EQ(clicks, 1);

    CControl& upd = form_->Add(ControlKind::UpDown, "updFanLoLimit", 0);
    upd.SetRange(500, 10000);
    upd.SetIncrement(100);
    upd.SetValue(1500);
    NMUPDOWN nm{};
    nm.hdr.hwndFrom = H(upd);
    nm.hdr.code = UDN_DELTAPOS;
    nm.iPos = 1500;
    nm.iDelta = 1;
    SendMessageA(static_cast<HWND>(form_->native), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
    EXPECT_EQ(upd.Value(), 1500) << "stepped once the notification has returned";
    backend_.PumpPending();
    EXPECT_EQ(upd.Value(), 1600); // the application's increment, not the control's 1
    EXPECT_EQ(SendMessageA(H(upd), UDM_GETPOS32, 0, 0), 1600);

    CControl& tab = form_->Add(ControlKind::TabStrip, "SSTab1");
    tab.SetTabs({"a", "b", "c"});
    tab.SetTabEnabled(1, false);
    SendMessageA(H(tab), TCM_SETCURSEL, 1, 0); // the user picks the disabled tab
    NMHDR sel{H(tab), 0, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageA(static_cast<HWND>(form_->native), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&sel));
    backend_.PumpPending();
    EXPECT_EQ(tab.SelectedTab(), 0);
    EXPECT_EQ(SendMessageA(H(tab), TCM_GETCURSEL, 0, 0), 0);
}

TEST_F(Win32BackendTest, PictureBoxPaintsItsChartAndTimersRunFromThePump) {
    CControl& box = form_->Add(ControlKind::PictureBox, "picVoltWaveForm", 0);
    box.Move(0, 0, 60 * form_->TwipsPerPixelX(), 30 * form_->TwipsPerPixelY());
    CSystemClock clock;
    CEventLoop loop(clock, &backend_);
    classWaveForm chart(backend_, [&] { loop.DoEvents(); });
    chart.Name(box);
    chart.SetBaseLine(5.0f);
    CTimer tmr(loop, "tmrGetVoltage");
    int ticks = 0;
    tmr.SetInterval(20);
    tmr.Tick = [&] {
        ++ticks;
        chart.AddPoint(5.0f);
    };
    tmr.SetEnabled(true);
    loop.RunFor(300);
    EXPECT_GE(ticks, 5);
    // The trace sits on the centre row of the box's canvas.
    EXPECT_EQ(box.Canvas().Get(58, WaveRow32(chart.ScaleValue(5.0f))) & 0x00FF00, 0x00FF00u);
}

DWORD WINAPI CloseTestBoxLater(LPVOID done) {
    if (WaitForSingleObject(static_cast<HANDLE>(done), 5000) == WAIT_OBJECT_0) return 0;
    if (HWND box = FindWindowA("#32770", "Tranqo V5 test")) PostMessageA(box, WM_CLOSE, 0, 0);
    return 0;
}

TEST_F(Win32BackendTest, TimersKeepTickingUnderAMessageBox) {
    CSystemClock clock;
    CEventLoop loop(clock, &backend_);
    backend_.AttachLoop(loop);
    CTimer tmr(loop, "tmrShowWarning");
    int ticks = 0;
    tmr.SetInterval(50);
    tmr.Tick = [&] {
        // The box's own loop dispatches this tick; after a few, close the box.
        if (++ticks >= 3)
            if (HWND box = FindWindowA("#32770", "Tranqo V5 test"))
                PostMessageA(box, WM_CLOSE, 0, 0);
    };
    tmr.SetEnabled(true);
    // A safety net so that a failure cannot hang the run: close it anyway.
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE guard = CreateThread(nullptr, 0, CloseTestBoxLater, done, 0, nullptr);
    const DWORD start = GetTickCount();
    MessageBoxA(static_cast<HWND>(form_->native), "modal", "Tranqo V5 test", MB_OK);
    EXPECT_GE(ticks, 3);
    EXPECT_LT(GetTickCount() - start, 4000u) << "closed by the tick, not by the safety net";
    SetEvent(done);
    WaitForSingleObject(guard, INFINITE);
    CloseHandle(guard);
    CloseHandle(done);
}

// What the test below's child ends with when its fault reaches the
// process's unhandled-exception filter, where the fault handlers that set
// the fans to full sit.
constexpr DWORD kFaultSeen = 42;
LONG WINAPI EndAtTheFilter(EXCEPTION_POINTERS*) {
    TerminateProcess(GetCurrentProcess(), kFaultSeen);
    return EXCEPTION_CONTINUE_SEARCH;
}
volatile uintptr_t g_faultAddress = 0x10;

// A form timer's handler that faults while a modal loop runs the timers (the
// wake timer's tick) is a fault of the program like any other: it reaches
// the filter and is never swallowed on the way, the timer going on ticking.
// In a child process, since there is no way back.
TEST_F(Win32BackendTest, AFaultInATimerUnderAMessageBoxReachesTheFaultFilter) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetUnhandledExceptionFilter(EndAtTheFilter);
            CSystemClock clock;
            CEventLoop loop(clock, &backend_);
            backend_.AttachLoop(loop);
            CTimer tmr(loop, "tmrGetFan");
            tmr.SetInterval(50);
            tmr.Tick = [] { *reinterpret_cast<volatile int*>(g_faultAddress) = 1; };
            tmr.SetEnabled(true);
            HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            CreateThread(nullptr, 0, CloseTestBoxLater, done, 0, nullptr);
            MessageBoxA(static_cast<HWND>(form_->native), "modal", "Tranqo V5 test", MB_OK);
            // The box closed by the safety net: the faults were swallowed.
            _exit(1);
        },
        ::testing::ExitedWithCode(static_cast<int>(kFaultSeen)), "");
}

// Tools outside the process find a control by name and index through its
// window identifier: on the whole main window every identifier must lead to
// its own control and to no other.
TEST_F(Win32BackendTest, EveryMainWindowControlIsFoundByItsName) {
    auto window = CreateFrmMain(*form_);
    HWND form = static_cast<HWND>(form_->native);
    std::set<int> ids;
    int windows = 0;
    for (const auto& c : form_->Controls()) {
        if (!c->native) continue; // lines are drawn, not windows
        ++windows;
        const int id = ControlWindowId(c->Name(), c->Index());
        EXPECT_TRUE(ids.insert(id).second) << c->Name() << "#" << c->Index() << " shares " << id;
        EXPECT_EQ(GetDlgItem(form, id), H(*c)) << c->Name() << "#" << c->Index();
    }
    EXPECT_GT(windows, 200); // the whole window, not a part of it
    EXPECT_EQ(GetDlgItem(form, ControlWindowId("imgBall", 2)), H(*form_->Find("imgBall", 2)));
    EXPECT_EQ(GetDlgItem(form, ControlWindowId("SSTab1", -1)), H(*form_->Find("SSTab1")));
    EXPECT_EQ(GetDlgItem(form, ControlWindowId("imgBall", 3)), nullptr);
}

} // namespace

namespace {

// The styled button as a window: a left press and release on it is a
// click, the right button reaches the mouse events, a disabled one does
// nothing; its caption is its window text.
TEST_F(Win32BackendTest, StyledButtonClicksAndReportsMouseButtons) {
    CControl& btn = form_->Add(ControlKind::StyledButton, "btnCalibrate", 0);
    btn.Move(150, 150, 106 * 15, 24 * 15);
    btn.SetCaption("Calibrate");
    int clicks = 0;
    std::vector<int> downs;
    btn.Click = [&] { ++clicks; };
    btn.MouseDown = [&](const MouseEvent& e) { downs.push_back(e.button); };
    HWND h = H(btn);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Text(h), "Calibrate");
    const LPARAM inside = MAKELPARAM(10, 10);
    SendMessageA(h, WM_MOUSEMOVE, 0, inside);
    SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, inside);
    SendMessageA(h, WM_LBUTTONUP, 0, inside);
    SendMessageA(h, WM_RBUTTONDOWN, MK_RBUTTON, inside);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(downs, (std::vector<int>{kLeftButton, kRightButton}));
    // Released off the button: no click.
    SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, inside);
    SendMessageA(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(500, 10));
    SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(500, 10));
    EXPECT_EQ(clicks, 1);
    SendMessageA(h, BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 2) << "a program's click";
    btn.SetEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(h));
    SendMessageA(h, BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 2) << "disabled";
    btn.SetCaption("Stop");
    EXPECT_EQ(Text(h), "Stop");
}

} // namespace

namespace {

// A scripted click on a spin arrow (its press and release arriving
// together) is one step, even when the change handler lets window events
// run, as the voltage graph's redraw does; ten clicks are ten steps.
TEST_F(Win32BackendTest, OneClickOnASpinArrowIsOneStep) {
    CSystemClock clock;
    CEventLoop loop(clock, &backend_);
    CControl& upd = form_->Add(ControlKind::UpDown, "updVoltHiLimit", 0);
    upd.Move(0, 0, 17 * form_->TwipsPerPixelX(), 22 * form_->TwipsPerPixelY());
    upd.SetRange(0, 20000);
    upd.SetIncrement(10);
    upd.SetValue(13200);
    int changes = 0;
    upd.Change = [&] {
        ++changes;
        loop.DoEvents();
    };
    HWND h = H(upd);
    RECT r;
    GetClientRect(h, &r);
    const LPARAM upper = MAKELPARAM(r.right / 2, r.bottom / 4);
    const LPARAM lower = MAKELPARAM(r.right / 2, r.bottom * 3 / 4);
    for (int i = 0; i < 10; ++i) {
        PostMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, upper);
        PostMessageA(h, WM_LBUTTONUP, 0, upper);
    }
    // Long enough for a control left repeating to run away.
    loop.RunFor(1500);
    EXPECT_EQ(upd.Value(), 13300);
    EXPECT_EQ(changes, 10);
    for (int i = 0; i < 4; ++i) {
        PostMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, lower);
        PostMessageA(h, WM_LBUTTONUP, 0, lower);
    }
    loop.RunFor(1500);
    EXPECT_EQ(upd.Value(), 13260);
    EXPECT_EQ(SendMessageA(h, UDM_GETPOS32, 0, 0), 13260);
}

} // namespace

namespace {

// One click on a tab selects it, also when the page switch lets window
// events run (a page prepared on its first opening does).
TEST_F(Win32BackendTest, OneClickOnATabSelectsIt) {
    CSystemClock clock;
    CEventLoop loop(clock, &backend_);
    CControl& tab = form_->Add(ControlKind::TabStrip, "SSTab1");
    tab.Move(0, 0, 400 * form_->TwipsPerPixelX(), 200 * form_->TwipsPerPixelY());
    tab.SetTabs({"Monitor", "Voltage", "Fan Control", "Options", "Information"});
    std::vector<int> clicked;
    tab.Click = [&] {
        clicked.push_back(tab.SelectedTab());
        loop.DoEvents();
    };
    HWND h = H(tab);
    for (int wanted : {2, 4, 1}) {
        RECT r{};
        ASSERT_TRUE(SendMessageA(h, TCM_GETITEMRECT, static_cast<WPARAM>(wanted),
                                 reinterpret_cast<LPARAM>(&r)));
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        PostMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageA(h, WM_LBUTTONUP, 0, at);
        loop.RunFor(300);
        EXPECT_EQ(tab.SelectedTab(), wanted);
        EXPECT_EQ(SendMessageA(h, TCM_GETCURSEL, 0, 0), wanted);
    }
    EXPECT_EQ(clicked, (std::vector<int>{2, 4, 1}));
}

} // namespace

namespace {

// The work area is the system's: inside the screen, and what the
// calibration table window is fitted to.
TEST_F(Win32BackendTest, WorkAreaIsTheSystemsInTwips) {
    RECT r{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0));
    const ScreenRect a = backend_.WorkAreaTwips();
    const int tx = form_->TwipsPerPixelX(), ty = form_->TwipsPerPixelY();
    EXPECT_EQ(a.left, r.left * tx);
    EXPECT_EQ(a.top, r.top * ty);
    EXPECT_EQ(a.height, (r.bottom - r.top) * ty);
    EXPECT_GT(a.width, 0);
    EXPECT_LE(a.top + a.height, backend_.ScreenHeightTwips());
}

} // namespace

namespace {

struct TipSearch {
    std::string text;
    bool shown = false;
};

BOOL CALLBACK FindShownTip(HWND h, LPARAM l) {
    char cls[64] = {};
    GetClassNameA(h, cls, sizeof cls);
    auto* s = reinterpret_cast<TipSearch*>(l);
    if (lstrcmpiA(cls, TOOLTIPS_CLASSA) == 0 && IsWindowVisible(h)) {
        char buf[256] = {};
        TOOLINFOA ti{};
        ti.cbSize = sizeof ti;
        ti.lpszText = buf;
        if (SendMessageA(h, TTM_GETCURRENTTOOLA, 0, reinterpret_cast<LPARAM>(&ti))) s->text = buf;
        s->shown = true;
    }
    return TRUE;
}

// A control's tip shows when the mouse rests on it: the mouse messages reach
// the tip through the program's own message loop.
TEST_F(Win32BackendTest, TheTipShowsWhenTheMouseRestsOnTheControl) {
    CSystemClock clock;
    CEventLoop loop(clock, &backend_);
    CControl& label = form_->Add(ControlKind::Label, "lblCurFanSpeed", 0);
    label.Move(300, 300, 1500, 300);
    label.SetCaption("3515");
    label.SetToolTip("Current CPU Fan Speed: 3515 rpm");
    form_->SetVisible(true);
    SetForegroundWindow(static_cast<HWND>(form_->native));
    loop.RunFor(200);
    RECT r;
    GetWindowRect(H(label), &r);
    // The mouse comes to rest on the label.
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PostMessageA(H(label), WM_MOUSEMOVE, 0,
                 MAKELPARAM((r.right - r.left) / 2, (r.bottom - r.top) / 2));
    TipSearch found;
    for (int step = 0; step < 30 && !found.shown; ++step) {
        loop.RunFor(100);
        EnumThreadWindows(GetCurrentThreadId(), FindShownTip, reinterpret_cast<LPARAM>(&found));
    }
    EXPECT_TRUE(found.shown) << "no tip over the label";
    EXPECT_EQ(found.text, "Current CPU Fan Speed: 3515 rpm");
}

} // namespace
