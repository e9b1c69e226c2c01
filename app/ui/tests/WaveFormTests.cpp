#include "app/ui/Assets.h"
#include "app/ui/Controls.h"
#include "app/ui/classWaveForm.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace zaza;

constexpr Pixel kTrace = classWaveForm::kTraceColour;
constexpr Pixel kCentre = classWaveForm::kCentreColour;
constexpr Pixel kLimit = classWaveForm::kLimitColour;

// Counts the surfaces alive, to show that the chart releases what it makes.
class CCountingBackend : public CHeadlessBackend {
public:
    class CCounted : public CMemorySurface {
    public:
        CCounted(int w, int h, int& live) : CMemorySurface(w, h), live_(live) { ++live_; }
        ~CCounted() override { --live_; }

    private:
        int& live_;
    };
    std::unique_ptr<ISurface> CreateSurface(int w, int h) override {
        return std::make_unique<CCounted>(w, h, live);
    }
    int live = 0;
};

// A chart of 60 x 40 pixels (an even height) over 0.8 V .. 1.2 V around 1 V.
class WaveFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        form_.SetTwipsPerPixel(15, 15);
        box_ = &form_.Add(ControlKind::PictureBox, "picVoltWaveForm", 0);
        box_->Move(0, 0, 60 * 15, 40 * 15);
        chart_ = std::make_unique<classWaveForm>(backend_, [this] { ++events_; });
        chart_->Name(*box_);
        chart_->SetBaseLine(1.0f);
        chart_->SetMax(1.2f);
        chart_->SetMin(0.8f);
    }
    // The first row of a column where the chart shows the trace, or -1: no
    // background colour has a full green channel, so the trace's OR shows.
    int TraceRow(int x) const {
        for (int y = 0; y < 40; ++y)
            if ((box_->Canvas().Get(x, y) & 0x00FF00) == 0x00FF00) return y;
        return -1;
    }
    Pixel Grid(int x, int y) const {
        return (x % kGridStep == kGridStep - 1 || y % kGridStep == kGridStep - 1) ? kGridLine
                                                                                  : kGridBack;
    }

    CCountingBackend backend_;
    CForm form_{backend_, "frmMain"};
    CControl* box_ = nullptr;
    std::unique_ptr<classWaveForm> chart_;
    int events_ = 0;
};

TEST(WaveFormDefaults, BaseLineFillsOnlyTheUnsetScaleAndLimits) {
    CHeadlessBackend backend;
    classWaveForm fresh(backend);
    fresh.SetBaseLine(5.0f);
    EXPECT_FLOAT_EQ(fresh.Max(), 6.0f);
    EXPECT_FLOAT_EQ(fresh.Min(), 4.0f);
    EXPECT_FLOAT_EQ(fresh.HiLimit(), 5.5f);
    EXPECT_FLOAT_EQ(fresh.LoLimit(), 4.5f);

    classWaveForm preset(backend);
    preset.SetMax(10.0f);
    preset.SetLoLimit(1.0f); // before Name: kept, nothing to redraw
    preset.SetBaseLine(5.0f);
    EXPECT_FLOAT_EQ(preset.Max(), 10.0f);
    EXPECT_FLOAT_EQ(preset.LoLimit(), 1.0f);
    EXPECT_FLOAT_EQ(preset.Min(), 4.0f);
    preset.SetMin(2.0f); // a later write wins
    EXPECT_FLOAT_EQ(preset.Min(), 2.0f);
    preset.AddPoint(5.0f); // not attached yet: nothing happens, nothing breaks
    preset.Fresh();
    preset.Clear();
}

TEST_F(WaveFormTest, ValuesMapLinearlyFromMaxAtTopToMinAtBottom) {
    struct Case {
        float value;
        int row; // of the first point, drawn at column Width - 2
    } const cases[] = {
        {1.2f, 0}, {0.8f, 39}, {1.0f, 20}, {1.1f, 10}, {0.9f, 29}, {1.3f, -1}, {0.7f, -1},
    };
    for (const Case& c : cases) {
        chart_ = std::make_unique<classWaveForm>(backend_);
        chart_->Name(*box_);
        chart_->SetMax(1.2f);
        chart_->SetMin(0.8f);
        chart_->AddPoint(c.value);
        EXPECT_EQ(TraceRow(58), c.row) << c.value;
        EXPECT_EQ(TraceRow(59), -1) << "the right column stays clear for a flat segment";
    }
    EXPECT_FLOAT_EQ(chart_->ScaleValue(1.0f), 19.5f);
}

TEST_F(WaveFormTest, EachPointScrollsTheTraceOnePixelLeft) {
    chart_->AddPoint(1.1f); // row 10
    chart_->AddPoint(1.1f);
    chart_->AddPoint(0.9f); // row 29: a steep segment from row 10
    EXPECT_EQ(TraceRow(56), 10);
    EXPECT_EQ(TraceRow(57), 10);
    // The steep segment starts at the previous row in column 58 and reaches
    // towards row 29 in column 59, its end point left out.
    const ISurface& c = box_->Canvas();
    EXPECT_EQ(c.Get(58, 10) & 0x00FF00, 0x00FF00u);
    EXPECT_EQ(c.Get(59, 28) & 0x00FF00, 0x00FF00u);
    EXPECT_NE(c.Get(59, 29) & 0x00FF00, 0x00FF00u);
    for (int i = 0; i < 60; ++i)
        chart_->AddPoint(1.0f);
    for (int x = 0; x < 59; ++x)
        EXPECT_EQ(TraceRow(x), 20) << x; // the old points scrolled out
}

