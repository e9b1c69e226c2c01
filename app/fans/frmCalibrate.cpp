#include "app/fans/frmCalibrate.h"

#include "app/model/Readouts.h"

namespace zaza {

namespace {

// The frame of a window with a caption, in pixels: border on every side,
// caption bar on top (the system's usual sizes, a little generous so that
// the list's last row and scroll bar stay inside).
constexpr int kBorderPx = 4;
constexpr int kCaptionPx = 24;
// Wide enough for the seven columns and a vertical scroll bar.
constexpr int kCalibrateWidthTwips = 5600;

const ListColumn kColumns[] = {
    {"PWM", 600, 0}, {"RPM", 750, 1}, {"Ratio", 950, 1}, {" ", 450, 2},
    {"PWM", 600, 0}, {"RPM", 750, 1}, {"Ratio", 950, 1},
};

} // namespace

int InnerWidthTwips(const CForm& frm) {
    return frm.Borderless() ? frm.Width() : frm.Width() - 2 * kBorderPx * frm.TwipsPerPixelX();
}

int InnerHeightTwips(const CForm& frm) {
    return frm.Borderless() ? frm.Height()
                            : frm.Height() - (2 * kBorderPx + kCaptionPx) * frm.TwipsPerPixelY();
}

void frmCalibrate_Load(CForm& frm, const ScreenRect& workArea) {
    frm.SetCaption("Fan Calibration");
    CControl* list = frm.Find("lvwPWMTable");
    if (!list) {
        list = &frm.Add(ControlKind::ListView, "lvwPWMTable");
        for (const ListColumn& c : kColumns)
            list->AddColumn(c);
    }
    // The whole window, frame and caption included, inside the work area, so
    // that neither the screen's edge nor the taskbar covers a part of it.
    frm.Move(workArea.left, workArea.top, kCalibrateWidthTwips, workArea.height);
    frmCalibrate_Resize(frm);
}

void frmCalibrate_Resize(CForm& frm) {
    CControl* list = frm.Find("lvwPWMTable");
    const int w = InnerWidthTwips(frm), h = InnerHeightTwips(frm);
    if (!list || w <= 0 || h <= 0) return;
    list->Move(0, 0, w - kCalibrateListMarginTwips, h - kCalibrateListMarginTwips);
}

std::string RatioText(int32_t rpm, int32_t fullSpeed) {
    if (rpm >= fullSpeed) return "100.00%";
    return Format(100.0 * rpm / fullSpeed, 2) + "%";
}

} // namespace zaza
