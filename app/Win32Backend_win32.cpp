#include "app/Win32Backend.h"

#include "app/Assets.h"
#include "app/GdiSurface.h"
#include "app/StyledButton.h"
#include "app/WideText.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace zaza {

namespace {

const char kFormClass[] = "ZazaForm";
const char kPictureClass[] = "ZazaPicture";
const char kStyledButtonClass[] = "ZazaStyledButton";
const char kFrameClass[] = "ZazaFrame";
const char kWakeClass[] = "ZazaWake";
// Asks for one full redraw of a form and its controls, after the events
// now running: windows moved out of sight in bulk (a page or panel switch)
// leave places that the controls, drawn in z-order, must fill again.
constexpr UINT kRedrawAll = WM_APP + 0x51;
// One step of a spin control (wParam its window, lParam +1 or -1), run from
// the message loop after the control's own notification has returned: a
// change handler that lets window events run must not run them inside the
// control's press handling, where a release that arrives with the press
// would leave the control repeating.
constexpr UINT kSpinStep = WM_APP + 0x52;
// The same for a tab strip's new selection (lParam the tab chosen).
constexpr UINT kTabChange = WM_APP + 0x53;
// The windows of the backend's own classes keep the backend in their first
// extra bytes, read without a call to the window server.
constexpr int kImplSlot = 0;

// The loop whose timers the wake timer fires (AttachLoop).
CEventLoop* g_attached = nullptr;
// The hidden window whose timer keeps the form timers going inside modal
// loops. A window timer, not a timer callback: the system runs a timer
// callback inside a handler of its own that swallows an access violation, so
// a fault in a form timer's handler would never reach the fault handlers
// (fans left where they were, a damaged program running on); a window
// procedure's fault goes on to them as anywhere else.
HWND g_wakeWindow = nullptr;
constexpr UINT_PTR kWakeTimerId = 1;

COLORREF Resolve(Colour c) {
    // 0x800000nn names a system colour, as in the form runtime.
    if (c & 0x80000000u) return GetSysColor(static_cast<int>(c & 0xFF));
    return c & 0xFFFFFF;
}

int Shift() {
    return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
           (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

// A text of the control layer for the wide messages of the common controls.
std::wstring Wide(const std::string& text) {
    const std::u16string w = WideText(text);
    return std::wstring(w.begin(), w.end());
}

int Buttons(WPARAM w) {
    return (w & MK_LBUTTON ? kLeftButton : 0) | (w & MK_RBUTTON ? kRightButton : 0) |
           (w & MK_MBUTTON ? kMiddleButton : 0);
}

} // namespace

struct CWin32Backend::Impl {
    CWin32Backend* owner = nullptr;
    std::map<std::string, std::unique_ptr<ISurface>> pictures;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HFONT normalFont = nullptr;
    HFONT boldFont = nullptr;
    std::map<HWND, CForm*> forms;
    std::map<HWND, CControl*> controls;
    std::map<CForm*, HWND> tooltips;
    std::map<COLORREF, HBRUSH> brushes;
    std::map<CControl*, size_t> rowsShown, columnsShown;
    // Styled buttons: the mouse over them, the left button held on them.
    struct ButtonMouse {
        bool hot = false;
        bool held = false;
    };
    std::map<HWND, ButtonMouse> buttonMouse;
    std::map<HWND, bool> redrawPending;
    // This backend made the wake window (AttachLoop) and removes it.
    bool ownsWake = false;
    // Animations: the frame shown and the frames themselves, by control.
    std::map<CControl*, int> animationFrame;
    std::vector<std::unique_ptr<ISurface>> fanFrames;

    HBRUSH Brush(COLORREF c) {
        auto it = brushes.find(c);
        if (it != brushes.end()) return it->second;
        return brushes[c] = CreateSolidBrush(c);
    }

    static HWND Hwnd(const CForm& f) { return static_cast<HWND>(f.native); }
    static HWND Hwnd(const CControl& c) { return static_cast<HWND>(c.native); }

    static CWin32Backend::Impl* From(HWND hwnd) {
        return reinterpret_cast<Impl*>(GetWindowLongPtrA(hwnd, kImplSlot));
    }
    // The backend's windows of its own classes (forms, pictures, frames,
    // styled buttons), whose extra bytes point to it.
    std::vector<HWND> own;
    void Own(HWND h) {
        SetWindowLongPtrA(h, kImplSlot, reinterpret_cast<LONG_PTR>(this));
        own.push_back(h);
    }

    CControl* ControlOf(HWND hwnd) {
        auto it = controls.find(hwnd);
        return it == controls.end() ? nullptr : it->second;
    }

    void Mouse(UINT msg, WPARAM w, LPARAM l,
               const std::function<void(int, const MouseEvent&)>& to) {
        MouseEvent e;
        e.shift = Shift();
        e.x = static_cast<short>(LOWORD(l));
        e.y = static_cast<short>(HIWORD(l));
        switch (msg) {
        case WM_LBUTTONDOWN:
            e.button = kLeftButton;
            to(0, e);
            break;
        case WM_RBUTTONDOWN:
            e.button = kRightButton;
            to(0, e);
            break;
        case WM_MBUTTONDOWN:
            e.button = kMiddleButton;
            to(0, e);
            break;
        case WM_LBUTTONUP:
            e.button = kLeftButton;
            to(2, e);
            break;
        case WM_RBUTTONUP:
            e.button = kRightButton;
            to(2, e);
            break;
        case WM_MBUTTONUP:
            e.button = kMiddleButton;
            to(2, e);
            break;
        case WM_MOUSEMOVE:
            e.button = Buttons(w);
            to(1, e);
            break;
        default:
            break;
        }
    }

    LRESULT FormMessage(CForm& form, HWND hwnd, UINT msg, WPARAM w, LPARAM l);
    LRESULT PictureMessage(CControl& c, HWND hwnd, UINT msg, WPARAM w, LPARAM l);
    LRESULT StyledButtonMessage(CControl& c, HWND hwnd, UINT msg, WPARAM w, LPARAM l);
    LRESULT FrameMessage(CControl& c, HWND hwnd, UINT msg, WPARAM w, LPARAM l);
    void SyncAnimation(CControl& c);
    ISurface* AnimationFrame(CControl& c);
    void SyncList(CControl& c);
    void SyncCell(CControl& c, size_t row, size_t column);
    void RepaintOver(HWND h);
    void SyncTabs(CControl& c);
    void SyncTip(CControl& c);
    void SyncBounds(CControl& c);
};

static LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (auto* impl = CWin32Backend::Impl::From(hwnd)) {
        auto it = impl->forms.find(hwnd);
        if (it != impl->forms.end()) return impl->FormMessage(*it->second, hwnd, msg, w, l);
    }
    return DefWindowProcA(hwnd, msg, w, l);
}

static LRESULT CALLBACK PictureProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (auto* impl = CWin32Backend::Impl::From(hwnd))
        if (CControl* c = impl->ControlOf(hwnd)) return impl->PictureMessage(*c, hwnd, msg, w, l);
    return DefWindowProcA(hwnd, msg, w, l);
}

