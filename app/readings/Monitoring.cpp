#include "app/readings/Monitoring.h"

#include "app/model/Readouts.h"
#include "app/board/FlatBinding.h"
#include "app/model/Settings.h"
#include "app/model/Pages.h"
#include "os/Os.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>

namespace zaza {

namespace {

// Every periodic read passes a label buffer of this size and ignores it.
constexpr int kReadBuffer = 20;
// A speed reading above this share of the full speed is a misreading.
constexpr double kSpeedCeiling = 1.5;
// The bars' width for a stopped fan, in twips.
constexpr int kStoppedBarWidth = 10;
// The face turns from cool to mid at this temperature, whatever unit is shown.
constexpr double kFaceMidCelsius = 55;
constexpr int kHistoryHalf = kHistoryLast / 2;

bool ShowsFahrenheit(const CForm& frm) {
    const CControl* box = frm.Find("chkShowTempInF");
    return box && box->Checked() != 0;
}

double ToFahrenheit(double c) {
    return c * 9 / 5 + 32;
}

bool Contains(const std::string& s, const char* part) {
    return s.find(part) != std::string::npos;
}

bool InAlarm(const CControl& label) {
    return !label.Tag().empty() && label.Tag() != "0";
}

void RestoreIfAlarm(CControl& label) {
    if (InAlarm(label)) SetNormalColours(label);
}

std::string FolderOf(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

} // namespace

WarningColours NormalColoursOf(const std::string& controlName) {
    if (Contains(controlName, "Cur")) return kValueNormal;
    if (Contains(controlName, "Limit")) return kLimitNormal;
    return kNameNormal;
}

void SetNormalColours(CControl& label) {
    const WarningColours c = NormalColoursOf(label.Name());
    label.SetBackColor(c.back);
    label.SetForeColor(c.text);
    label.SetBold(false);
    label.SetTag("0");
}

void SetAlarmColours(CControl& label) {
    label.SetBackColor(kAlarm.back);
    label.SetForeColor(kAlarm.text);
    label.SetBold(true);
    label.SetTag("1");
}

bool TempOverLimit(double celsius, double hiLimit) {
    return celsius >= hiLimit;
}

bool VoltOutOfRange(double volts, double hiLimit, double loLimit) {
    if (volts >= hiLimit) return true;
    return !(volts > loLimit);
}

int32_t TrimmedMean(std::vector<int32_t> readings, int count) {
    if (count <= 0 || readings.size() < static_cast<size_t>(2 * count)) return 0;
    std::sort(readings.begin(), readings.end());
    double sum = 0;
    for (int k = count / 2; k <= 2 * count - 1 - count / 2; ++k)
        sum += readings[k];
    return static_cast<int32_t>(RoundHalfEven(sum / count));
}

double LocalSecondsOfDay() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    const std::tm parts = os::LocalTimeOf(t);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return parts.tm_hour * 3600.0 + parts.tm_min * 60.0 + parts.tm_sec + ms / 1000.0;
}

CMonitoring::CMonitoring(CForm& frm, CEventLoop& loop, AppTables& tables)
    : SecondsOfDay(LocalSecondsOfDay), ProgramFolder(FolderOf(os::Os().ExecutablePath())),
      frm_(frm), loop_(loop), tables_(tables) {}

void CMonitoring::Attach(CTimer& getFan, CTimer& getTemp, CTimer& getVoltage, CTimer& showWarning) {
    getFan.Tick = [this] { GetFan_Tick(); };
    getTemp.Tick = [this] { GetTemp_Tick(); };
    getVoltage.Tick = [this] { GetVoltage_Tick(); };
    showWarning.Tick = [this] { ShowWarning_Tick(); };
}

// --- Fans -------------------------------------------------------------------

int32_t CMonitoring::AverageFanSpeed(int slot, int count) {
    // The readings come in one call, within one hold of the bus: the
    // system-wide lock is taken once a fan instead of once a reading (on a
    // real board the twenty readings hold it about a millisecond). Window
    // events run after them, as after every reading before.
    std::vector<int32_t> readings(static_cast<size_t>(2 * count), -1);
    if (quarn::veHwMonGetFanSpeeds(static_cast<int16_t>(slot + 1), readings.data(), 2 * count) !=
        2 * count)
        std::fill(readings.begin(), readings.end(), -1);
    const double full =
        slot < static_cast<int>(tables_.FanInfo.size()) ? tables_.FanInfo[slot].FullSpeed : 0;
    for (int32_t& rpm : readings)
        if (rpm > full * kSpeedCeiling) rpm = 0;
    loop_.LetEventsRun();
    return TrimmedMean(readings, count);
}

void CMonitoring::GetFan_Tick() {
    for (int i = 0; i < static_cast<int>(tables_.FanInfo.size()) && i < kFanSlots; ++i) {
        if (!tables_.FanInfo[i].Exists) continue;
        const int32_t s = AverageFanSpeed(i, 10);
        FanInfoEntry& e = tables_.FanInfo[i];
        e.CurSpeed = s;
        if (s < e.FullSpeed * kSpeedCeiling && s > e.FullSpeed) e.FullSpeed = s;
        ShowFanSpeed(i, s);

        CControl& normal = frm_("imgFanSpeedBar", i);
        CControl& orange = frm_("imgFanSpeedBarOra", i);
        // The bar of the state is brought to the front; one already in front
        // of everything over it keeps its place (no new order, no repaint).
        if (e.FanMode != 0 || e.CurSpeed >= e.LoLimit) {
            if (normal.Covered()) normal.ZOrder(0);
            e.SpeedWarning = false;
        } else {
            if (orange.Covered()) orange.ZOrder(0);
            e.SpeedWarning = true;
        }
        UpdateFanAnimation(i);
    }
}

void CMonitoring::ShowFanSpeed(int slot, int32_t speed) {
    FanInfoEntry& e = tables_.FanInfo[slot];
    CControl& label = frm_("lblCurFanSpeed", slot);
    CControl* tranqo = frm_.Find("lblTranqoFanSpeed", slot);
    const CControl& box = frm_("picFanSpeedBar", slot);
    int width = kStoppedBarWidth;
    std::string shown = "Stop";
    if (speed == -1) {
        e.CurSpeed = 0;
    } else {
        shown = std::to_string(speed);
        if (e.FullSpeed > 0)
            width = static_cast<int>(
                RoundHalfEven(static_cast<double>(speed) / e.FullSpeed * box.Width()));
    }
    label.SetCaption(shown);
    if (tranqo) tranqo->SetCaption(shown);
    for (const char* name : {"imgFanSpeedBar", "imgFanSpeedBarOra"})
        frm_(name, slot).SetWidth(width);

    label.SetToolTip("Current " + e.Label + " Speed: " + std::to_string(e.CurSpeed) + " rpm");
    const double share = e.FullSpeed > 0 ? static_cast<double>(e.CurSpeed) / e.FullSpeed : 0;
    const std::string barTip =
        "Current " + e.Label + " Speed: " + std::to_string(RoundHalfEven(share * 100)) + "%";
    for (const char* name : {"imgFanSpeedBar", "imgFanSpeedBarOra"})
        frm_(name, slot).SetToolTip(barTip);
    frm_("picFanSpeedBar", slot)
        .SetToolTip(e.Label + " Full Speed: " + std::to_string(e.FullSpeed) + " rpm");
}

void CMonitoring::UpdateFanAnimation(int slot) {
    const FanInfoEntry& e = tables_.FanInfo[slot];
    const CControl* tabs = frm_.Find("SSTab1");
    if (!tabs || tabs->SelectedTab() != kPageTranqo || !e.Controllable) return;
    CControl* animation = frm_.Find("aniFan", slot);
    CControl* stopped = frm_.Find("imgFanStopped", slot);
    if (!animation || !stopped) return;
    if (e.CurSpeed == 0) {
        stopped->SetVisible(true);
        return;
    }
    stopped->SetVisible(false);
    const double share = e.FullSpeed > 0 ? static_cast<double>(e.CurSpeed) / e.FullSpeed : 0;
    const char* file = share < 0.3   ? "\\Pics\\AniFan05.GIF"
                       : share < 0.5 ? "\\Pics\\AniFan04.GIF"
                       : share < 0.7 ? "\\Pics\\AniFan03.GIF"
                       : share < 0.9 ? "\\Pics\\AniFan02.GIF"
                                     : "\\Pics\\AniFan01.GIF";
    const std::string path = ProgramFolder + file;
    if (animation->Picture() != path) animation->SetPicture(path);
}

// --- Temperatures -----------------------------------------------------------

void CMonitoring::GetTemp_Tick() {
    for (int i = 0; i < static_cast<int>(tables_.TempInfo.size()) && i < kTempSlots; ++i) {
        TempInfoEntry& e = tables_.TempInfo[i];
        if (!e.Exists) continue;
        char label[kReadBuffer] = {};
        e.Value =
            static_cast<float>(quarn::veHwMonGetTemperatureC(static_cast<int16_t>(i + 1), label));
        ShowTemperature(i);
        e.OverLimit = TempOverLimit(e.Value, e.HiLimit);
    }
    AddHistory();
    ++historyPos_;
}

void CMonitoring::ShowTemperature(int slot) {
    const TempInfoEntry& e = tables_.TempInfo[slot];
    const CControl& bar = frm_("imgTempBar", slot);
    CControl& marker = frm_("imgTempIndex", slot);
    marker.SetLeft(
        static_cast<int>(RoundHalfEven(ScaleToBar(bar, e.Value) - marker.Width() / 2.0)));
    CControl& valueLabel = frm_("lblCurTemp", slot);
    const std::string shown = Format(ShowsFahrenheit(frm_) ? ToFahrenheit(e.Value) : e.Value, 1);
    if (valueLabel.Caption() == shown) return;
    valueLabel.SetCaption(shown);
    const std::string tip =
        "Current " + e.Label + " Temperature: " + shown + frm_("lblC", slot).Caption();
    for (CControl* c : {&valueLabel, &frm_("imgTempBar", slot), &marker})
        c->SetToolTip(tip);
    marker.SetPicture(e.Value >= e.HiLimit         ? "FACE_HOT"
                      : e.Value >= kFaceMidCelsius ? "FACE_MID"
                                                   : "FACE_COOL");
}

// One shared position for every history: whether they are full is decided
// once per tick, so that a reading that rounds to 0 in the last element of
// one history cannot make the others skip their halving.
void CMonitoring::AddHistory() {
    bool full = historyPos_ > kHistoryLast || historyPos_ < 0;
    for (const TempInfoEntry& e : tables_.TempInfo)
        if (e.Exists && e.History.size() > static_cast<size_t>(kHistoryLast) &&
            e.History[kHistoryLast] != 0)
            full = true;
    for (TempInfoEntry& e : tables_.TempInfo) {
        if (!e.Exists) continue;
        if (e.History.size() < static_cast<size_t>(kHistoryLast) + 1)
            e.History.resize(kHistoryLast + 1, 0);
        if (full) {
            for (int j = 1; j <= kHistoryHalf; ++j)
                e.History[j] = static_cast<int16_t>(
                    RoundHalfEven((e.History[2 * j - 1] + e.History[2 * j]) / 2.0));
            for (int j = kHistoryHalf + 1; j <= kHistoryLast; ++j)
                e.History[j] = 0;
        } else {
            e.History[historyPos_] = static_cast<int16_t>(RoundHalfEven(e.Value));
        }
    }
    if (full) historyPos_ = kHistoryHalf;
}

// --- Voltages ---------------------------------------------------------------

void CMonitoring::GetVoltage_Tick() {
    for (size_t k = 0; k < tables_.VoltInfo.size() && k < static_cast<size_t>(kVoltSlots); ++k) {
        VoltInfoEntry& e = tables_.VoltInfo[k];
        // A board without any voltage keeps placeholder entries: nothing to read.
        if (!e.Exists) continue;
        const int row = static_cast<int>(k);
        char label[kReadBuffer] = {};
        const double value = quarn::veHwMonGetVoltage(static_cast<int16_t>(e.Slot + 1), label);
        e.Value = static_cast<float>(value);
        const bool core = e.ChipLabel == "CPUVCORE" || e.ChipLabel == "VCORE";
        frm_("lblCurVolt", row).SetCaption(Format(value, core ? 3 : 2));
        if (tables_.VoltGraphs.size() < tables_.VoltInfo.size())
            tables_.VoltGraphs.resize(tables_.VoltInfo.size());
        auto& graph = tables_.VoltGraphs[k];
        if (!graph) graph = OwnGraph(e, row);
        graph->AddPoint(e.Value);
        e.OutOfRange = VoltOutOfRange(e.Value, e.HiLimit, e.LoLimit);
    }
}

// A graph for an entry that discovery gave none, with the entry's scale and
// limits, its window-event hook on this object's loop.
std::unique_ptr<classWaveForm> CMonitoring::OwnGraph(const VoltInfoEntry& e, int row) {
    auto graph = std::make_unique<classWaveForm>(frm_.Backend(), [this] { loop_.LetEventsRun(); });
    graph->Name(frm_("picVoltWaveForm", row));
    graph->SetBaseLine(e.Nominal);
    graph->SetHiLimit(e.HiLimit);
    graph->SetLoLimit(e.LoLimit);
    return graph;
}

// --- Warnings ---------------------------------------------------------------

void CMonitoring::Warning_Blink(CControl& label) {
    const long t = RoundHalfEven(SecondsOfDay() * 10);
    if (t % 2 == 0)
        SetNormalColours(label);
    else
        SetAlarmColours(label);
}

void CMonitoring::ShowWarning_Tick() {
    bool warning = false;
    for (int i = 0; i < static_cast<int>(tables_.TempInfo.size()) && i < kTempSlots; ++i) {
        const TempInfoEntry& e = tables_.TempInfo[i];
        CControl& value = frm_("lblCurTemp", i);
        CControl& limit = frm_("lblTempHiLimit", i);
        if (e.Exists && e.OverLimit) {
            warning = true;
            Warning_Blink(value);
            Warning_Blink(limit);
        } else if (InAlarm(value)) {
            SetNormalColours(value);
            SetNormalColours(limit);
        }
    }
    for (int i = 0; i < static_cast<int>(tables_.FanInfo.size()) && i < kFanSlots; ++i) {
        const FanInfoEntry& e = tables_.FanInfo[i];
        CControl& value = frm_("lblCurFanSpeed", i);
        CControl& limit = frm_("lblFanLoLimit", i);
        if (e.Exists && e.SpeedWarning) {
            warning = true;
            Warning_Blink(value);
            Warning_Blink(limit);
        } else if (InAlarm(value)) {
            SetNormalColours(value);
            SetNormalColours(limit);
        }
    }
    for (size_t k = 0; k < tables_.VoltInfo.size() && k < static_cast<size_t>(kVoltSlots); ++k) {
        const VoltInfoEntry& e = tables_.VoltInfo[k];
        const int row = static_cast<int>(k);
        CControl& value = frm_("lblCurVolt", row);
        CControl& hi = frm_("lblVoltHiLimit", row);
        CControl& lo = frm_("lblVoltLoLimit", row);
        if (e.Exists && e.OutOfRange) {
            warning = true;
            Warning_Blink(value);
            // Only the limit that is crossed blinks; the other one must not
            // stay red from an earlier crossing.
            if (e.Value >= e.HiLimit) {
                Warning_Blink(hi);
                RestoreIfAlarm(lo);
            } else if (e.Value <= e.LoLimit) {
                Warning_Blink(lo);
                RestoreIfAlarm(hi);
            }
        } else if (InAlarm(value)) {
            SetNormalColours(value);
            SetNormalColours(hi);
            SetNormalColours(lo);
        }
    }
    if (WarningSound) WarningSound(warning);
}

} // namespace zaza
