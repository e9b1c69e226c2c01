// The Windows side of Zaza's life: the main window's replacement window
// procedure (tray messages, log-off and system shutdown), the tray icon, the
// warning sound and the auto-start value.
#pragma once

#include "app/Win32Backend.h"
#include "app/modMain.h"

#include <functional>

namespace zaza {

class CWin32AppShell : public IAppShell {
public:
    explicit CWin32AppShell(CWin32Backend& backend) : backend_(backend) {}
    ~CWin32AppShell() override;

    void HookWindowProc(CForm& frm) override;
    void UnhookWindowProc(CForm& frm) override;
    bool TrayIconAdd(CForm& frm, int iconId, const std::string& tip) override;
    void TrayIconDelete(CForm& frm, int iconId) override;
    void StopSound() override;
    void DeleteRunValue() override;
    int ScreenWidthTwips() const override { return backend_.ScreenWidthTwips(); }
    int ScreenHeightTwips() const override { return backend_.ScreenHeightTwips(); }
    int MsgBox(CForm& owner, const std::string& text, const std::string& caption,
               int style) override;
    void Activate(CForm& frm) override;

    // The tray icon's mouse message (0x200 move, 0x202 left button up ...),
    // before the window's own procedure sees it.
    std::function<void(unsigned mouseMessage)> TrayMessage;

private:
    CWin32Backend& backend_;
};

} // namespace zaza