TEST_F(WaveFormTest, TraceIsOredOverGridCentreAndLimitLines) {
    chart_->SetHiLimit(1.1f); // row 10
    chart_->SetLoLimit(0.9f); // row 29 (29.25 rounded)
    chart_->AddPoint(1.1f);
    const ISurface& c = box_->Canvas();
    EXPECT_EQ(c.Get(58, 10), kLimit | kTrace);
    EXPECT_EQ(c.Get(3, 10), kLimit);
    EXPECT_EQ(c.Get(3, 29), kLimit);
    EXPECT_EQ(c.Get(3, 20), kCentre); // Height / 2
    EXPECT_EQ(c.Get(3, 4), Grid(3, 4));
    EXPECT_EQ(c.Get(7, 4), Grid(7, 4)); // a grid line, untouched by a black trace
    EXPECT_EQ(c.Get(59, 10), kLimit);   // the right column is clear of the flat trace
    EXPECT_NE(Grid(7, 4), kGridBack);
}

TEST_F(WaveFormTest, LimitLinesKeepTheOldScaleUntilALimitIsWrittenAgain) {
    chart_->SetHiLimit(1.1f); // row 10 on 0.8..1.2
    chart_->SetMax(1.6f);     // no redraw
    chart_->Fresh();
    EXPECT_EQ(box_->Canvas().Get(3, 10), kLimit);
    chart_->SetLoLimit(0.9f); // redraws both with the new scale
    chart_->Fresh();
    EXPECT_NE(box_->Canvas().Get(3, 10), kLimit);
    EXPECT_EQ(box_->Canvas().Get(3, WaveRow32(chart_->ScaleValue(1.1f))), kLimit);
}

TEST_F(WaveFormTest, PointAtTheTopRowMakesTheNextOneDrawAsIfItWereTheFirst) {
    chart_->AddPoint(1.2f); // row 0: remembered as "none yet"
    chart_->AddPoint(0.8f); // row 39, drawn without a segment from row 0
    const ISurface& c = box_->Canvas();
    for (int y = 1; y < 39; ++y)
        EXPECT_NE(c.Get(58, y) & 0x00FF00, 0x00FF00u) << y;
    EXPECT_EQ(c.Get(58, 39) & 0x00FF00, 0x00FF00u);
}

TEST_F(WaveFormTest, ClearShowsTheBackgroundAndKeepsTheLastRow) {
    chart_->AddPoint(1.1f); // row 10
    chart_->Clear();
    for (int x = 0; x < 60; ++x)
        EXPECT_EQ(TraceRow(x), -1);
    chart_->AddPoint(0.9f); // a segment from the remembered row 10
    EXPECT_EQ(box_->Canvas().Get(58, 10) & 0x00FF00, 0x00FF00u);
    EXPECT_FLOAT_EQ(chart_->BaseLine(), 1.0f);
}

TEST_F(WaveFormTest, FirstPointSetsAnUnsetBaseLineWithoutDefaults) {
    classWaveForm chart(backend_);
    chart.Name(*box_);
    chart.SetMax(2.0f);
    chart.SetMin(1.0f);
    chart.AddPoint(1.5f);
    EXPECT_FLOAT_EQ(chart.BaseLine(), 1.5f);
    EXPECT_FLOAT_EQ(chart.HiLimit(), 0.0f);
}

TEST_F(WaveFormTest, OddHeightDrawsOnOneRowLess) {
    CControl& odd = form_.Add(ControlKind::PictureBox, "picVoltWaveForm", 1);
    odd.Move(0, 0, 60 * 15, 41 * 15);
    odd.Canvas().Fill(0, 0, 60, 41, 0x123456);
    classWaveForm chart(backend_);
    chart.Name(odd);
    EXPECT_EQ(chart.Height(), 40);
    EXPECT_EQ(chart.Width(), 60);
    chart.SetMax(1.2f);
    chart.SetMin(0.8f);
    chart.AddPoint(0.8f);
    EXPECT_EQ(odd.Canvas().Get(58, 39) & 0x00FF00, 0x00FF00u);
    EXPECT_EQ(odd.Canvas().Get(3, 20), kCentre);
    EXPECT_EQ(odd.Canvas().Get(3, 40), 0x123456u); // the last row is never drawn
}

TEST_F(WaveFormTest, EqualMaxAndMinDrawNothingInsideAndNeverFail) {
    chart_->SetMax(1.0f);
    chart_->SetMin(1.0f);
    chart_->SetHiLimit(1.0f);
    chart_->AddPoint(1.0f);
    chart_->AddPoint(1.0f);
    for (int x = 0; x < 60; ++x)
        EXPECT_EQ(TraceRow(x), -1);
}

TEST_F(WaveFormTest, EveryDrawingStepLetsEventsRun) {
    const int before = events_;
    chart_->AddPoint(1.0f);
    chart_->Fresh();
    chart_->Clear();
    chart_->SetHiLimit(1.1f);
    EXPECT_EQ(events_ - before, 4);
}

TEST_F(WaveFormTest, SurfacesAreReleasedOnReattachAndDestruction) {
    const int attached = backend_.live; // four surfaces, plus the box's canvas
    chart_->Name(*box_);
    chart_->Name(*box_);
    EXPECT_EQ(backend_.live, attached);
    chart_.reset();
    EXPECT_EQ(backend_.live, 1); // only the picture box's own canvas
}

} // namespace
