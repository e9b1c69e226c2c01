// The styled push button's face by state, and the control as the
// application uses it: Caption, Enabled, Click and the mouse-button events.
#include "app/ui/Controls.h"
#include "app/ui/StyledButton.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace zaza;

int Brightness(Pixel p) {
    return static_cast<int>((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF));
}

TEST(StyledButtonTest, StateFollowsEnablingHoverAndTheHeldButton) {
    const struct {
        bool enabled, hot, held;
        ButtonState state;
    } cases[] = {
        {true, false, false, ButtonState::Normal},  {true, true, false, ButtonState::Hot},
        {true, true, true, ButtonState::Pressed},   {true, false, true, ButtonState::Hot},
        {false, true, true, ButtonState::Disabled}, {false, false, false, ButtonState::Disabled},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StyledButtonStateOf(c.enabled, c.hot, c.held), c.state)
            << c.enabled << c.hot << c.held;
}

// Raised faces are lighter at the top, a pressed one is sunk (lighter at
// the bottom), a disabled one is flat; the rim frames every face and the
// hover highlight is told apart from the resting face.
TEST(StyledButtonTest, FacesShowTheirState) {
    const struct {
        ButtonState state;
        int shade; // sign of top minus bottom brightness
    } cases[] = {{ButtonState::Normal, 1},
                 {ButtonState::Hot, 1},
                 {ButtonState::Pressed, -1},
                 {ButtonState::Disabled, 0}};
    Pixel centre[4] = {};
    for (const auto& c : cases) {
        CMemorySurface s(106, 24);
        DrawStyledButton(s, c.state);
        const ButtonLook look = StyledButtonLook(c.state);
        const int diff = Brightness(s.Get(50, 2)) - Brightness(s.Get(50, 22));
        EXPECT_EQ((diff > 0) - (diff < 0), c.shade) << static_cast<int>(c.state);
        for (auto xy : {std::pair<int, int>{50, 0}, {50, 23}, {0, 12}, {105, 12}})
            EXPECT_EQ(s.Get(xy.first, xy.second), look.rim);
        EXPECT_NE(s.Get(0, 0), look.rim) << "cut corner";
        centre[static_cast<int>(c.state)] = s.Get(50, 12);
    }
    EXPECT_NE(centre[0], centre[1]) << "hover lights the face";
    // A tiny surface is drawn without failing.
    CMemorySurface tiny(1, 1);
    DrawStyledButton(tiny, ButtonState::Hot);
}

TEST(StyledButtonTest, ControlOffersCaptionEnablingClickAndMouseButtons) {
    CHeadlessBackend backend;
    CForm form(backend, "frmMain");
    CControl& btn = form.Add(ControlKind::StyledButton, "btnCalibrate", 0);
    btn.SetCaption("Calibrate");
    int clicks = 0;
    std::vector<int> downs;
    btn.Click = [&] { ++clicks; };
    btn.MouseDown = [&](const MouseEvent& e) { downs.push_back(e.button); };
    MouseEvent right;
    right.button = kRightButton;
    btn.DoClick();
    btn.DoMouse(0, right);
    btn.SetEnabled(false);
    btn.DoClick();
    btn.DoMouse(0, right);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(downs, std::vector<int>{kRightButton});
    EXPECT_EQ(btn.Caption(), "Calibrate");
}

} // namespace