static LRESULT CALLBACK StyledButtonProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (auto* impl = CWin32Backend::Impl::From(hwnd))
        if (CControl* c = impl->ControlOf(hwnd))
            return impl->StyledButtonMessage(*c, hwnd, msg, w, l);
    return DefWindowProcA(hwnd, msg, w, l);
}

static LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (auto* impl = CWin32Backend::Impl::From(hwnd))
        if (CControl* c = impl->ControlOf(hwnd)) return impl->FrameMessage(*c, hwnd, msg, w, l);
    return DefWindowProcA(hwnd, msg, w, l);
}

LRESULT CWin32Backend::Impl::FormMessage(CForm& form, HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_ERASEBKGND:
        if (form.HasCanvas()) {
            if (HDC source = static_cast<HDC>(GdiSurfaceDC(form.Canvas()))) {
                RECT r;
                GetClientRect(hwnd, &r);
                BitBlt(reinterpret_cast<HDC>(w), 0, 0, r.right, r.bottom, source, 0, 0, SRCCOPY);
                return 1;
            }
        }
        break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
        if (CControl* c = ControlOf(reinterpret_cast<HWND>(l))) {
            HDC dc = reinterpret_cast<HDC>(w);
            SetTextColor(dc, Resolve(c->ForeColor()));
            SetBkColor(dc, Resolve(c->BackColor()));
            return reinterpret_cast<LRESULT>(Brush(Resolve(c->BackColor())));
        }
        break;
    case WM_COMMAND:
        if (CControl* c = ControlOf(reinterpret_cast<HWND>(l))) {
            const int code = HIWORD(w);
            switch (c->Kind()) {
            case ControlKind::CheckBox:
                if (code == BN_CLICKED)
                    c->SetChecked(SendMessageA(Hwnd(*c), BM_GETCHECK, 0, 0) == BST_CHECKED);
                break;
            case ControlKind::Button:
                if (code == BN_CLICKED) c->DoClick();
                break;
            case ControlKind::Label:
                if (code == STN_CLICKED) c->DoClick();
                break;
            case ControlKind::ComboBox:
            case ControlKind::ImageCombo:
                if (code == CBN_SELCHANGE)
                    c->SetListIndex(static_cast<int>(SendMessageA(Hwnd(*c), CB_GETCURSEL, 0, 0)));
                break;
            case ControlKind::TextBox:
                if (code == EN_CHANGE) {
                    char buf[4096];
                    GetWindowTextA(Hwnd(*c), buf, sizeof buf);
                    c->SetCaption(buf);
                }
                break;
            default:
                break;
            }
            return 0;
        }
        break;
    case WM_NOTIFY: {
        const NMHDR* h = reinterpret_cast<const NMHDR*>(l);
        CControl* c = ControlOf(h->hwndFrom);
        if (!c) break;
        if (h->code == UDN_DELTAPOS) {
            // The control's own step is replaced by ours (increment, events),
            // taken once the control has finished with this press.
            const NMUPDOWN* ud = reinterpret_cast<const NMUPDOWN*>(l);
            PostMessageA(hwnd, kSpinStep, reinterpret_cast<WPARAM>(h->hwndFrom),
                         ud->iDelta > 0 ? +1 : -1);
            return TRUE;
        }
        if (h->code == static_cast<UINT>(TCN_SELCHANGE)) {
            // Taken once the tab control has finished with the click: the
            // page switch may let window events run.
            const int wanted = static_cast<int>(SendMessageA(h->hwndFrom, TCM_GETCURSEL, 0, 0));
            PostMessageA(hwnd, kTabChange, reinterpret_cast<WPARAM>(h->hwndFrom), wanted);
            return 0;
        }
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_MOUSEMOVE:
        // The window keeps the pointer while the left button is held, so a
        // drag goes on when the pointer runs ahead of the window.
        if (msg == WM_LBUTTONDOWN) SetCapture(hwnd);
        if (msg == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
        Mouse(msg, w, l, [&](int kind, const MouseEvent& e) {
            const auto& handler = kind == 0   ? form.MouseDown
                                  : kind == 1 ? form.MouseMove
                                              : form.MouseUp;
            if (handler) handler(e);
        });
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (form.KeyUp) form.KeyUp(static_cast<int>(w), Shift());
        break;
    case kTabChange:
        if (CControl* c = ControlOf(reinterpret_cast<HWND>(w))) {
            c->SetSelectedTab(static_cast<int>(l));
            // A disabled tab cannot be chosen: the selection goes back.
            SendMessageA(reinterpret_cast<HWND>(w), TCM_SETCURSEL,
                         static_cast<WPARAM>(c->SelectedTab()), 0);
        }
        return 0;
    case kSpinStep:
        if (CControl* c = ControlOf(reinterpret_cast<HWND>(w))) c->Step(static_cast<int>(l));
        return 0;
    case kRedrawAll:
        redrawPending[hwnd] = false;
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        return 0;
    case WM_CLOSE:
        if (form.Close)
            form.Close();
        else
            form.SetVisible(false);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, w, l);
}

LRESULT CWin32Backend::Impl::PictureMessage(CControl& c, HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        HDC source = nullptr;
        int w = r.right, h = r.bottom;
        if (c.Kind() == ControlKind::Line) {
            FillRect(dc, &r, Brush(Resolve(c.ForeColor())));
            EndPaint(hwnd, &ps);
            return 0;
        }
        ISurface* frame = c.Kind() == ControlKind::Animation ? AnimationFrame(c) : nullptr;
        if (frame) {
            source = static_cast<HDC>(GdiSurfaceDC(*frame));
            w = frame->Width();
            h = frame->Height();
        } else if (c.Kind() == ControlKind::PictureBox) {
            source = static_cast<HDC>(GdiSurfaceDC(c.Canvas()));
        } else if (!c.Picture().empty()) {
            // Images show their picture resource stretched to the control.
            auto& picture = pictures[c.Picture()];
            if (!picture) picture = owner->LoadPicture(c.Picture());
            if (picture) {
                source = static_cast<HDC>(GdiSurfaceDC(*picture));
                w = picture->Width();
                h = picture->Height();
            }
        }
        if (source && w == r.right && h == r.bottom) {
            BitBlt(dc, 0, 0, r.right, r.bottom, source, 0, 0, SRCCOPY);
        } else if (source) {
            SetStretchBltMode(dc, HALFTONE);
            SetBrushOrgEx(dc, 0, 0, nullptr);
            StretchBlt(dc, 0, 0, r.right, r.bottom, source, 0, 0, w, h, SRCCOPY);
        } else {
            FillRect(dc, &r, Brush(Resolve(c.BackColor())));
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_TIMER:
        if (c.Kind() == ControlKind::Animation && !fanFrames.empty()) {
            int& f = animationFrame[&c];
            f = (f + 1) % static_cast<int>(fanFrames.size());
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_MOUSEMOVE:
        // A drag goes on outside the control, as the window runtime's
        // pictures keep the mouse while a button is held.
        if (msg == WM_LBUTTONDOWN) SetCapture(hwnd);
        if (msg == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
        Mouse(msg, w, l, [&](int kind, const MouseEvent& e) { c.DoMouse(kind, e); });
        if (msg == WM_LBUTTONUP) {
            // A press released elsewhere is no click.
            RECT r;
            GetClientRect(hwnd, &r);
            const POINT p{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
            if (PtInRect(&r, p)) c.DoClick();
        }
        return 0;
    case WM_SETCURSOR:
        if (c.MousePointer() == 12) {
            SetCursor(LoadCursor(nullptr, IDC_NO));
            return TRUE;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, w, l);
}

LRESULT CWin32Backend::Impl::StyledButtonMessage(CControl& c, HWND hwnd, UINT msg, WPARAM w,
                                                 LPARAM l) {
    ButtonMouse& m = buttonMouse[hwnd];
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        const ButtonState state = StyledButtonStateOf(c.Enabled(), m.hot, m.held);
        auto face = CreateGdiSurface(r.right, r.bottom);
        DrawStyledButton(*face, state);
        if (HDC source = static_cast<HDC>(GdiSurfaceDC(*face)))
            BitBlt(dc, 0, 0, r.right, r.bottom, source, 0, 0, SRCCOPY);
        HGDIOBJ old = SelectObject(dc, c.Bold() ? boldFont : normalFont);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, StyledButtonLook(state).text);
        if (state == ButtonState::Pressed) OffsetRect(&r, 1, 1);
        DrawTextA(dc, c.Caption().c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, old);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (!m.hot) {
            m.hot = true;
            TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, hwnd, 0};
            TrackMouseEvent(&t);
            InvalidateRect(hwnd, nullptr, FALSE);
        } else if (m.held) {
            // Held and dragged off: the face rises until the mouse is back.
            POINT p{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
            RECT r;
            GetClientRect(hwnd, &r);
            if (!PtInRect(&r, p)) {
                m.hot = false;
                InvalidateRect(hwnd, nullptr, FALSE);
            }
        }
        Mouse(msg, w, l, [&](int kind, const MouseEvent& e) { c.DoMouse(kind, e); });
        return 0;
    case WM_MOUSELEAVE:
        m.hot = false;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
        m.held = true;
        m.hot = true; // pressed where the mouse is
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
        Mouse(msg, w, l, [&](int kind, const MouseEvent& e) { c.DoMouse(kind, e); });
        return 0;
    case WM_LBUTTONUP: {
        const bool click = m.held && m.hot;
        m.held = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        InvalidateRect(hwnd, nullptr, FALSE);
        Mouse(msg, w, l, [&](int kind, const MouseEvent& e) { c.DoMouse(kind, e); });
        // The click may run for long (letting window events run): it comes
        // last, with the face already drawn raised.
        if (click) {
            UpdateWindow(hwnd);
            c.DoClick();
        }
        return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        Mouse(msg, w, l, [&](int kind, const MouseEvent& e) { c.DoMouse(kind, e); });
        return 0;
    case BM_CLICK:
        // A click asked for by a program, as a push button takes it.
        if (IsWindowEnabled(hwnd)) c.DoClick();
        return 0;
    case WM_CAPTURECHANGED:
        if (m.held) {
            m.held = false;
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        break;
    case WM_ENABLE:
        m.held = false;
        InvalidateRect(hwnd, nullptr, FALSE);
        break;
    case WM_SETTEXT: {
        const LRESULT r = DefWindowProcA(hwnd, msg, w, l);
        InvalidateRect(hwnd, nullptr, FALSE);
        return r;
    }
    case WM_NCDESTROY:
        buttonMouse.erase(hwnd);
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, w, l);
}

// Frames paint their whole area: background, an etched outline below the
// caption's middle, the caption on the background at the top left.
LRESULT CWin32Backend::Impl::FrameMessage(CControl& c, HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(dc, &r, Brush(Resolve(c.BackColor())));
        HGDIOBJ old = SelectObject(dc, c.Bold() ? boldFont : normalFont);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        RECT edge = r;
        edge.top += tm.tmHeight / 2;
        DrawEdge(dc, &edge, EDGE_ETCHED, BF_RECT);
        if (!c.Caption().empty()) {
            SIZE size{};
            GetTextExtentPoint32A(dc, c.Caption().c_str(), static_cast<int>(c.Caption().size()),
                                  &size);
            RECT text{8, 0, 8 + size.cx + 4, tm.tmHeight};
            FillRect(dc, &text, Brush(Resolve(c.BackColor())));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, Resolve(c.Enabled() ? c.ForeColor() : 0x80000011));
            TextOutA(dc, 10, 0, c.Caption().c_str(), static_cast<int>(c.Caption().size()));
        }
        SelectObject(dc, old);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETTEXT: {
        const LRESULT result = DefWindowProcA(hwnd, msg, w, l);
        InvalidateRect(hwnd, nullptr, FALSE);
        return result;
    }
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, w, l);
}

// The fan animation files "...\AniFanNN.GIF" are frames of the turning fan
// drawn by the same code that wrote them, shown at the file's own pace.
void CWin32Backend::Impl::SyncAnimation(CControl& c) {
    HWND h = Hwnd(c);
    const std::string& path = c.Picture();
    const size_t at = path.rfind("AniFan");
    int n = 0;
    if (at != std::string::npos && path.size() == at + 12) n = std::atoi(path.c_str() + at + 6);
    KillTimer(h, 1);
    if (n < 1 || n > kFanAnimations) {
        animationFrame.erase(&c);
        InvalidateRect(h, nullptr, TRUE);
        return;
    }
    animationFrame.emplace(&c, 0);
    SetTimer(h, 1, static_cast<UINT>(FanAnimationDelay(n) * 10), nullptr);
    InvalidateRect(h, nullptr, FALSE);
}

ISurface* CWin32Backend::Impl::AnimationFrame(CControl& c) {
    auto it = animationFrame.find(&c);
    if (it == animationFrame.end()) return nullptr;
    if (fanFrames.empty())
        for (int f = 0; f < kFanFrames; ++f) {
            fanFrames.push_back(owner->CreateSurface(kFanSize, kFanSize));
            DrawFanFrame(f, *fanFrames.back());
        }
    return fanFrames[static_cast<size_t>(it->second) % fanFrames.size()].get();
}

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
    RECT before{}, client{}, overlap{};
    GetWindowRect(Hwnd(c), &before);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&before), 2);
    GetClientRect(form, &client);
    const int x = c.Left() / f.TwipsPerPixelX(), y = c.Top() / f.TwipsPerPixelY();
    const RECT after{x, y, x + c.Width() / f.TwipsPerPixelX(), y + c.Height() / f.TwipsPerPixelY()};
    if (IsWindowVisible(Hwnd(c)) && IntersectRect(&overlap, &before, &client) &&
        !IntersectRect(&overlap, &after, &client) && !redrawPending[form]) {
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
    MoveWindow(Hwnd(c), c.Left() / f.TwipsPerPixelX(), c.Top() / f.TwipsPerPixelY(),
               c.Width() / f.TwipsPerPixelX(), c.Height() / f.TwipsPerPixelY(), TRUE);
}

void CWin32Backend::Impl::SyncTabs(CControl& c) {
    HWND h = Hwnd(c);
    SendMessageA(h, TCM_DELETEALLITEMS, 0, 0);
    int i = 0;
    for (const std::string& caption : c.Tabs()) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(caption.c_str());
        SendMessageA(h, TCM_INSERTITEMA, static_cast<WPARAM>(i++), reinterpret_cast<LPARAM>(&item));
    }
    SendMessageA(h, TCM_SETCURSEL, static_cast<WPARAM>(c.SelectedTab()), 0);
}

