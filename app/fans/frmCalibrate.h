// The calibration table window frmCalibrate: a modeless window at the top
// left of the screen's work area, as high as that area, holding the list view lvwPWMTable, which shows every
// measured point of a calibration run, the falling sweep in columns 0-2 and
// the rising sweep, laid against it from the bottom up, in columns 4-6.
#pragma once

#include "app/ui/Controls.h"

#include <cstdint>
#include <string>

namespace zaza {

// The separator of column 3, U+2551 (double vertical bar), in UTF-8.
constexpr const char* kTableBar = "\xE2\x95\x91";
// The list's margin to the window's inner right and bottom edges.
constexpr int kCalibrateListMarginTwips = 20;

// Builds the window's list and places the window (Form_Load) at the work
// area's top-left corner, fitted to its height (the list scrolls); the
// window stays hidden.
void frmCalibrate_Load(CForm& frm, const ScreenRect& workArea);
// Sizes the list to the window's inner area (Form_Resize); nothing when the
// inner area is empty.
void frmCalibrate_Resize(CForm& frm);
// The inner width and height of a framed window of the form's outer size, in
// twips.
int InnerWidthTwips(const CForm& frm);
int InnerHeightTwips(const CForm& frm);

// A speed as a part of the full speed, "0.00%", or "100.00%" from the full
// speed on.
std::string RatioText(int32_t rpm, int32_t fullSpeed);

} // namespace zaza
