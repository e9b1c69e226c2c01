// The calibration's window needs of the Win32 backend: list view cells
// rewritten in place and shown with every character (the table's bar is not
// in the Western code page), and overlapping buttons shown in the order the
// application gives them.
#include "app/ui/Controls.h"
#include "app/win32/Win32Backend.h"
#include "app/fans/frmCalibrate.h"

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace zaza;

class Win32ListAndOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = std::make_unique<CForm>(backend_, "frmCalibrate");
        if (!form_->native) GTEST_SKIP() << "no window station to create windows on";
        form_->Move(0, 0, 6000, 4500);
    }
    static HWND H(const CControl& c) { return static_cast<HWND>(c.native); }
    static std::wstring Cell(const CControl& list, int row, int column) {
        wchar_t buf[64] = {};
        LVITEMW it{};
        it.iSubItem = column;
        it.pszText = buf;
        it.cchTextMax = 64;
        SendMessageW(H(list), LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&it));
        return buf;
    }
    // True when a lies in front of b among their siblings.
    static bool InFront(HWND a, HWND b) {
        for (HWND w = GetWindow(b, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
            if (w == a) return true;
        return false;
    }

    CWin32Backend backend_;
    std::unique_ptr<CForm> form_;
};

TEST_F(Win32ListAndOrderTest, CellsShowEveryCharacterAndChangeInPlace) {
    CControl& lv = form_->Add(ControlKind::ListView, "lvwPWMTable");
    for (const char* caption : {"PWM", "RPM", "Ratio", " ", "PWM"})
        lv.AddColumn({caption, 600, 0});
    lv.AddRow({"255", "2600", "100.00%", "", ""});
    lv.AddRow({"===", "===", "=====", "", ""});
    lv.SetCell(0, 3, kTableBar);
    lv.SetCell(1, 3, kTableBar);
    lv.SetCell(0, 4, "248");
    lv.SetCell(0, 1, "45\xB0"); // a code-page text next to the UTF-8 one
    EXPECT_EQ(Cell(lv, 0, 3), L"\x2551");
    EXPECT_EQ(Cell(lv, 1, 3), L"\x2551");
    EXPECT_EQ(Cell(lv, 0, 4), L"248");
    EXPECT_EQ(Cell(lv, 0, 1), L"45\x00B0");
    EXPECT_EQ(Cell(lv, 1, 2), L"=====");
    EXPECT_EQ(SendMessageW(H(lv), LVM_GETITEMCOUNT, 0, 0), 2);
}

TEST_F(Win32ListAndOrderTest, ButtonsKeepTheOrderTheApplicationGives) {
    CControl& frame = form_->Add(ControlKind::Frame, "fraTranqo", 0);
    frame.Move(0, 0, 3000, 3000);
    CControl& stop = form_->Add(ControlKind::Button, "btnStopCalibrate", 0);
    CControl& calibrate = form_->Add(ControlKind::Button, "btnCalibrate", 0);
    for (CControl* b : {&stop, &calibrate})
        b->Move(120, 2500, 1590, 360);
    calibrate.ZOrder(0);
    EXPECT_TRUE(InFront(H(calibrate), H(stop)));
    EXPECT_TRUE(InFront(H(stop), H(frame))) << "a button lies in front of its frame";
    stop.ZOrder(0);
    EXPECT_TRUE(InFront(H(stop), H(calibrate)));
    // The covered one leaves the front one's place alone when it repaints.
    calibrate.SetEnabled(false);
    calibrate.SetEnabled(true);
    EXPECT_TRUE(GetWindowLongA(H(calibrate), GWL_STYLE) & WS_CLIPSIBLINGS);
    calibrate.ZOrder(0);
    EXPECT_TRUE(InFront(H(calibrate), H(stop)));
    CControl& pic = form_->Add(ControlKind::PictureBox, "picCalibrate", 0);
    pic.Move(300, 1700, 2100, 2100);
    pic.ZOrder(1);
    EXPECT_TRUE(GetWindowLongA(H(pic), GWL_STYLE) & WS_CLIPSIBLINGS)
        << "a graph sent back stays behind what lies over it";
    EXPECT_TRUE(InFront(H(calibrate), H(pic)));
}

} // namespace