void CWin32Backend::Impl::SyncCell(CControl& c, size_t row, size_t column) {
    const auto& cells = c.Rows()[row];
    std::wstring text = Wide(column < cells.size() ? cells[column] : std::string());
    LVITEMW it{};
    it.mask = LVIF_TEXT;
    it.iItem = static_cast<int>(row);
    it.iSubItem = static_cast<int>(column);
    it.pszText = &text[0];
    SendMessageW(Hwnd(c), LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&it));
}

void CWin32Backend::Impl::SyncList(CControl& c) {
    HWND h = Hwnd(c);
    if (c.Kind() == ControlKind::ListView) {
        // Wide messages, so that every character of a text shows.
        size_t& cols = columnsShown[&c];
        for (; cols < c.Columns().size(); ++cols) {
            const ListColumn& col = c.Columns()[cols];
            std::wstring caption = Wide(col.caption);
            LVCOLUMNW lc{};
            lc.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
            lc.fmt = col.align == 1 ? LVCFMT_RIGHT : col.align == 2 ? LVCFMT_CENTER : LVCFMT_LEFT;
            lc.cx = col.width / c.Form().TwipsPerPixelX();
            lc.pszText = &caption[0];
            SendMessageW(h, LVM_INSERTCOLUMNW, cols, reinterpret_cast<LPARAM>(&lc));
        }
        size_t& rows = rowsShown[&c];
        if (c.Rows().size() < rows) {
            SendMessageW(h, LVM_DELETEALLITEMS, 0, 0);
            rows = 0;
        }
        for (; rows < c.Rows().size(); ++rows) {
            LVITEMW it{};
            it.mask = LVIF_TEXT;
            it.iItem = static_cast<int>(rows);
            std::wstring first = Wide(c.Rows()[rows].empty() ? std::string() : c.Rows()[rows][0]);
            it.pszText = &first[0];
            SendMessageW(h, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
            for (size_t k = 1; k < c.Rows()[rows].size() && k < c.Columns().size(); ++k)
                SyncCell(c, rows, k);
        }
        if (c.ScrolledTo() >= 0)
            SendMessageW(h, LVM_ENSUREVISIBLE, static_cast<WPARAM>(c.ScrolledTo()), FALSE);
        return;
    }
    // Combo boxes: refill and select.
    SendMessageA(h, CB_RESETCONTENT, 0, 0);
    for (const ListEntry& e : c.Items()) {
        if (c.Kind() == ControlKind::ImageCombo) {
            COMBOBOXEXITEMA item{};
            item.mask = CBEIF_TEXT;
            item.iItem = -1;
            item.pszText = const_cast<char*>(e.text.c_str());
            SendMessageA(h, CBEM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        } else {
            SendMessageA(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.text.c_str()));
        }
    }
    SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(c.ListIndex()), 0);
}

