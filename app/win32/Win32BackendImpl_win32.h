// The Win32 backend's own state and its pieces shared between its files:
// the window classes of its own (forms, pictures, frames, styled buttons),
// the messages it posts to itself, the conversions of colours, keys, texts
// and mouse buttons. Each kind of control has its file: forms
// (Win32Forms_win32.cpp), pictures and animations (Win32Pictures_win32.cpp),
// styled buttons (Win32StyledButtons_win32.cpp), frames
// (Win32Frames_win32.cpp), tab strips, lists and tips
// (Win32CommonControls_win32.cpp); creating and changing controls, the
// classes and the message pump stay in Win32Backend_win32.cpp. Only these
// files include this header.
#pragma once

#include "app/win32/Win32Backend.h"

#include "app/ui/WideText.h"

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zaza {

inline constexpr char kFormClass[] = "ZazaForm";
inline constexpr char kPictureClass[] = "ZazaPicture";
inline constexpr char kStyledButtonClass[] = "ZazaStyledButton";
inline constexpr char kFrameClass[] = "ZazaFrame";
inline constexpr char kWakeClass[] = "ZazaWake";
// Asks for one full redraw of a form and its controls, after the events
// now running: windows moved out of sight in bulk (a page or panel switch)
// leave places that the controls, drawn in z-order, must fill again.
inline constexpr UINT kRedrawAll = WM_APP + 0x51;
// One step of a spin control (wParam its window, lParam +1 or -1), run from
// the message loop after the control's own notification has returned: a
// change handler that lets window events run must not run them inside the
// control's press handling, where a release that arrives with the press
// would leave the control repeating.
inline constexpr UINT kSpinStep = WM_APP + 0x52;
// The same for a tab strip's new selection (lParam the tab chosen).
inline constexpr UINT kTabChange = WM_APP + 0x53;
// The windows of the backend's own classes keep the backend in their first
// extra bytes, read without a call to the window server.
inline constexpr int kImplSlot = 0;

inline COLORREF Resolve(Colour c) {
    // 0x800000nn names a system colour, as in the form runtime.
    if (c & 0x80000000u) return GetSysColor(static_cast<int>(c & 0xFF));
    return c & 0xFFFFFF;
}

inline int Shift() {
    return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
           (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

// A text of the control layer for the wide messages of the common controls.
inline std::wstring Wide(const std::string& text) {
    const std::u16string w = WideText(text);
    return std::wstring(w.begin(), w.end());
}

inline int Buttons(WPARAM w) {
    return (w & MK_LBUTTON ? kLeftButton : 0) | (w & MK_RBUTTON ? kRightButton : 0) |
           (w & MK_MBUTTON ? kMiddleButton : 0);
}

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

    // Mouse, with the window keeping the pointer while the left button is
    // held, so that a drag goes on when the pointer runs ahead of it.
    void HeldMouse(HWND hwnd, UINT msg, WPARAM w, LPARAM l,
                   const std::function<void(int, const MouseEvent&)>& to) {
        if (msg == WM_LBUTTONDOWN) SetCapture(hwnd);
        if (msg == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
        Mouse(msg, w, l, to);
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

    // The window procedures of the backend's own classes.
    static LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
    // The window procedure of a control class of the backend's own: each
    // message goes to the handler of the window's control.
    template <LRESULT (Impl::*Handler)(CControl&, HWND, UINT, WPARAM, LPARAM)>
    static LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
        if (Impl* impl = From(hwnd))
            if (CControl* c = impl->ControlOf(hwnd)) return (impl->*Handler)(*c, hwnd, msg, w, l);
        return DefWindowProcA(hwnd, msg, w, l);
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

} // namespace zaza
