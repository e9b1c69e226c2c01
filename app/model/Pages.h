// The main window's pages, in the order of its tab control.
#pragma once

namespace zaza {

constexpr int kMainPages = 5;
enum MainPage { kPageMonitor = 0, kPageVoltage, kPageTranqo, kPageOptions, kPageInfo };

} // namespace zaza
