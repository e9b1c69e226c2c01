// Places the hardware monitor block of the board's Super I/O chip behind the
// base address that the chip's configuration space reports, and reads what
// the board puts behind the chip's inputs from the profile. Every key has a
// default, so a profile that names only the chip is a whole board.
#include "sim/BoardPlan.h"
#include "sim/SimHwMonitor.h"
#include "sim/SimMachine.h"
#include "sim/SimSuperIo.h"

#include <sstream>

namespace sim {

namespace {

// What a typical board of the time carries: a system fan, a CPU fan and a
// power supply fan; system, CPU and power temperatures cooled by them.
constexpr double kFanRpm[3] = {2600, 3500, 2100};
constexpr double kTempC[3] = {33, 45, 38};
constexpr double kTempRise[3] = {8, 25, 10};

std::vector<TempEvent> ParseEvents(const CProfile& profile, const std::string& key) {
    std::vector<TempEvent> events;
    const std::string text = profile.Text(key, "");
    // Most boards script nothing: no stream for an empty list.
    if (text.empty()) return events;
    std::stringstream list(text);
    std::string item;
    double last = -1;
    while (std::getline(list, item, ',')) {
        if (item.find_first_not_of(" \t") == std::string::npos) continue;
        TempEvent e;
        char c1 = 0, c2 = 0;
        std::stringstream in(item);
        std::string rest;
        if (!(in >> e.startS >> c1 >> e.levelC >> c2 >> e.overS) || c1 != ':' || c2 != ':' ||
            (in >> rest) || e.startS < 0 || e.overS < 0 || e.levelC < -100 || e.levelC > 200)
            profile.Fail(key, "each event is \"start s:level C:over s\", for example "
                              "\"30:85:10\"; events are separated by commas");
        if (e.startS < last) profile.Fail(key, "events must be in time order");
        last = e.startS;
        events.push_back(e);
    }
    return events;
}

} // namespace

HwBoardParams ReadBoardParams(const CProfile& profile, ChipModel model) {
    const HwChipLayout& layout = LayoutOf(model);
    HwBoardParams b;
    b.seed = profile.Number("seed", 1, 0, ~0ull);
    b.rpmNoise = profile.Real("noise.rpm", b.rpmNoise, 0, 0.2);
    b.tempNoise = profile.Real("noise.temp", b.tempNoise, 0, 5);
    b.voltNoise = profile.Real("noise.volt", b.voltNoise, 0, 10);
    const std::string polarity = profile.Text("fan_polarity", "high");
    if (polarity != "high" && polarity != "low")
        profile.Fail("fan_polarity", "must be \"high\" or \"low\"");
    b.itePolarityHigh = polarity == "high";
    for (int i = 0; i < 3; ++i) {
        const std::string fan = "fan" + std::to_string(i + 1) + ".";
        FanParams& f = b.fans[i];
        f.present = profile.Number(fan + "present", 1, 0, 1) != 0;
        f.maxRpm = profile.Real(fan + "rpm", kFanRpm[i], 100, 20000);
        f.stallDuty = profile.Real(fan + "stall", f.stallDuty, 0, 1);
        f.startDuty = profile.Real(fan + "start", std::max(f.startDuty, f.stallDuty), 0, 1);
        if (f.startDuty < f.stallDuty)
            profile.Fail(fan + "start", "a fan needs at least its stall duty to start");
        f.lagMs = profile.Real(fan + "lag_ms", f.lagMs, 1, 60000);

        const std::string temp = "temp" + std::to_string(i + 1) + ".";
        TempParams& t = b.temps[i];
        t.fullC = profile.Real(temp + "c", kTempC[i], -40, 150);
        t.riseC = profile.Real(temp + "rise", kTempRise[i], -50, 150);
        t.fan = static_cast<int>(profile.Number(temp + "fan", i + 1, 0, 3));
        t.lagS = profile.Real(temp + "lag_s", t.lagS, 0.1, 3600);
        t.events = ParseEvents(profile, temp + "events");
    }
    for (int i = 0; i < 9; ++i) {
        const std::string in = "in" + std::to_string(i);
        const ChipVoltLayout& L = layout.volts[i];
        VoltParams& v = b.volts[i];
        v.present = L.reg != 0;
        v.volts = profile.Real(in, L.volts, -20, 20);
        v.lsb = profile.Real(in + ".lsb", L.lsb > 0 ? L.lsb : 0.016, 0.0001, 1);
        v.offset = profile.Real(in + ".offset", L.offset, -50, 50);
    }
    return b;
}

void ReadHwMonitor(const CProfile& profile, BoardPlan& plan) {
    if (plan.chip)
        plan.board = ReadBoardParams(profile, plan.chip->model);
}

void BuildHwMonitor(const BoardPlan& plan, CSimMachine& machine) {
    CSimSuperIo* chip = machine.SuperIo();
    if (!chip) return;
    const std::string stateFile = StateFileSetting();
    std::unique_ptr<IHwStateStore> store;
    if (stateFile.empty()) {
        store = MakeLocalStateStore();
    } else {
        std::string error;
        store = MapStateFile(stateFile, error);
        if (!store) throw ProfileError("QUARN_SIM_STATE: " + error);
    }
    machine.SetHwMonitor(std::make_unique<CSimHwMonitor>(
        chip->Model(), plan.board, static_cast<uint16_t>(chip->MonitorBase() + 5),
        std::move(store), machine.Clock(), plan.source));
}

} // namespace sim
