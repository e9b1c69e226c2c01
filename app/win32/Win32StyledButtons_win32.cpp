// The Win32 backend's styled buttons: drawn by the control layer's look,
// hot under the mouse, pressed while held.
#include "app/win32/Win32BackendImpl_win32.h"

#include "app/ui/StyledButton.h"
#include "app/win32/GdiSurface.h"

namespace zaza {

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

} // namespace zaza
