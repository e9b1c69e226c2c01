// The Win32 backend's picture boxes, images, lines and fan animations:
// windows of its own class painted from their canvas or picture.
#include "app/win32/Win32BackendImpl_win32.h"

#include "app/ui/Assets.h"
#include "app/win32/GdiSurface.h"

#include <cstdlib>

namespace zaza {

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
        HeldMouse(hwnd, msg, w, l, [&](int kind, const MouseEvent& e) { c.DoMouse(kind, e); });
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

} // namespace zaza
