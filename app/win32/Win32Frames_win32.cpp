// The Win32 backend's frames: an etched outline with its caption.
#include "app/win32/Win32BackendImpl_win32.h"

namespace zaza {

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

} // namespace zaza
