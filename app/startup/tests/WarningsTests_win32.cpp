// The Windows side of the warnings: the program's embedded sounds as the
// shell hands them out, and a notice as a real window owned by the main
// window that Esc closes wherever the focus is.
#include "app/readings/Notices.h"
#include "app/model/Settings.h"
#include "app/win32/Win32Backend.h"
#include "app/startup/modMain.h"
#include "app/win32/modMain_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace zaza;

TEST(Win32Shell, EmbeddedSoundsAreTheOnesTheHeadlessShellMakes) {
    CWin32Backend backend;
    CWin32AppShell shell(backend);
    IAppShell headless;
    for (int k = 1; k <= 7; ++k) {
        const std::string name = "WAVE_WARNING" + std::to_string(k);
        const std::vector<uint8_t> bytes = shell.LoadResourceBytes(name, "WAVE");
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(bytes, headless.LoadResourceBytes(name, "WAVE")) << name;
    }
    EXPECT_TRUE(shell.LoadResourceBytes("WAVE_WARNING8", "WAVE").empty());
    EXPECT_TRUE(headless.LoadResourceBytes("WAVE_WARNING8", "WAVE").empty());
    EXPECT_TRUE(shell.LoadResourceBytes("WAVE_WARNING1", "BITMAP").empty());
}

TEST(Win32Notice, OwnedByTheMainWindowAndClosedByEscOnItsControls) {
    CWin32Backend backend;
    CForm main(backend, "frmMain");
    if (!main.native) GTEST_SKIP() << "no window station to create windows on";
    main.Move(1500, 1500, 8000, 6000);
    CSettings settings("Tranqo V5 win32 notice test");
    settings.DeleteAll();
    CNotices notices(backend, main, settings);
    CForm* n = notices.ShowNotice(kNoticeSpeedTooLow);
    ASSERT_NE(n, nullptr);
    HWND h = static_cast<HWND>(n->native);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetWindow(h, GW_OWNER), static_cast<HWND>(main.native));
    EXPECT_TRUE(IsWindowVisible(h));
    char caption[64] = {};
    GetWindowTextA(h, caption, sizeof caption);
    EXPECT_STREQ(caption, "Notice");

    // The box is ticked, so it has the focus; Esc released there closes the
    // notice without saving.
    HWND box = static_cast<HWND>((*n)("chkDontShow").native);
    SendMessageA(box, BM_CLICK, 0, 0);
    EXPECT_EQ((*n)("chkDontShow").Checked(), 1);
    PostMessageA(box, WM_KEYUP, VK_ESCAPE, 0xC0000001);
    backend.PumpPending();
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_TRUE(notices.Open(kNoticeSpeedTooLow).empty());
    EXPECT_EQ(settings.Get(keys::kGeneral, keys::kDontShowSpeedTooLow, "unset"), "unset");

    // OK with the box ticked suppresses the kind.
    CForm* again = notices.ShowNotice(kNoticeSpeedTooLow);
    ASSERT_NE(again, nullptr);
    SendMessageA(static_cast<HWND>((*again)("chkDontShow").native), BM_CLICK, 0, 0);
    SendMessageA(static_cast<HWND>((*again)("cmdOK").native), BM_CLICK, 0, 0);
    EXPECT_EQ(settings.Get(keys::kGeneral, keys::kDontShowSpeedTooLow, "unset"), "1");
    EXPECT_EQ(notices.ShowNotice(kNoticeSpeedTooLow), nullptr);
    settings.DeleteAll();
}

} // namespace
