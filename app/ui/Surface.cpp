#include "app/ui/Surface.h"

#include <algorithm>

namespace zaza {

CMemorySurface::CMemorySurface(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0) {}

Pixel CMemorySurface::Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0xFFFFFFFFu;
    return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

void CMemorySurface::Set(int x, int y, Pixel colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] =
        colour & 0xFFFFFFu;
}

void CMemorySurface::Line(int x1, int y1, int x2, int y2, Pixel colour) {
    // Both ends beyond the same edge: no pixel of the line can land inside.
    if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) || (x1 >= width_ && x2 >= width_) ||
        (y1 >= height_ && y2 >= height_))
        return;
    TraceLine(x1, y1, x2, y2, [&](int x, int y) { Set(x, y, colour); });
}

void CMemorySurface::Fill(int left, int top, int right, int bottom, Pixel colour) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_);
    bottom = std::min(bottom, height_);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            Set(x, y, colour);
}

void CMemorySurface::Blit(int dx, int dy, int width, int height, ISurface& source, int sx, int sy,
                          BlitOp op) {
    // Read the source area first so that moves within one surface are safe.
    std::vector<Pixel> area(static_cast<size_t>(std::max(width, 0)) *
                            static_cast<size_t>(std::max(height, 0)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            area[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                source.Get(sx + x, sy + y);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Pixel p =
                area[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            if (p == 0xFFFFFFFFu) continue; // outside the source: nothing to copy
            if (op == BlitOp::Or)
                Set(dx + x, dy + y, Get(dx + x, dy + y) | p);
            else
                Set(dx + x, dy + y, p);
        }
    }
}

} // namespace zaza
