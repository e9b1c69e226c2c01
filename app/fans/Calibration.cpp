#include "app/fans/Calibration.h"

#include "app/model/Readouts.h"
#include "app/fans/FanControl.h"
#include "app/board/FlatBinding.h"
#include "app/readings/Monitoring.h"
#include "app/model/Settings.h"
#include "app/fans/frmCalibrate.h"

#include <cmath>
#include <string>
#include <utility>

namespace zaza {

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr Colour kFallingColour = 255;  // red
constexpr Colour kRisingColour = 65535; // yellow
constexpr Colour kGraphBack = Rgb(0, 0, 0);
constexpr Colour kGraphGrid = Rgb(48, 48, 48);
constexpr Colour kJustCalibratedBack = 0xD0FFFF;
constexpr Colour kCalibratedText = 0x800000;
// The plotting area in pixels: 127 wide from x = 7, 120 high above y = 134.
constexpr int kPlotLeft = 7, kPlotWidth = 127, kPlotBottom = 134, kPlotHeight = 120;

int16_t ToInt16(double v) {
    long r = RoundHalfEven(v);
    if (r > INT16_MAX) r = INT16_MAX;
    if (r < INT16_MIN) r = INT16_MIN;
    return static_cast<int16_t>(r);
}

// Rounded to single precision through memory, so that no wider register
// precision survives (the 32-bit build computes on the x87 unit).
float Single(double v) {
    volatile float f = static_cast<float>(v);
    return f;
}

std::string Seconds(uint64_t milliseconds) {
    return Format(static_cast<double>(milliseconds) / 1000.0, 2) + "s";
}

// The empty graph: a dark plotting area with a grid of quarters.
void ClearGraph(ISurface& s) {
    s.Fill(0, 0, s.Width(), s.Height(), kGraphBack);
    for (int k = 0; k <= 4; ++k) {
        const int y = kPlotBottom - kPlotHeight * k / 4;
        const int x = kPlotLeft + kPlotWidth * k / 4;
        s.Line(kPlotLeft, y, kPlotLeft + kPlotWidth + 1, y, kGraphGrid);
        s.Line(x, kPlotBottom - kPlotHeight, x, kPlotBottom + 1, kGraphGrid);
    }
}

const char kQuestion[] = "Calibration process may take few minutes to finish,\r\n"
                         "You are able to stop the process anytime by click the button 'Stop',\r\n"
                         "Do you wish to continue?";

} // namespace

void WaitSeconds(CEventLoop& loop, double seconds) {
    const long sleeps = static_cast<long>(std::floor(seconds * 1000.0 / kWaitSliceMs)) + 1;
    for (long k = 0; k < sleeps; ++k) {
        loop.Clock().Sleep(kWaitSliceMs);
        loop.DoEvents();
    }
}

MeasuredPoint MeasurePoint(CEventLoop& loop, CMonitoring& monitoring, int n, int duty,
                           Sweep sweep) {
    quarn::veHwMonSetFanSpeed(static_cast<int16_t>(n + 1), static_cast<int16_t>(duty));
    loop.DoEvents();
    WaitSeconds(loop, sweep == Sweep::Falling ? 0.3 : 0.5);
    int32_t rpm = monitoring.AverageFanSpeed(n, kCalibrationReadings);
    if (rpm < 0) rpm = 0;
    MeasuredPoint p;
    p.PWM = static_cast<int16_t>(duty);
    (sweep == Sweep::Falling ? p.DownRPM : p.UpRPM) = rpm;
    return p;
}

std::array<double, 5> CalibrationBreakpoints(int maxPwm) {
    return {static_cast<double>(maxPwm), maxPwm / 2.0, maxPwm / 4.0, maxPwm / 8.0, 0.0};
}

std::vector<int> SweepDuties(int maxPwm, Sweep sweep) {
    std::vector<int> duties;
    if (maxPwm <= 0) return duties;
    const std::array<double, 5> bp = CalibrationBreakpoints(maxPwm);
    if (sweep == Sweep::Falling) {
        for (int i = 0; i < 4; ++i) {
            int step = ToInt16(bp[i] / 25 * -1);
            if (step == 0) step = -1; // a scale too small for 25 steps a segment
            const long to = RoundHalfEven(bp[i + 1]);
            for (long d = RoundHalfEven(bp[i]); d >= to; d += step)
                duties.push_back(static_cast<int>(d));
        }
    } else {
        for (int a = 4; a >= 1; --a) {
            int step = ToInt16(bp[a - 1] / 25);
            if (step == 0) step = 1;
            const long to = RoundHalfEven(bp[a - 1]);
            for (long d = RoundHalfEven(bp[a]); d <= to; d += step)
                duties.push_back(static_cast<int>(d));
        }
    }
    return duties;
}

