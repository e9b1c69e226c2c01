#include "app/Assets.h"

namespace zaza {

bool PictureSize(const std::string& name, int& width, int& height) {
    if (name == "PIC_GRID") {
        width = kGridWidth;
        height = kGridHeight;
        return true;
    }
    return false;
}

void DrawPicture(const std::string& name, ISurface& s) {
    if (name == "PIC_GRID") {
        s.Fill(0, 0, s.Width(), s.Height(), kGridBack);
        for (int x = kGridStep - 1; x < s.Width(); x += kGridStep)
            s.Line(x, 0, x, s.Height(), kGridLine);
        for (int y = kGridStep - 1; y < s.Height(); y += kGridStep)
            s.Line(0, y, s.Width(), y, kGridLine);
    }
}

} // namespace zaza
