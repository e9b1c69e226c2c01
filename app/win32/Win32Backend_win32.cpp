// The Win32 backend's core: its window classes and fonts, the child window
// of each control made and kept in step with it, the order in which they
// are drawn, and the message pump with the thread timer for the event loop.
#include "app/win32/Win32BackendImpl_win32.h"

#include "app/win32/GdiSurface.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace zaza {

namespace {

// The loop whose timers the wake timer fires (AttachLoop).
CEventLoop* g_attached = nullptr;
// The hidden window whose timer keeps the form timers going inside modal
// loops. A window timer, not a timer callback: the system runs a timer
// callback inside a handler of its own that swallows an access violation, so
// a fault in a form timer's handler would never reach the fault handlers
// (fans left where they were, a damaged program running on); a window
// procedure's fault goes on to them as anywhere else.
HWND g_wakeWindow = nullptr;

// A control's window rectangle in its form's client coordinates.
RECT RectInForm(HWND window, HWND form) {
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Whether any of a rectangle (in the form's client coordinates) lies in
// the form's client area: a control on a page moved off the window does not.
bool InClientArea(const RECT& r, HWND form) {
    RECT client{}, seen{};
    GetClientRect(form, &client);
    return IntersectRect(&seen, &r, &client) != FALSE;
}
constexpr UINT_PTR kWakeTimerId = 1;

} // namespace

// Paints again, at once, the siblings that overlap a control just sent to
// the back: the frames and tab strips first, as the containers they are,
// then what lies on them.
void CWin32Backend::Impl::RepaintOver(HWND h) {
    RECT r;
    if (!GetWindowRect(h, &r)) return;
    struct Part {
        HWND window;
        RECT area; // the overlap, in the window's own coordinates
    };
    std::vector<Part> containers, contents;
    for (HWND s = GetWindow(h, GW_HWNDFIRST); s; s = GetWindow(s, GW_HWNDNEXT)) {
        RECT q;
        Part p{s, {}};
        if (s == h || !IsWindowVisible(s) || !GetWindowRect(s, &q) ||
            !IntersectRect(&p.area, &q, &r))
            continue;
        MapWindowPoints(nullptr, s, reinterpret_cast<POINT*>(&p.area), 2);
        const CControl* c = ControlOf(s);
        const bool container =
            c && (c->Kind() == ControlKind::Frame || c->Kind() == ControlKind::TabStrip);
        (container ? containers : contents).push_back(p);
    }
    const UINT how = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW;
    for (auto it = containers.rbegin(); it != containers.rend(); ++it)
        RedrawWindow(it->window, &it->area, nullptr, how);
    for (auto it = contents.rbegin(); it != contents.rend(); ++it)
        RedrawWindow(it->window, &it->area, nullptr, how);
}

void CWin32Backend::Impl::SyncBounds(CControl& c) {
    const CForm& f = c.Form();
    HWND form = Hwnd(f);
    const RECT before = RectInForm(Hwnd(c), form);
    const int x = c.Left() / f.TwipsPerPixelX(), y = c.Top() / f.TwipsPerPixelY();
    const RECT after{x, y, x + c.Width() / f.TwipsPerPixelX(), y + c.Height() / f.TwipsPerPixelY()};
    if (IsWindowVisible(Hwnd(c)) && InClientArea(before, form) && !InClientArea(after, form) &&
        !redrawPending[form]) {
        redrawPending[form] = true;
        PostMessageA(form, kRedrawAll, 0, 0);
    }
    if (c.Kind() == ControlKind::Line) {
        // A line's window covers it from end to end, one pixel thick.
        const int x1 = c.Left() / f.TwipsPerPixelX(), y1 = c.Top() / f.TwipsPerPixelY();
        const int x2 = c.Width() / f.TwipsPerPixelX(), y2 = c.Height() / f.TwipsPerPixelY();
        MoveWindow(Hwnd(c), std::min(x1, x2), std::min(y1, y2), std::max(1, std::abs(x2 - x1)),
                   std::max(1, std::abs(y2 - y1)), TRUE);
        return;
    }
    // A change of less than a pixel leaves the window where it is.
    if (EqualRect(&before, &after)) return;
    // What the move uncovers is erased with the next paint rather than at
    // once: moves that follow one another (a bar and the bar behind it) are
    // painted once, together.
    SetWindowPos(Hwnd(c), nullptr, after.left, after.top, after.right - after.left,
                 after.bottom - after.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_DEFERERASE);
}

CWin32Backend::CWin32Backend() : impl_(std::make_unique<Impl>()) {
    impl_->owner = this;
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX),
                             ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS |
                                 ICC_USEREX_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSA wc{};
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.lpfnWndProc = Impl::FormProc;
    wc.hInstance = impl_->instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kFormClass;
    wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    RegisterClassA(&wc);
    wc.lpfnWndProc = Impl::ControlProc<&Impl::PictureMessage>;
    wc.hbrBackground = nullptr;
    wc.hIcon = nullptr;
    wc.lpszClassName = kPictureClass;
    RegisterClassA(&wc);
    wc.lpfnWndProc = Impl::ControlProc<&Impl::FrameMessage>;
    wc.lpszClassName = kFrameClass;
    RegisterClassA(&wc);
    wc.lpfnWndProc = Impl::ControlProc<&Impl::StyledButtonMessage>;
    wc.hCursor = LoadCursor(nullptr, IDC_HAND);
    wc.lpszClassName = kStyledButtonClass;
    RegisterClassA(&wc);
    NONCLIENTMETRICSA ncm{};
    ncm.cbSize = sizeof ncm;
    LOGFONTA lf{};
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0))
        lf = ncm.lfMessageFont;
    else
        GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    impl_->normalFont = CreateFontIndirectA(&lf);
    lf.lfWeight = FW_BOLD;
    impl_->boldFont = CreateFontIndirectA(&lf);
}