GraphPoint CalibrationPoint(const FanTableEntry& table, int duty, bool logarithmic, bool rising,
                            int maxPwm, int32_t fullSpeed, int twipsPerPixelX, int twipsPerPixelY) {
    double x;
    if (!logarithmic)
        x = duty / (maxPwm / 127.0) + kPlotLeft;
    else if (duty < 2)
        x = kPlotLeft;
    else
        x = std::log(static_cast<double>(duty)) * 127.0 / std::log(static_cast<double>(maxPwm)) +
            kPlotLeft;
    const std::vector<int32_t>& column = rising ? table.UpRPM : table.DownRPM;
    const int32_t rpm =
        duty >= 0 && duty < static_cast<int>(column.size()) ? column[static_cast<size_t>(duty)] : 0;
    const double y =
        kPlotBottom - (fullSpeed > 0 ? static_cast<double>(rpm) / fullSpeed * kPlotHeight : 0.0);
    GraphPoint p;
    p.x = static_cast<int32_t>(RoundHalfEven(x * twipsPerPixelX));
    p.y = static_cast<int32_t>(RoundHalfEven(y * twipsPerPixelY));
    return p;
}

void FillUpTable(FanTableEntry& table) {
    std::vector<int32_t>& down = table.DownRPM;
    const int last = static_cast<int>(down.size()) - 1;
    if (table.PWM.size() < down.size()) table.PWM.resize(down.size(), 0);
    int i = last;
    while (i > 1) {
        if (down[i] != 0) {
            --i;
            continue;
        }
        // A gap at the top has no upper neighbour to draw the line from.
        if (i == last) return;
        int j = i - 1;
        while (j > 0 && down[j] <= 0)
            --j;
        const int32_t upper = down[i + 1];
        const float slope = Single(static_cast<double>(upper - down[j]) / (i + 1 - j));
        for (int k = i; k >= j + 1; --k) {
            table.PWM[k] = static_cast<int16_t>(k);
            // The drop is a single-precision product (exact in double before
            // its rounding), the difference is exact.
            const float drop = Single(static_cast<double>(i + 1 - k) * slope);
            down[k] = static_cast<int32_t>(RoundHalfEven(upper - static_cast<double>(drop)));
        }
        i = j - 1;
    }
}

int16_t FindMinPWM(const FanTableEntry& table) {
    for (int i = static_cast<int>(table.DownRPM.size()) - 1; i >= 0; --i)
        if (table.DownRPM[i] == 0) return static_cast<int16_t>(i + 1);
    return 0;
}

int16_t FindStartUpPWM(const FanTableEntry& table) {
    for (size_t i = 0; i < table.UpRPM.size(); ++i)
        if (table.UpRPM[i] > 0) return static_cast<int16_t>(i);
    return static_cast<int16_t>(table.UpRPM.size());
}

CalibrationFault CheckSweeps(const FanTableEntry& table) {
    if (table.DownRPM.empty() || table.DownRPM.back() <= 0)
        return CalibrationFault::NoSpeedAtFullDuty;
    if (FindStartUpPWM(table) >= static_cast<int>(table.UpRPM.size()))
        return CalibrationFault::NeverStarted;
    return CalibrationFault::None;
}

CCalibration::CCalibration(CalibrationContext context)
    : c_(std::move(context)), shell_(c_.shell) {
    frm_ = std::make_unique<CForm>(c_.frm.Backend(), "frmCalibrate");
    frmCalibrate_Load(*frm_, shell_.WorkAreaTwips());
    // Closing the window only hides it: the hidden gesture shows it again.
    frm_->Close = [this] { frm_->SetVisible(false); };
    CForm& main = c_.frm;
    for (int n = 0; n < kFanSlots; ++n) {
        if (CControl* b = main.Find("btnCalibrate", n)) {
            // Stop lies under Calibrate until a run brings it to the front.
            b->ZOrder(0);
            b->Click = [this, n] { btnCalibrate_Click(n); };
            b->MouseDown = [this, n](const MouseEvent& e) { btnCalibrate_MouseDown(n, e); };
        }
        if (CControl* b = main.Find("btnStopCalibrate", n))
            b->Click = [this, n] { btnStopCalibrate_Click(n); };
        if (CControl* b = main.Find("btnCloseCalibrate", n))
            b->Click = [this, n] { btnCloseCalibrate_Click(n); };
    }
}

CCalibration::~CCalibration() = default;

