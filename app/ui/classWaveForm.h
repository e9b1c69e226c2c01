// Scrolling strip chart drawn into a picture box: every new value moves the
// trace one pixel to the left and adds a segment at the right edge, over a
// background of the grid picture, a centre line and two limit lines. All
// drawing happens on four off-screen surfaces (grid, background, trace and
// compose); the target sees only whole composed pictures, so it never
// flickers. The trace surface itself is the history: no list of points.
#pragma once

#include "app/ui/Controls.h"
#include "app/ui/Surface.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace zaza {

class classWaveForm {
public:
    static constexpr Pixel kCentreColour = Rgb(192, 192, 64);
    static constexpr Pixel kLimitColour = Rgb(192, 0, 0);
    static constexpr Pixel kTraceColour = Rgb(0, 255, 0);
    static constexpr Pixel kBlack = Rgb(0, 0, 0);

    // The backend supplies the surfaces and the grid picture; doEvents lets
    // window events run after each drawing step (may be empty).
    explicit classWaveForm(IControlBackend& backend,
                           std::function<void()> doEvents = std::function<void()>());
    classWaveForm(const classWaveForm&) = delete;
    classWaveForm& operator=(const classWaveForm&) = delete;

    // nullptr until Name has been written.
    ISurface* BackgroundDC() const { return background_.get(); }
    int32_t Height() const { return height_; }
    int32_t Width() const { return width_; }

    float BaseLine() const { return baseLine_; }
    // Sets the reference value and gives Max, Min, HiLimit and LoLimit that are
    // still exactly 0 the defaults 1.2, 0.8, 1.1 and 0.9 times the value.
    void SetBaseLine(float value);
    float HiLimit() const { return hiLimit_; }
    void SetHiLimit(float value); // redraws the background
    float LoLimit() const { return loLimit_; }
    void SetLoLimit(float value); // redraws the background
    float Max() const { return max_; }
    void SetMax(float value) { max_ = value; } // no redraw
    float Min() const { return min_; }
    void SetMin(float value) { min_ = value; } // no redraw

    // Attaches the chart to a picture box (its canvas in pixels) and builds
    // the surfaces; writing it again replaces the earlier surfaces.
    void Name(CControl& target);

    // Scrolls the trace one pixel and draws the value at the right edge.
    void AddPoint(float value);
    // Erases the trace and shows the bare background.
    void Clear();
    // Shows the background with the trace again.
    void Fresh();

    // The row of a value: Max at row 0, Min at row Height - 1, linear between,
    // computed in single precision.
    float ScaleValue(float value) const;

private:
    void DrawBackground();
    void DrawCentreLine();
    void Compose();
    void Events();

    IControlBackend& backend_;
    std::function<void()> doEvents_;
    float baseLine_ = 0;
    float hiLimit_ = 0;
    float loLimit_ = 0;
    float max_ = 0;
    float min_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::unique_ptr<ISurface> grid_;
    std::unique_ptr<ISurface> background_;
    std::unique_ptr<ISurface> trace_;
    std::unique_ptr<ISurface> compose_;
    std::unique_ptr<ISurface> gridPicture_;
    CControl* target_ = nullptr;
    int32_t previousY_ = 0;
};

// Row arithmetic of the chart: a row to a 16- or 32-bit whole number, nearest
// and halves to even. Rows beyond those ranges, and a scale without height
// (Max equal to Min), land outside every surface instead of failing.
int32_t WaveRow32(float row);
int16_t WaveRow16(float row);

} // namespace zaza