void CWin32Backend::Impl::SyncTip(CControl& c) {
    auto it = tooltips.find(&c.Form());
    if (it == tooltips.end()) return;
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = Hwnd(c.Form());
    ti.uId = reinterpret_cast<UINT_PTR>(Hwnd(c));
    ti.lpszText = const_cast<char*>(c.ToolTip().c_str());
    SendMessageA(it->second, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    if (!c.ToolTip().empty())
        SendMessageA(it->second, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

CWin32Backend::CWin32Backend() : impl_(std::make_unique<Impl>()) {
    impl_->owner = this;
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX),
                             ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS |
                                 ICC_USEREX_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSA wc{};
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.lpfnWndProc = FormProc;
    wc.hInstance = impl_->instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kFormClass;
    wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    RegisterClassA(&wc);
    wc.lpfnWndProc = PictureProc;
    wc.hbrBackground = nullptr;
    wc.hIcon = nullptr;
    wc.lpszClassName = kPictureClass;
    RegisterClassA(&wc);
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = kFrameClass;
    RegisterClassA(&wc);
    wc.lpfnWndProc = StyledButtonProc;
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

int CWin32Backend::ScreenWidthTwips() const {
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
    return GetSystemMetrics(SM_CXSCREEN) * (1440 / std::max(dpi, 1));
}

int CWin32Backend::ScreenHeightTwips() const {
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return GetSystemMetrics(SM_CYSCREEN) * (1440 / std::max(dpi, 1));
}

ScreenRect CWin32Backend::WorkAreaTwips() const {
    HDC dc = GetDC(nullptr);
    const int tx = 1440 / std::max(GetDeviceCaps(dc, LOGPIXELSX), 1);
    const int ty = 1440 / std::max(GetDeviceCaps(dc, LOGPIXELSY), 1);
    ReleaseDC(nullptr, dc);
    RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
    return ScreenRect{r.left * tx, r.top * ty, (r.right - r.left) * tx, (r.bottom - r.top) * ty};
}

void CWin32Backend::FormCreated(CForm& form) {
    HDC dc = GetDC(nullptr);
    form.SetTwipsPerPixel(1440 / std::max(GetDeviceCaps(dc, LOGPIXELSX), 1),
                          1440 / std::max(GetDeviceCaps(dc, LOGPIXELSY), 1));
    ReleaseDC(nullptr, dc);
    HWND h =
        CreateWindowExA(0, kFormClass, form.Caption().c_str(),
                        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
                        form.Left() / form.TwipsPerPixelX(), form.Top() / form.TwipsPerPixelY(),
                        form.Width() / form.TwipsPerPixelX(), form.Height() / form.TwipsPerPixelY(),
                        nullptr, nullptr, impl_->instance, nullptr);
    form.native = h;
    if (!h) return;
    impl_->Own(h);
    impl_->forms[h] = &form;
    HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, h,
                               nullptr, impl_->instance, nullptr);
    if (tip) {
        SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, 400); // line breaks in tips
        impl_->tooltips[&form] = tip;
    }
}

void CWin32Backend::FormChanged(CForm& form, Prop p) {
    HWND h = Impl::Hwnd(form);
    if (!h) return;
    switch (p) {
    case Prop::Caption:
        SetWindowTextA(h, form.Caption().c_str());
        break;
    case Prop::Visible:
        // A window shown again in the normal state is no longer an icon.
        ShowWindow(h, !form.Visible()                                      ? SW_HIDE
                      : form.State() == WindowState::Normal && IsIconic(h) ? SW_RESTORE
                                                                           : SW_SHOW);
        break;
    case Prop::Enabled:
        EnableWindow(h, form.Enabled());
        break;
    case Prop::Bounds:
        if (form.State() == WindowState::Minimized) {
            if (form.Visible()) ShowWindow(h, SW_MINIMIZE);
        } else {
            if (IsIconic(h) && form.Visible()) ShowWindow(h, SW_RESTORE);
            MoveWindow(h, form.Left() / form.TwipsPerPixelX(), form.Top() / form.TwipsPerPixelY(),
                       form.Width() / form.TwipsPerPixelX(), form.Height() / form.TwipsPerPixelY(),
                       TRUE);
        }
        break;
    case Prop::ZOrder:
        SetWindowPos(h, form.TopMost() ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        break;
    case Prop::Canvas:
        InvalidateRect(h, nullptr, TRUE);
        break;
    case Prop::Style: {
        const LONG framed = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        LONG style = GetWindowLongA(h, GWL_STYLE) & ~(framed | WS_POPUP);
        style |= form.Borderless() ? WS_POPUP : framed;
        SetWindowLongA(h, GWL_STYLE, style);
        // A top-level window's owner lives in its parent slot.
        SetWindowLongPtrA(h, GWLP_HWNDPARENT,
                          reinterpret_cast<LONG_PTR>(form.Owner() ? Impl::Hwnd(*form.Owner()) : nullptr));
        SetWindowPos(h, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        break;
    }
    default:
        break;
    }
}

void CWin32Backend::FormDestroyed(CForm& form) {
    HWND h = Impl::Hwnd(form);
    if (!h) return;
    for (auto it = impl_->controls.begin(); it != impl_->controls.end();) {
        if (&it->second->Form() == &form) {
            impl_->rowsShown.erase(it->second);
            impl_->animationFrame.erase(it->second);
            impl_->columnsShown.erase(it->second);
            it = impl_->controls.erase(it);
        } else {
            ++it;
        }
    }
    auto tip = impl_->tooltips.find(&form);
    if (tip != impl_->tooltips.end()) {
        DestroyWindow(tip->second);
        impl_->tooltips.erase(tip);
    }
    impl_->forms.erase(h);
    DestroyWindow(h);
    // Its children went with it.
    impl_->own.erase(std::remove_if(impl_->own.begin(), impl_->own.end(),
                                    [](HWND w) { return !IsWindow(w); }),
                     impl_->own.end());
    form.native = nullptr;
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
    case Prop::Canvas:
        InvalidateRect(h, nullptr, FALSE);
        break;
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