CWin32Backend::~CWin32Backend() {
    if (impl_->ownsWake && g_wakeWindow) {
        KillTimer(g_wakeWindow, kWakeTimerId);
        DestroyWindow(g_wakeWindow);
        g_wakeWindow = nullptr;
    }
    g_attached = nullptr;
    for (HWND h : impl_->own)
        if (IsWindow(h)) SetWindowLongPtrA(h, kImplSlot, 0);
    for (auto& b : impl_->brushes)
        DeleteObject(b.second);
    impl_->pictures.clear();
    DeleteObject(impl_->normalFont);
    DeleteObject(impl_->boldFont);
}

void CWin32Backend::ControlCreated(CControl& c) {
    HWND parent = Impl::Hwnd(c.Form());
    if (!parent) return;
    const char* cls = kPictureClass;
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD ex = 0;
    switch (c.Kind()) {
    case ControlKind::Label:
        cls = "STATIC";
        style |= SS_LEFT | SS_NOTIFY;
        break;
    case ControlKind::Frame:
        cls = kFrameClass;
        break;
    case ControlKind::CheckBox:
        cls = "BUTTON";
        style |= BS_AUTOCHECKBOX | WS_TABSTOP;
        break;
    case ControlKind::Button:
        cls = "BUTTON";
        // Buttons may lie on each other (Stop under Calibrate): the one in
        // front is the one seen, whichever repaints last.
        style |= BS_PUSHBUTTON | WS_TABSTOP | WS_CLIPSIBLINGS;
        break;
    case ControlKind::TextBox:
        cls = "EDIT";
        style |= ES_MULTILINE | ES_READONLY | WS_VSCROLL | ES_AUTOVSCROLL;
        ex = WS_EX_CLIENTEDGE;
        break;
    case ControlKind::UpDown:
        cls = UPDOWN_CLASSA;
        style |= UDS_ARROWKEYS;
        break;
    case ControlKind::TabStrip:
        cls = WC_TABCONTROLA;
        style |= WS_CLIPSIBLINGS;
        break;
    case ControlKind::ListView:
        cls = WC_LISTVIEWA;
        style |= LVS_REPORT | LVS_NOSORTHEADER | LVS_SHOWSELALWAYS;
        ex = WS_EX_CLIENTEDGE;
        break;
    case ControlKind::ImageCombo:
        cls = WC_COMBOBOXEXA;
        style |= CBS_DROPDOWNLIST;
        break;
    case ControlKind::ComboBox:
        cls = "COMBOBOX";
        style |= CBS_DROPDOWNLIST | WS_VSCROLL;
        break;
    case ControlKind::StyledButton:
        cls = kStyledButtonClass;
        style |= WS_CLIPSIBLINGS | WS_TABSTOP;
        break;
    case ControlKind::Line:
        // Straight lines across or down are thin windows of their colour;
        // slanting ones are not shown.
        if (c.Left() != c.Width() && c.Top() != c.Height()) return;
        break;
    default:
        break;
    }
    // Overlapping controls are drawn in their z-order: each paints all of
    // its own place and leaves out the controls above it.
    style |= WS_CLIPSIBLINGS;
    const CForm& f = c.Form();
    // Combo boxes need room for their drop-down list.
    const int extra =
        (c.Kind() == ControlKind::ComboBox || c.Kind() == ControlKind::ImageCombo) ? 200 : 0;
    HWND h = CreateWindowExA(ex, cls, c.Caption().c_str(), style, c.Left() / f.TwipsPerPixelX(),
                             c.Top() / f.TwipsPerPixelY(), c.Width() / f.TwipsPerPixelX(),
                             c.Height() / f.TwipsPerPixelY() + extra, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(
                                 ControlWindowId(c.Name(), c.Index()))),
                             impl_->instance, nullptr);
    c.native = h;
    if (!h) return;
    if (cls == kPictureClass || cls == kFrameClass || cls == kStyledButtonClass) impl_->Own(h);
    impl_->controls[h] = &c;
    if (c.Kind() == ControlKind::Line) impl_->SyncBounds(c);
    SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(impl_->normalFont), FALSE);
    if (c.Kind() == ControlKind::ListView)
        SendMessageA(h, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
    // Each new control lies above the ones made before it, as in the form
    // runtime: a frame or tab strip below the controls laid on it, a marker
    // above its bar, a button in front of the frame it lies in.
    SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (c.Kind() == ControlKind::UpDown) {
        SendMessageA(h, UDM_SETRANGE32, static_cast<WPARAM>(c.Min()), c.Max());
        SendMessageA(h, UDM_SETPOS32, 0, c.Value());
    }
}

