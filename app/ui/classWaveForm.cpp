#include "app/ui/classWaveForm.h"

#include <cmath>

namespace zaza {

namespace {
// Far enough outside any surface, and small enough that a line from there
// stays cheap to reject.
constexpr float kOffSurface = -32768.0f;
} // namespace

int32_t WaveRow32(float row) {
    if (std::isnan(row)) return static_cast<int32_t>(kOffSurface);
    const float r = std::nearbyint(row);
    if (r <= -2147483648.0f) return INT32_MIN;
    if (r >= 2147483647.0f) return INT32_MAX;
    return static_cast<int32_t>(r);
}

int16_t WaveRow16(float row) {
    if (std::isnan(row)) return static_cast<int16_t>(kOffSurface);
    const float r = std::nearbyint(row);
    if (r <= -32768.0f) return INT16_MIN;
    if (r >= 32767.0f) return INT16_MAX;
    return static_cast<int16_t>(r);
}

classWaveForm::classWaveForm(IControlBackend& backend, std::function<void()> doEvents)
    : backend_(backend), doEvents_(std::move(doEvents)) {
    gridPicture_ = backend_.LoadPicture("PIC_GRID");
}

void classWaveForm::Events() {
    if (doEvents_) doEvents_();
}

void classWaveForm::SetBaseLine(float value) {
    baseLine_ = value;
    if (max_ == 0) max_ = value * 1.2f;
    if (min_ == 0) min_ = value * 0.8f;
    if (hiLimit_ == 0) hiLimit_ = value * 1.1f;
    if (loLimit_ == 0) loLimit_ = value * 0.9f;
}

void classWaveForm::SetHiLimit(float value) {
    hiLimit_ = value;
    DrawBackground();
}

void classWaveForm::SetLoLimit(float value) {
    loLimit_ = value;
    DrawBackground();
}

float classWaveForm::ScaleValue(float value) const {
    const float top = static_cast<float>(height_ - 1);
    const float row = top + (0.0f - top) * (value - min_) / (max_ - min_);
    // Max equal to Min gives no scale at all: such a value is drawn nowhere.
    return std::isfinite(row) ? row : kOffSurface;
}

void classWaveForm::DrawCentreLine() {
    const int32_t mid = WaveRow32(static_cast<float>(height_) / 2.0f);
    background_->Line(0, mid, width_, mid, kCentreColour);
}

void classWaveForm::Name(CControl& target) {
    target_ = &target;
    ISurface& canvas = target.Canvas();
    width_ = canvas.Width();
    height_ = canvas.Height();
    // A second attachment starts from a fresh grid picture: the first one was
    // handed to the grid surface. The earlier surfaces are released here.
    if (!gridPicture_) gridPicture_ = backend_.LoadPicture("PIC_GRID");
    grid_ = std::move(gridPicture_);
    if (!grid_) grid_ = backend_.CreateSurface(width_, height_); // no grid: black
    background_ = backend_.CreateSurface(width_, height_);
    background_->Blit(0, 0, width_, height_, *grid_, 0, 0, BlitOp::Copy);
    if (height_ % 2 != 0) --height_;
    DrawCentreLine();
    trace_ = backend_.CreateSurface(width_, height_);
    compose_ = backend_.CreateSurface(width_, height_);
    previousY_ = 0;
    canvas.Blit(0, 0, width_, height_, *compose_, 0, 0, BlitOp::Copy);
    target.Refresh();
    Events();
}

void classWaveForm::DrawBackground() {
    if (!background_) return;
    background_->Blit(0, 0, width_, height_, *grid_, 0, 0, BlitOp::Copy);
    const int32_t yHi = WaveRow32(ScaleValue(hiLimit_));
    const int32_t yLo = WaveRow32(ScaleValue(loLimit_));
    DrawCentreLine();
    background_->Line(0, yHi, width_, yHi, kLimitColour);
    background_->Line(0, yLo, width_, yLo, kLimitColour);
    Events();
}

void classWaveForm::AddPoint(float value) {
    if (!trace_) return;
    if (baseLine_ == 0) baseLine_ = value;
    trace_->Blit(0, 0, width_ - 1, height_, *trace_, 1, 0, BlitOp::Copy);
    trace_->Line(width_ - 1, 0, width_ - 1, height_, kBlack);
    const float y = ScaleValue(value);
    if (previousY_ == 0) previousY_ = WaveRow32(y);
    trace_->Line(width_ - 2, previousY_, width_ - 1, WaveRow16(y), kTraceColour);
    previousY_ = WaveRow32(y);
    Compose();
}

void classWaveForm::Compose() {
    compose_->Blit(0, 0, width_, height_, *background_, 0, 0, BlitOp::Copy);
    compose_->Blit(0, 0, width_, height_, *trace_, 0, 0, BlitOp::Or);
    target_->Canvas().Blit(0, 0, width_, height_, *compose_, 0, 0, BlitOp::Copy);
    target_->Refresh();
    Events();
}

void classWaveForm::Clear() {
    if (!trace_) return;
    trace_->Fill(0, 0, width_, height_, kBlack);
    target_->Canvas().Blit(0, 0, width_, height_, *background_, 0, 0, BlitOp::Copy);
    target_->Refresh();
    Events();
}

void classWaveForm::Fresh() {
    if (!trace_) return;
    Compose();
}

} // namespace zaza
