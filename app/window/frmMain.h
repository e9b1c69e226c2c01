// The main window's controls: the title buttons, the tab control SSTab1 with
// its five pages (0 temperatures and fans, 1 voltages, 2 fan control,
// 3 options, 4 information) and every named control on them, laid out in
// twips on a form of the control layer.
//
// Controls are children of the form, not of a page: the controls of a page
// that is not selected are moved far to the left, out of sight (and back
// when it is selected), so that Visible stays the application's own choice.
// Panels (frames) hold the controls laid inside them the same way:
// ShowPanel hides a panel together with its controls and MovePanel moves
// them along.
#pragma once

#include "app/model/Pages.h"
#include "app/ui/Controls.h"
#include "app/ui/PanelSwitch.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zaza {

// Window geometry in pixels.
constexpr int kMainWidthPx = 580;
constexpr int kTabTopPx = 34;
constexpr int kTabLeftPx = 8;
constexpr int kTabWidthPx = kMainWidthPx - 2 * kTabLeftPx;
constexpr int kTabHeightPx = 322;         // collapsed
constexpr int kTabExpandedHeightPx = 369; // chkExpand checked
constexpr int kMainExtraHeightPx = 85;    // window height = tab height + this
// How far the controls of a hidden page or panel are moved to the left.
constexpr int kOffPageTwips = 75000;


class CMainWindow : public IPanelSwitch {
public:
    explicit CMainWindow(CForm& frm);
    ~CMainWindow() override;
    CMainWindow(const CMainWindow&) = delete;
    CMainWindow& operator=(const CMainWindow&) = delete;

    CForm& Form() const { return frm_; }

    // Shows the controls of one page and moves the others out of sight. The
    // tab control's Click (SSTab1_Click) must call it first.
    void ShowPage(int page);
    int CurrentPage() const { return current_; }
    // The page a control belongs to; -1 for one outside the tab control.
    int PageOf(const CControl& c) const;

    // A panel (frame) and the controls inside it.
    void ShowPanel(CControl& frame, bool visible) override;
    void MovePanel(CControl& frame, int left, int top);
    const std::vector<CControl*>& PanelControls(const CControl& frame) const override;

    // Building: the page and panel a new control joins.
    void AddToPage(CControl& c, int page);
    void AddToPanel(CControl& frame, CControl& c);

private:
    void Shift(CControl& c, int dx);

    CForm& frm_;
    int current_ = 0;
    std::map<const CControl*, int> pageOf_;
    std::vector<CControl*> pages_[kMainPages];
    std::map<const CControl*, std::vector<CControl*>> panels_;
    std::map<const CControl*, bool> panelShifted_;
};

// Creates every control of the main window on frm (caption, size, skin,
// title buttons, SSTab1 and its pages) and selects page 0. Events are left
// for the application to install. The returned object switches pages and
// panels and lives as long as the form.
std::unique_ptr<CMainWindow> CreateFrmMain(CForm& frm);

// The page and panel switcher CreateFrmMain made for a form, while it lives;
// nullptr for any other form.
CMainWindow* MainWindowOf(const CForm& frm);

// Resizes the tab control and the window for a tab height in pixels (the
// window is the tab height plus kMainExtraHeightPx high).
void SetTabHeight(CForm& frm, int tabHeightPx);

} // namespace zaza