void CWin32Backend::ControlChanged(CControl& c, Prop p) {
    HWND h = Impl::Hwnd(c);
    if (!h) return;
    switch (p) {
    case Prop::Caption:
        SetWindowTextA(h, c.Caption().c_str());
        break;
    case Prop::Colours:
    case Prop::Style:
        InvalidateRect(h, nullptr, TRUE);
        break;
    case Prop::Picture:
        if (c.Kind() == ControlKind::Animation)
            impl_->SyncAnimation(c);
        else
            InvalidateRect(h, nullptr, TRUE);
        break;
    case Prop::Font:
        SendMessageA(h, WM_SETFONT,
                     reinterpret_cast<WPARAM>(c.Bold() ? impl_->boldFont : impl_->normalFont),
                     TRUE);
        break;
    case Prop::Visible:
        ShowWindow(h, c.Visible() ? SW_SHOWNA : SW_HIDE);
        break;
    case Prop::Enabled:
        EnableWindow(h, c.Enabled());
        break;
    case Prop::ToolTip:
        impl_->SyncTip(c);
        break;
    case Prop::Bounds:
        impl_->SyncBounds(c);
        break;
    case Prop::Value:
        if (c.Kind() == ControlKind::UpDown) SendMessageA(h, UDM_SETPOS32, 0, c.Value());
        break;
    case Prop::Range:
        if (c.Kind() == ControlKind::UpDown)
            SendMessageA(h, UDM_SETRANGE32, static_cast<WPARAM>(c.Min()), c.Max());
        break;
    case Prop::Checked:
        SendMessageA(h, BM_SETCHECK, c.Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
    case Prop::Tabs:
        impl_->SyncTabs(c);
        break;
    case Prop::List:
        impl_->SyncList(c);
        break;
    case Prop::ZOrder: {
        // A control whose order the application sets keeps to it when it
        // paints: it leaves out the siblings in front of it (a graph sent
        // back disappears behind the controls over it).
        SetWindowLongA(h, GWL_STYLE, GetWindowLongA(h, GWL_STYLE) | WS_CLIPSIBLINGS);
        SetWindowPos(h, c.ZPosition() > 0 ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        // The system need not paint what a new order uncovers: a control
        // brought to the front paints itself again, one sent to the back
        // has its place painted again with the controls over it.
        if (c.ZPosition() > 0) {
            RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        } else {
            impl_->RepaintOver(h);
        }
        break;
    }
    case Prop::Canvas: {
        // A picture out of sight (on a page moved off the window, or
        // hidden) is not painted now: the move that brings it into sight
        // paints it from its canvas.
        HWND form = Impl::Hwnd(c.Form());
        if (IsWindowVisible(h) && InClientArea(RectInForm(h, form), form))
            InvalidateRect(h, nullptr, FALSE);
        break;
    }
    case Prop::Cell: {
        // A row the window does not have yet comes with the next list sync.
        const size_t row = static_cast<size_t>(c.CellRow());
        if (c.Kind() == ControlKind::ListView && row < impl_->rowsShown[&c] &&
            static_cast<size_t>(c.CellColumn()) < c.Columns().size())
            impl_->SyncCell(c, row, static_cast<size_t>(c.CellColumn()));
        break;
    }
    }
}

std::unique_ptr<ISurface> CWin32Backend::CreateSurface(int width, int height) {
    return CreateGdiSurface(width, height);
}

int CWin32Backend::TextWidth(const std::string& text, bool bold) const {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bold ? impl_->boldFont : impl_->normalFont);
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

namespace {
// Its period: never shorter than the system's timer resolution, and a
// check now and then for timers enabled inside a modal loop.
constexpr uint32_t kWakeMinMs = 10, kWakeMaxMs = 1000;

// Sets the wake timer again (same timer, new period from now).
void ArmWake(uint32_t milliseconds) {
    if (!g_wakeWindow) return;
    milliseconds = std::max(kWakeMinMs, std::min(kWakeMaxMs, milliseconds));
    SetTimer(g_wakeWindow, kWakeTimerId, milliseconds, nullptr);
}

LRESULT CALLBACK WakeProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg != WM_TIMER || w != kWakeTimerId) return DefWindowProcA(hwnd, msg, w, l);
    if (g_attached) {
        g_attached->FireDueTimers();
        ArmWake(g_attached->UntilNextDue(kWakeMaxMs));
    }
    return 0;
}
} // namespace

