#include "app/ui/modGUI.h"

namespace zaza {
namespace modGUI {

void DrawMacStyle(ISurface& s) {
    static const int grey[4] = {255, 239, 232, 239};
    for (int y = 0; y <= s.Height(); ++y) {
        const Pixel g = static_cast<Pixel>(grey[y % 4]);
        s.Line(0, y, s.Width(), y, g | g << 8 | g << 16);
    }
}

void DrawRim(ISurface& s, int width, Pixel colour) {
    const int w = s.Width(), h = s.Height();
    s.Fill(0, 0, w, width, colour);
    s.Fill(0, h - width, w, h, colour);
    s.Fill(0, 0, width, h, colour);
    s.Fill(w - width, 0, w, h, colour);
}

} // namespace modGUI
} // namespace zaza
