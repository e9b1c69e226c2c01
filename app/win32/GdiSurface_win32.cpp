#include "app/win32/GdiSurface.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace zaza {

namespace {

std::atomic<long> g_alive{0};

template <typename H> H Counted(H handle) {
    if (handle) ++g_alive;
    return handle;
}

void DeleteCounted(HGDIOBJ object) {
    if (object && DeleteObject(object)) --g_alive;
}

// The DIB keeps pixels as 0x00RRGGBB; the application's colours are 0x00BBGGRR.
inline uint32_t Swap(uint32_t c) {
    return (c & 0x0000FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu);
}

class CGdiSurface : public ISurface {
public:
    CGdiSurface(int width, int height) : width_(std::max(width, 0)), height_(std::max(height, 0)) {
        dc_ = Counted(CreateCompatibleDC(nullptr));
        BITMAPINFO bi;
        std::memset(&bi, 0, sizeof bi);
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = std::max(width_, 1);
        bi.bmiHeader.biHeight = -std::max(height_, 1); // top-down rows
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_ = Counted(CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
        bits_ = static_cast<uint32_t*>(bits);
        if (dc_ && bitmap_) {
            oldBitmap_ = SelectObject(dc_, bitmap_);
            std::memset(bits_, 0,
                        sizeof(uint32_t) * static_cast<size_t>(std::max(width_, 1)) *
                            static_cast<size_t>(std::max(height_, 1)));
        }
    }
    ~CGdiSurface() override {
        if (dc_ && oldBitmap_) SelectObject(dc_, oldBitmap_);
        DeleteCounted(bitmap_);
        if (dc_ && DeleteDC(dc_)) --g_alive;
    }
    CGdiSurface(const CGdiSurface&) = delete;
    CGdiSurface& operator=(const CGdiSurface&) = delete;

    HDC Dc() const { return dc_; }
    int Width() const override { return width_; }
    int Height() const override { return height_; }

    void Line(int x1, int y1, int x2, int y2, Pixel colour) override {
        if (!bits_) return;
        POINT before;
        MoveToEx(dc_, x1, y1, &before);
        HPEN pen = Counted(CreatePen(PS_SOLID, 0, colour & 0xFFFFFF));
        HGDIOBJ old = SelectObject(dc_, pen);
        LineTo(dc_, x2, y2);
        SelectObject(dc_, old);
        MoveToEx(dc_, before.x, before.y, nullptr);
        DeleteCounted(pen);
    }

    void Fill(int left, int top, int right, int bottom, Pixel colour) override {
        if (!bits_) return;
        HBRUSH brush = Counted(CreateSolidBrush(colour & 0xFFFFFF));
        RECT r{left, top, right, bottom};
        FillRect(dc_, &r, brush);
        DeleteCounted(brush);
    }

    void Blit(int dx, int dy, int width, int height, ISurface& source, int sx, int sy,
              BlitOp op) override {
        if (!bits_) return;
        if (auto* gdi = dynamic_cast<CGdiSurface*>(&source)) {
            BitBlt(dc_, dx, dy, width, height, gdi->dc_, sx, sy,
                   op == BlitOp::Or ? SRCPAINT : SRCCOPY);
            return;
        }
        GdiFlush();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Pixel p = source.Get(sx + x, sy + y);
                if (p == 0xFFFFFFFFu) continue;
                Set(dx + x, dy + y, op == BlitOp::Or ? (Get(dx + x, dy + y) | p) : p);
            }
    }

    Pixel Get(int x, int y) const override {
        if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0xFFFFFFFFu;
        GdiFlush();
        return Swap(
            bits_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] &
            0xFFFFFFu);
    }

    void Set(int x, int y, Pixel colour) override {
        if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
        GdiFlush();
        bits_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] =
            Swap(colour & 0xFFFFFFu);
    }

private:
    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    uint32_t* bits_ = nullptr;
};

} // namespace

std::unique_ptr<ISurface> CreateGdiSurface(int width, int height) {
    return std::make_unique<CGdiSurface>(width, height);
}

void* GdiSurfaceDC(ISurface& surface) {
    auto* gdi = dynamic_cast<CGdiSurface*>(&surface);
    return gdi ? gdi->Dc() : nullptr;
}

long GdiObjectsAlive() {
    return g_alive.load();
}

} // namespace zaza
