// The Win32 backend's forms: one top-level window each, its messages (the
// controls' notifications, mouse, keys, the steps and tab changes posted
// to itself), and the screen.
#include "app/win32/Win32BackendImpl_win32.h"

#include "app/win32/GdiSurface.h"

#include <algorithm>

namespace zaza {

LRESULT CALLBACK CWin32Backend::Impl::FormProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (auto* impl = CWin32Backend::Impl::From(hwnd)) {
        auto it = impl->forms.find(hwnd);
        if (it != impl->forms.end()) return impl->FormMessage(*it->second, hwnd, msg, w, l);
    }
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
        HeldMouse(hwnd, msg, w, l, [&](int kind, const MouseEvent& e) {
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

} // namespace zaza