void CCalibration::Log(int n, const std::string& text) {
    const auto& fans = c_.tables.FanInfo;
    const std::string label = n >= 0 && n < static_cast<int>(fans.size()) ? fans[n].Label : "";
    if (c_.Log) c_.Log(label + text, 1);
}

namespace {

// The protection timer's rule: fan n is held at full duty while a
// temperature it is paired with (by label) is above its limit.
bool ProtectionHolds(const AppTables& tables, int n) {
    static const struct {
        const char* prefix;
        float celsius;
    } kLimits[] = {{"CPU", 80.0f}, {"SYS", 60.0f}, {"PWR", 70.0f}};
    for (int t = 0; t < static_cast<int>(tables.TempInfo.size()); ++t) {
        const TempInfoEntry& temp = tables.TempInfo[t];
        if (!temp.Exists || FanIndexOfTemp(tables, t) != n) continue;
        for (const auto& l : kLimits)
            if (temp.ChipLabel.compare(0, 3, l.prefix) == 0 && temp.Value > l.celsius) return true;
    }
    return false;
}

} // namespace

void CCalibration::StopIfProtected(int n) {
    // A sweep would hold an overheating fan below full duty for a minute and
    // more: the run ends as a stop does (nothing stored), and the protection
    // keeps the fan at full.
    if (stopRequested_ || !ProtectionHolds(c_.tables, n)) return;
    stopRequested_ = true;
    Log(n, ".Calibration.Protection");
}

bool CCalibration::Halted() const {
    // A program that is ending sends no more duties: its fans are at full.
    return stopRequested_ || Closing() || c_.loop.QuitRequested();
}

void CCalibration::Draw(int n, const FanTableEntry& table, int duty, bool rising) {
    CForm& main = c_.frm;
    CControl& pic = main("picCalibrate", n);
    const FanInfoEntry& fan = c_.tables.FanInfo[n];
    const CControl* logBox = main.Find("chkLogarithm");
    const int tx = main.TwipsPerPixelX(), ty = main.TwipsPerPixelY();
    const GraphPoint p = CalibrationPoint(table, duty, logBox && logBox->Checked() != 0, rising,
                                          fan.MaxPWM, fan.FullSpeed, tx, ty);
    if (!penSet_) {
        pen_ = p;
        penSet_ = true;
    }
    auto px = [](int32_t twips, int perPixel) {
        return static_cast<int>(RoundHalfEven(static_cast<double>(twips) / perPixel));
    };
    pic.Canvas().Line(px(pen_.x, tx), px(pen_.y, ty), px(p.x, tx), px(p.y, ty),
                      rising ? kRisingColour : kFallingColour);
    pen_ = p;
    pic.Refresh();
}

