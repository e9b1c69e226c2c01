#include "app/ui/Controls.h"
#include "app/ui/modGUI.h"

#include <gtest/gtest.h>

namespace {

using namespace zaza;

TEST(Skin, PinstripesByRowAndRimOnAllFourEdges) {
    CHeadlessBackend backend;
    CForm form(backend, "frmAbout");
    form.SetTwipsPerPixel(15, 15);
    form.Move(0, 0, 40 * 15, 30 * 15);
    ISurface& s = form.Canvas();
    ASSERT_EQ(s.Width(), 40);
    ASSERT_EQ(s.Height(), 30);
    modGUI::DrawMacStyle(s);
    const Pixel rows[4] = {0xFFFFFF, 0xEFEFEF, 0xE8E8E8, 0xEFEFEF};
    for (int y = 0; y < 30; ++y) {
        EXPECT_EQ(s.Get(0, y), rows[y % 4]) << y;
        EXPECT_EQ(s.Get(39, y), rows[y % 4]) << y;
    }
    modGUI::DrawRim(s, 5);
    struct Case {
        int x, y;
        bool rim;
    } const cases[] = {{0, 0, true},   {4, 15, true},  {5, 15, false}, {34, 15, false},
                       {35, 15, true}, {20, 4, true},  {20, 5, false}, {20, 24, false},
                       {20, 25, true}, {39, 29, true}, {20, 12, false}};
    for (const Case& c : cases)
        EXPECT_EQ(s.Get(c.x, c.y) == 0x808080, c.rim) << c.x << "," << c.y;
    EXPECT_EQ(s.Get(20, 12), rows[12 % 4]);
    // The picture stays when the window grows.
    form.Move(0, 0, 50 * 15, 30 * 15);
    EXPECT_EQ(form.Canvas().Get(0, 0), 0x808080u);
    EXPECT_EQ(form.Canvas().Width(), 50);
}

} // namespace
