// The Win32 backend (Windows only): one top-level window per form and one
// child window per control (static text, buttons, group boxes, common
// controls 6: tab control, list view, up-down control, extended combo box,
// tooltips), picture boxes painted from their canvas, a message pump for the
// event loop. User actions on the windows come back as the controls' events.
#pragma once

#include "app/Controls.h"
#include "app/EventLoop.h"

#include <map>
#include <memory>
#include <string>

namespace zaza {

class CWin32Backend : public IControlBackend, public IMessagePump {
public:
    CWin32Backend();
    ~CWin32Backend() override;
    CWin32Backend(const CWin32Backend&) = delete;
    CWin32Backend& operator=(const CWin32Backend&) = delete;

    void FormCreated(CForm& form) override;
    void FormChanged(CForm& form, Prop p) override;
    void FormDestroyed(CForm& form) override;
    void ControlCreated(CControl& control) override;
    void ControlChanged(CControl& control, Prop p) override;
    std::unique_ptr<ISurface> CreateSurface(int width, int height) override;
    // Measured with the window's own font.
    int TextWidth(const std::string& text, bool bold) const override;

    // Lets the loop's timers fire inside modal loops too (message boxes,
    // menus, window moves). One loop per process.
    void AttachLoop(CEventLoop& loop);

    bool PumpPending() override;
    void WaitForMessage(uint32_t milliseconds) override;

    // The screen in twips, for centring windows.
    int ScreenWidthTwips() const;
    int ScreenHeightTwips() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace zaza
