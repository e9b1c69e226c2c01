// Off-screen drawing surfaces: the few drawing operations the application's
// graphs and skins use, with the pixel rules of the Windows graphics device
// interface (a line leaves out its end point, a rectangle its right and bottom
// edges). CMemorySurface keeps the pixels in memory for the headless build and
// tests; the Win32 backend supplies surfaces over memory device contexts.
#pragma once

#include <cstdint>
#include <vector>

namespace zaza {

// 0xBBGGRR, as in the Windows colour form.
using Pixel = uint32_t;

enum class BlitOp { Copy, Or };

class ISurface {
public:
    virtual ~ISurface() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // A straight one-pixel line from (x1, y1) towards (x2, y2), the end point
    // left out; the pen position ends where it was before.
    virtual void Line(int x1, int y1, int x2, int y2, Pixel colour) = 0;
    // A solid rectangle: columns left..right-1, rows top..bottom-1.
    virtual void Fill(int left, int top, int right, int bottom, Pixel colour) = 0;
    // Copies width x height pixels of source at (sx, sy) to (dx, dy); source
    // and destination may be the same surface (overlapping moves are safe).
    virtual void Blit(int dx, int dy, int width, int height, ISurface& source, int sx, int sy,
                      BlitOp op) = 0;
    // The pixel at (x, y); 0xFFFFFFFF outside the surface.
    virtual Pixel Get(int x, int y) const = 0;
    virtual void Set(int x, int y, Pixel colour) = 0;
};

// Pixels in memory, black when created.
class CMemorySurface : public ISurface {
public:
    CMemorySurface(int width, int height);
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void Line(int x1, int y1, int x2, int y2, Pixel colour) override;
    void Fill(int left, int top, int right, int bottom, Pixel colour) override;
    void Blit(int dx, int dy, int width, int height, ISurface& source, int sx, int sy,
              BlitOp op) override;
    Pixel Get(int x, int y) const override;
    void Set(int x, int y, Pixel colour) override;

private:
    int width_, height_;
    std::vector<Pixel> pixels_;
};

// The pixels of a line from (x1, y1) to (x2, y2) without its end point, in
// drawing order, calling plot(x, y) for each: the rule both kinds of surface
// follow, so that the headless pictures match the real ones.
template <typename Plot> void TraceLine(int x1, int y1, int x2, int y2, Plot plot) {
    const int dx = x2 > x1 ? x2 - x1 : x1 - x2;
    const int dy = y2 > y1 ? y2 - y1 : y1 - y2;
    const int sx = x2 > x1 ? 1 : -1;
    const int sy = y2 > y1 ? 1 : -1;
    if (dx >= dy) {
        int err = dx / 2;
        int y = y1;
        for (int x = x1, i = 0; i < dx; ++i, x += sx) {
            plot(x, y);
            err -= dy;
            if (err < 0) {
                y += sy;
                err += dx;
            }
        }
    } else {
        int err = dy / 2;
        int x = x1;
        for (int y = y1, i = 0; i < dy; ++i, y += sy) {
            plot(x, y);
            err -= dx;
            if (err < 0) {
                x += sx;
                err += dy;
            }
        }
    }
}

} // namespace zaza
