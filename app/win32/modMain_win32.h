// The Windows side of Zaza's life: the main window's replacement window
// procedure (tray messages, log-off and system shutdown), the tray icon, the
// warning sound and the program's resources.
#pragma once

#include "app/win32/Win32Backend.h"
#include "app/shell/AppShell.h"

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
    void TrayIconModify(CForm& frm, int iconId, const std::string& tip) override;
    bool PlaySoundImage(const std::vector<uint8_t>& image, unsigned flags) override;
    void StopSound() override;
    std::vector<uint8_t> LoadResourceBytes(const std::string& name,
                                           const std::string& type) override;
    bool OpenFileDialog(CForm& owner, const FileDialogRequest& request,
                        std::string& path) override;
    int ScreenWidthTwips() const override { return backend_.ScreenWidthTwips(); }
    int ScreenHeightTwips() const override { return backend_.ScreenHeightTwips(); }
    ScreenRect WorkAreaTwips() const override { return backend_.WorkAreaTwips(); }
    int MsgBox(CForm& owner, const std::string& text, const std::string& caption,
               int style) override;
    void Activate(CForm& frm) override;

private:
    CWin32Backend& backend_;
};

} // namespace zaza
