// Panels (frames) shown and hidden together with the controls laid inside
// them: what a page's handlers need of the window that holds the panels.
#pragma once

#include <vector>

namespace zaza {

class CControl;

class IPanelSwitch {
public:
    virtual ~IPanelSwitch() = default;
    virtual void ShowPanel(CControl& frame, bool visible) = 0;
    virtual const std::vector<CControl*>& PanelControls(const CControl& frame) const = 0;
};

} // namespace zaza