void CCalibration::btnCalibrate_Click(int n) {
    // One run at a time; the button of the fan under calibration lies
    // behind its Stop button but stays enabled.
    if (running_ >= 0 || Closing()) return;
    // A run lasts minutes and lets window events run. Started from inside a
    // timer's handler (a click that arrived while the fan readings let
    // events run) it would hold that timer for the whole run: no fan would
    // be read, so none that stalls would be restarted. Such a click starts
    // the run once the handler is done.
    for (const CTimer* t : c_.timers)
        if (t->Running()) {
            c_.loop.Post([this, n] { btnCalibrate_Click(n); });
            return;
        }
    AppTables& tables = c_.tables;
    if (n < 0 || n >= static_cast<int>(tables.FanInfo.size()) ||
        n >= static_cast<int>(tables.FanTable.size()))
        return;
    const FanInfoEntry& fan = tables.FanInfo[n];
    // Only a fan with a table (present, controllable, a known full scale).
    if (!fan.Exists || !fan.Controllable || fan.MaxPWM <= 0 ||
        tables.FanTable[n].DownRPM.size() != static_cast<size_t>(fan.MaxPWM) + 1)
        return;
    const int maxPwm = fan.MaxPWM;
    running_ = n;
    CForm& main = c_.frm;
    CEventLoop& loop = c_.loop;
    Log(n, ".Calibration.Start");
    stopRequested_ = false;
    main("btnCalibrate", n).SetEnabled(false);
    main("btnStopCalibrate", n).ZOrder(0);

    const int answer =
        shell_.MsgBox(main, kQuestion, "Calibration Process...", kMbYesNo | kMbIconQuestion);
    if (answer != kIdYes || Closing()) {
        EndRun(n);
        return;
    }
    Log(n, ".Calibration.Proceed");
    CControl& list = (*frm_)("lvwPWMTable");
    frm_->SetVisible(true);
    list.ClearRows();
    shell_.Activate(main);
    Log(n, ".Calibration.Form_Load");

    const uint64_t runStart = loop.Clock().Now();
    // The mode's timer and a smart worker would fight the sweep (and the
    // spin-up to full duty before it): both are stopped first.
    c_.hold.HoldFan(n);
    if (c_.SpinUp) c_.SpinUp(n);

    CControl& pic = main("picCalibrate", n);
    ClearGraph(pic.Canvas());
    pic.Refresh();
    pic.ZOrder(0);
    main("btnCloseCalibrate", n).SetEnabled(false);
    for (int j = 0; j < kFanSlots; ++j) {
        if (CControl* fra = main.Find("fraTranqo", j)) fra->SetEnabled(j == n);
        if (CControl* b = main.Find("btnCalibrate", j)) b->SetEnabled(j == n);
    }

    FanTableEntry work;
    work.PWM.assign(static_cast<size_t>(maxPwm) + 1, 0);
    work.UpRPM.assign(static_cast<size_t>(maxPwm) + 1, 0);
    work.DownRPM.assign(static_cast<size_t>(maxPwm) + 1, 0);
    WaitSeconds(loop, 0.5);
    Log(n, ".Calibration.StepDown.Start");

    penSet_ = false;
    for (int duty : SweepDuties(maxPwm, Sweep::Falling)) {
        StopIfProtected(n);
        if (Halted()) continue;
        const MeasuredPoint p = MeasurePoint(loop, c_.monitoring, n, duty, Sweep::Falling);
        work.PWM[duty] = p.PWM;
        work.DownRPM[duty] = p.DownRPM;
        Draw(n, work, duty, false);
        list.AddRow({std::to_string(duty), std::to_string(p.DownRPM),
                     RatioText(p.DownRPM, tables.FanInfo[n].FullSpeed), "", "", "", ""});
        list.EnsureVisible(static_cast<int>(list.Rows().size()) - 1);
    }
    const int equalsRow = static_cast<int>(list.Rows().size());
    list.AddRow({"===", "===", "=====", "", "", "", ""});
    list.AddRow({" ", "Time: ", Seconds(loop.Clock().Now() - runStart), "", "", "", ""});
    for (int r = 0; r < static_cast<int>(list.Rows().size()); ++r)
        list.SetCell(r, 3, kTableBar);
    Log(n, ".Calibration.StepDown.End");
    Log(n, ".Calibration.StepUp.Start");

    const uint64_t sweepStart = loop.Clock().Now();
    int row = equalsRow;
    for (int duty : SweepDuties(maxPwm, Sweep::Rising)) {
        StopIfProtected(n);
        if (Halted()) continue;
        const MeasuredPoint p = MeasurePoint(loop, c_.monitoring, n, duty, Sweep::Rising);
        work.PWM[duty] = p.PWM;
        work.UpRPM[duty] = p.UpRPM;
        Draw(n, work, duty, true);
        if (--row < 0) continue;
        list.SetCell(row, 4, std::to_string(duty));
        list.SetCell(row, 5, std::to_string(p.UpRPM));
        list.SetCell(row, 6, RatioText(p.UpRPM, tables.FanInfo[n].FullSpeed));
        list.EnsureVisible(row);
    }
    list.SetCell(equalsRow, 4, "===");
    list.SetCell(equalsRow, 5, "===");
    list.SetCell(equalsRow, 6, "=====");
    const int lastRow = static_cast<int>(list.Rows().size()) - 1;
    list.SetCell(lastRow, 5, "Time: ");
    list.SetCell(lastRow, 6, Seconds(loop.Clock().Now() - sweepStart));
    Log(n, ".Calibration.StepUp.End");

    if (Closing() || loop.QuitRequested()) {
        EndRun(n);
        return;
    }
    if (stopRequested_) {
        Log(n, " Calibration.Stoped");
        shell_.MsgBox(main, "Calibration process terminated by user", "Calibration process stopped",
                      kMbOk | kMbIconCritical);
    } else {
        Finish(n, work, runStart);
    }
    EndRun(n);
}