void CWin32Backend::AttachLoop(CEventLoop& loop) {
    g_attached = &loop;
    // The wake window's timer message is dispatched by every message loop, modal
    // ones included, so the form timers keep ticking under a message box.
    // It is set for when the next form timer falls due; while the main loop
    // waits, it is pushed past the wait's own end (WaitForMessage), so that
    // it fires only where that loop does not run.
    if (!g_wakeWindow) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = WakeProc;
        wc.hInstance = impl_->instance;
        wc.lpszClassName = kWakeClass;
        RegisterClassA(&wc);
        g_wakeWindow = CreateWindowExA(0, kWakeClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                       impl_->instance, nullptr);
        if (g_wakeWindow && !SetTimer(g_wakeWindow, kWakeTimerId, kWakeMinMs, nullptr)) {
            DestroyWindow(g_wakeWindow);
            g_wakeWindow = nullptr;
        }
    }
    impl_->ownsWake = g_wakeWindow != nullptr;
}

bool CWin32Backend::PumpPending() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) return false;
        if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST)
            if (const CControl* c = impl_->ControlOf(m.hwnd))
                if (!c->ToolTip().empty()) {
                    auto tip = impl_->tooltips.find(&c->Form());
                    if (tip != impl_->tooltips.end())
                        SendMessageA(tip->second, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
                }
        TranslateMessage(&m);
        // A typed character goes to its window's form first (Esc closes a
        // window whatever control has the focus).
        if (m.message == WM_CHAR && m.hwnd) {
            auto it = impl_->forms.find(GetAncestor(m.hwnd, GA_ROOT));
            if (it != impl_->forms.end() && it->second->KeyPress)
                it->second->KeyPress(static_cast<int>(m.wParam));
        }
        DispatchMessageA(&m);
        // A key released on a control (a button that has the focus) is the
        // form's too, so that Esc reaches a window whose box was ticked.
        if (m.message == WM_KEYUP)
            if (CControl* c = impl_->ControlOf(m.hwnd))
                if (c->Form().KeyUp) c->Form().KeyUp(static_cast<int>(m.wParam), Shift());
    }
    return true;
}

void CWin32Backend::WaitForMessage(uint32_t milliseconds) {
    // The main loop wakes for its own timers; the wake timer only backs it.
    if (g_wakeWindow) ArmWake(milliseconds + 2 * kWakeMinMs);
    MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

} // namespace zaza
