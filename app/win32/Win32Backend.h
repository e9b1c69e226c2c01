// The Win32 backend (Windows only): one top-level window per form and one
// child window per control (static text, buttons, group boxes, common
// controls 6: tab control, list view, up-down control, extended combo box,
// tooltips), picture boxes painted from their canvas, a message pump for the
// event loop. User actions on the windows come back as the controls' events.
#pragma once

#include "app/ui/Controls.h"
#include "app/ui/EventLoop.h"

#include <cstdint>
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
    // The screen less the taskbar and other desktop bars.
    ScreenRect WorkAreaTwips() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The child-window identifier the backend gives a control: a hash of its
// name and index ("chkEnableControl#0"; the name alone outside an array), so
// that a tool outside the process finds a control with GetDlgItem.
inline int ControlWindowId(const std::string& name, int index) {
    const std::string key = index < 0 ? name : name + "#" + std::to_string(index);
    uint32_t h = 2166136261u; // FNV-1a
    for (unsigned char ch : key)
        h = (h ^ ch) * 16777619u;
    // Positive, and clear of the small identifiers dialogs give meaning to.
    return static_cast<int>(h % 0x3FFF0000u) + 0x10000;
}

} // namespace zaza
