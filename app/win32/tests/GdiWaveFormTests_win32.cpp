#include "app/ui/Controls.h"
#include "app/win32/GdiSurface.h"
#include "app/ui/classWaveForm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace zaza;

// Controls without windows whose surfaces are real memory device contexts.
class CGdiBackend : public CHeadlessBackend {
public:
    std::unique_ptr<ISurface> CreateSurface(int w, int h) override {
        return CreateGdiSurface(w, h);
    }
};

struct Chart {
    explicit Chart(IControlBackend& backend) : form(backend, "frmMain"), chart(backend) {
        form.SetTwipsPerPixel(15, 15);
        box = &form.Add(ControlKind::PictureBox, "picVoltWaveForm", 0);
        box->Move(0, 0, 80 * 15, 33 * 15); // odd: drawn on 32 rows
        chart.Name(*box);
        chart.SetBaseLine(3.3f);
        chart.SetMax(3.96f);
        chart.SetMin(2.64f);
        chart.SetHiLimit(3.63f);
        chart.SetLoLimit(2.97f);
    }
    CForm form;
    classWaveForm chart;
    CControl* box;
};

TEST(GdiWaveForm, MemoryDCsDrawTheSamePixelsAsTheHeadlessSurfaces) {
    CHeadlessBackend memory;
    CGdiBackend gdi;
    Chart a(memory), b(gdi);
    // A gentle trace (at most one row per point) with a flat stretch, over the
    // centre line and both limit lines.
    for (int i = 0; i < 120; ++i) {
        const float v = 3.3f + 0.4f * static_cast<float>(std::sin(i / 12.0));
        a.chart.AddPoint(v);
        b.chart.AddPoint(v);
    }
    int differing = 0, green = 0;
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 80; ++x) {
            const Pixel pa = a.box->Canvas().Get(x, y), pb = b.box->Canvas().Get(x, y);
            differing += pa != pb;
            green += (pb & 0x00FF00) == 0x00FF00;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(green, 70); // the trace is there
    EXPECT_EQ(b.box->Canvas().Get(5, 16), classWaveForm::kCentreColour);
}

TEST(GdiWaveForm, SteepSegmentStaysInTheTwoRightColumns) {
    CGdiBackend gdi;
    Chart c(gdi);
    c.chart.AddPoint(3.9f);
    c.chart.AddPoint(2.7f);
    const ISurface& s = c.box->Canvas();
    const int from = WaveRow32(c.chart.ScaleValue(3.9f));
    const int to = WaveRow32(c.chart.ScaleValue(2.7f));
    ASSERT_LT(from + 4, to);
    EXPECT_EQ(s.Get(78, from) & 0x00FF00, 0x00FF00u);
    EXPECT_NE(s.Get(79, to) & 0x00FF00, 0x00FF00u); // the end point is left out
    for (int y = from; y < to; ++y) {
        const bool lit =
            (s.Get(78, y) & 0x00FF00) == 0x00FF00 || (s.Get(79, y) & 0x00FF00) == 0x00FF00;
        EXPECT_TRUE(lit) << y;
    }
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 77; ++x)
            EXPECT_NE(s.Get(x, y) & 0x00FF00, 0x00FF00u) << x << "," << y;
}

TEST(GdiWaveForm, EveryGdiObjectIsReleased) {
    const long before = GdiObjectsAlive();
    {
        CGdiBackend gdi;
        Chart c(gdi);
        const long attached = GdiObjectsAlive();
        for (int i = 0; i < 50; ++i) {
            c.chart.AddPoint(3.3f + i * 0.01f);
            c.chart.Clear(); // a brush per call, released again
            c.chart.SetHiLimit(3.6f);
            c.chart.Fresh();
        }
        EXPECT_EQ(GdiObjectsAlive(), attached);
        c.chart.Name(*c.box); // the earlier surfaces go
        EXPECT_EQ(GdiObjectsAlive(), attached);
    }
    EXPECT_EQ(GdiObjectsAlive(), before);
}

} // namespace