void CCalibration::Finish(int n, FanTableEntry& work, uint64_t runStart) {
    CForm& main = c_.frm;
    AppTables& tables = c_.tables;
    FanInfoEntry& fan = tables.FanInfo[n];
    const int maxPwm = fan.MaxPWM;
    const CalibrationFault fault = CheckSweeps(work);
    if (fault != CalibrationFault::None) {
        // Neither a table without its top nor a fan without a start-up duty
        // may reach the modes: the fan keeps what it had.
        Log(n, ".Calibration.Failed");
        const std::string why =
            fault == CalibrationFault::NoSpeedAtFullDuty
                ? fan.Label + " did not turn at full duty, so no speed table could be made."
                : fan.Label +
                      " did not start again on the rising sweep, so it has no start-up duty.";
        shell_.MsgBox(main,
                      why + kCrLf + "Nothing was saved. Please check the FAN and start the " +
                          "calibration again.",
                      "Calibration process failed", kMbOk | kMbIconCritical);
        return;
    }
    FillUpTable(work);
    Log(n, ".Calibration.FillUpPWMTable");
    fan.MinPWM = FindMinPWM(work);
    Log(n, ".Calibration.FindMinPWM");
    fan.StartUpPWM = FindStartUpPWM(work);
    Log(n, ".Calibration.FindStartUpPWM");
    fan.Calibrated = true;

    const int fanNo = n + 1;
    FanTableEntry& table = tables.FanTable[n];
    table.PWM.resize(static_cast<size_t>(maxPwm) + 1);
    table.UpRPM.resize(static_cast<size_t>(maxPwm) + 1);
    table.DownRPM.resize(static_cast<size_t>(maxPwm) + 1);
    CSettings& settings = c_.settings;
    const std::string section = keys::PwmTableSection(fanNo);
    for (int j = 0; j <= maxPwm; ++j) {
        table.PWM[j] = work.PWM[j];
        table.UpRPM[j] = work.UpRPM[j];
        table.DownRPM[j] = work.DownRPM[j];
        settings.SaveInt(section, keys::PwmTableKey(j), work.DownRPM[j]);
    }
    settings.Save(keys::kFan, keys::FanKey(fanNo, "_Calibrated"), "1");
    settings.SaveInt(keys::kFan, keys::FanKey(fanNo, "_MinPWM"), fan.MinPWM);
    settings.SaveInt(keys::kFan, keys::FanKey(fanNo, "_StartUpPWM"), fan.StartUpPWM);
    Log(n, ".Calibration.PWMTableSavedToRegistry");

    if (CControl* box = main.Find("chkEnableControl", n)) box->SetEnabled(true);
    if (CControl* badge = main.Find("lblCalibrated", n)) {
        badge->SetBackColor(kJustCalibratedBack);
        badge->SetForeColor(kCalibratedText);
        badge->SetCaption("Calibrated");
    }
    const int16_t r = static_cast<int16_t>(work.DownRPM[fan.StartUpPWM]);
    const double part = fan.FullSpeed > 0 ? 100.0 * r / fan.FullSpeed : 0.0;
    const std::string text =
        fan.Label + " calibration process finished." + kCrLf +
        "Total time spent: " + Seconds(c_.loop.Clock().Now() - runStart) + kCrLf +
        "Adjustable range of this " + fan.Label + " is: " + Format(part, 0) + "%" + "(" +
        std::to_string(r) + ")" + " ~ " + "100%(" + std::to_string(fan.FullSpeed) + "rpm)" + kCrLf +
        kCrLf + "Please note that whenever you replace this FAN, " + kCrLf +
        "please remember to proceed the calibration process again to have it operate properly.";
    shell_.MsgBox(main, text, fan.Label + " Information", kMbOk | kMbIconInformation);
    Log(n, " Calibration.Finished");
}

void CCalibration::EndRun(int n) {
    CForm& main = c_.frm;
    for (int j = 0; j < kFanSlots; ++j) {
        if (CControl* fra = main.Find("fraTranqo", j))
            if (fra->Visible()) fra->SetEnabled(true);
        if (CControl* b = main.Find("btnCalibrate", j)) b->SetEnabled(true);
    }
    main("btnCalibrate", n).ZOrder(0);
    main("btnCloseCalibrate", n).SetEnabled(true);
    // A program that is ending keeps its timers off.
    c_.hold.ReleaseFan(!Closing());
    Log(n, ".Calibration.End");
    running_ = -1;
}

void CCalibration::btnCalibrate_MouseDown(int n, const MouseEvent& e) {
    if (e.button == kRightButton)
        ++rightClicks_;
    else if (e.button == kLeftButton)
        rightClicks_ = 0;
    if (rightClicks_ <= 2) return;
    rightClicks_ = 0;
    CForm& main = c_.frm;
    main("picCalibrate", n).ZOrder(0);
    main("btnCloseCalibrate", n).SetEnabled(true);
    frm_->SetVisible(true);
}

void CCalibration::btnStopCalibrate_Click(int) {
    stopRequested_ = true;
}

void CCalibration::btnCloseCalibrate_Click(int n) {
    c_.frm("picCalibrate", n).ZOrder(1);
    frm_->SetVisible(false);
    c_.loop.DoEvents();
}

} // namespace zaza
