#include "app/tests/safety/SafetyRig.h"

#include "app/fans/Calibration.h"
#include "app/fans/FanControl.h"
#include "app/board/FlatBinding.h"
#include "app/model/Settings.h"
#include "app/window/frmMain.h"
#include "app/startup/modMain.h"
#include "environment/CSmartFanWorker.h"
#include "environment/CVeltoMotherboard.h"
#include "flat/FlatObjects.h"
#include "hwaccess/HalState.h"
#include "os/Os.h"
#include "sim/BoardProfile.h"
#include "sim/SimHwMonitor.h"
#include "sim/SimMachine.h"
#include "sim/SimSuperIo.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fansafety {

namespace {

using namespace zaza;

// Protection limits by the temperature's label prefix.
struct Limit {
    const char* prefix;
    double celsius;
};
constexpr Limit kLimits[] = {{"CPU", 80.0}, {"SYS", 60.0}, {"PWR", 70.0}};
constexpr uint32_t kSetFanMs = 1000, kMaintainMs = 1000, kProtectMs = 2000;
// Slack for the timers' phases against the tick and for the reading that
// has to see a change first.
constexpr uint32_t kSlackMs = 3 * kTickMs;
// Degrees of doubt around a limit: the program reads the temperature
// through the library, the checker straight from the register.
constexpr double kTempDoubt = 1.5;
// Ticks of history a write is judged against: a timer period and a tick.
constexpr size_t kAllowedHistory = (kSetFanMs + kSlackMs) / kTickMs;
constexpr uint32_t kAfterExitTicks = 30;

// --- The platform around the program -----------------------------------------

class CRigOs : public os::COsServices {
public:
    std::string programFiles;
    std::vector<std::string> messages;
    const sim::CSimClock* clock = nullptr;

    std::string SpecialFolderPath(int folder) override {
        return folder == kProgramFilesFolder ? programFiles : std::string();
    }
    void ShowMessage(const std::string& text, const std::string&) override {
        messages.push_back(text);
    }
    uint32_t TickCount() override {
        return clock ? static_cast<uint32_t>(clock->NowMs()) : os::COsServices::TickCount();
    }
};

// The window's clock is the board's clock.
class CRigClock : public IClock {
public:
    explicit CRigClock(sim::CSimClock& c) : c_(c) {}
    uint64_t Now() const override { return now_; }
    void Sleep(uint32_t ms) override {
        now_ += ms;
        c_.Advance(ms);
    }
    bool Simulated() const override { return true; }

private:
    sim::CSimClock& c_;
    uint64_t now_ = 0;
};

// Smart workers wait on the board's clock and are brought to their next
// wait before each tick is checked, so their duties land in the tick they
// belong to and a case runs the same every time.
class CLockstepServices : public CSmartFanServices {
public:
    CLockstepServices(const sim::CSimClock& clock, int cpu) : clock_(clock), cpu_(cpu) {}

    bool Wait(CSmartFanStop& stop, uint32_t ms) override {
        std::unique_lock<std::mutex> lock(m_);
        const uint64_t deadline = clock_.NowMs() + ms;
        const auto id = std::this_thread::get_id();
        parked_[id] = deadline;
        cv_.notify_all();
        // Woken at every tick (Settle); the bound only lets a stop request
        // through, which does not signal this condition.
        while (!stop.Requested() && clock_.NowMs() < deadline)
            cv_.wait_for(lock, std::chrono::milliseconds(20));
        parked_.erase(id);
        cv_.notify_all();
        return !stop.Requested();
    }
    int CpuUsage() override { return cpu_; }
    void Log(const char*) override {}

    // Returns once `active` workers wait for a time still to come (or after
    // a short real-time bound, for a worker that ended on its own).
    void Settle(int active) {
        if (active == 0) return;
        std::unique_lock<std::mutex> lock(m_);
        cv_.notify_all();
        const auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        cv_.wait_until(lock, bound, [&] {
            const uint64_t now = clock_.NowMs();
            int waiting = 0;
            for (const auto& p : parked_)
                waiting += p.second > now;
            return waiting >= active;
        });
    }

private:
    const sim::CSimClock& clock_;
    int cpu_;
    std::mutex m_;
    std::condition_variable cv_;
    std::map<std::thread::id, uint64_t> parked_;
};

// What the chip's registers make of a fan, read with Peek (no port traffic,
// no physics step).
class CChipView {
public:
    CChipView(sim::CSimHwMonitor& hw, const sim::HwChipLayout& layout, bool itePolarityHigh)
        : hw_(hw), L_(layout), high_(itePolarityHigh) {}

    // The drive 0-1 the registers give fan f; -1 when the chip drives it.
    double Drive(int f) const {
        const sim::ChipFanLayout& F = L_.fans[f];
        switch (F.output) {
        case sim::FanOutput::None:
            return 1.0;
        case sim::FanOutput::Pwm8:
            return hw_.Peek(0, F.outReg) / 255.0;
        case sim::FanOutput::WinbondCruise: {
            if (((hw_.Peek(0, F.modeReg) >> F.modeShift) & 3) != 0) return -1;
            const bool dc = (hw_.Peek(0, F.typeReg) >> F.typeBit) & 1;
            const uint8_t v = hw_.Peek(0, F.outReg);
            return dc || L_.fourBitDuty ? (v >> 4) / 15.0 : v / 255.0;
        }
        case sim::FanOutput::Ite: {
            double d;
            if (!((hw_.Peek(0, 0x13) >> f) & 1))
                d = ((hw_.Peek(0, 0x14) >> f) & 1) ? 1.0 : 0.0;
            else if (hw_.Peek(0, F.outReg) & 0x80)
                return -1;
            else
                d = (hw_.Peek(0, F.outReg) & 0x7F) / 127.0;
            const bool high = (hw_.Peek(0, 0x14) & 0x80) != 0;
            return high == high_ ? d : 1.0 - d;
        }
        }
        return 1.0;
    }
    bool Controlled(int f) const { return L_.fans[f].output != sim::FanOutput::None; }
    bool Relevant(uint8_t reg) const {
        if (reg == 0x13 || reg == 0x14) return true;
        for (const auto& F : L_.fans)
            if (reg == F.outReg || reg == F.modeReg || reg == F.typeReg) return true;
        return false;
    }
    uint8_t Count(int f) const { return hw_.Peek(0, L_.fans[f].countReg); }
    bool Temperature(int ch, double& c) const {
        if (ch < 0 || ch > 2 || !L_.temps[ch].reg) return false;
        const uint8_t bank = static_cast<uint8_t>(L_.temps[ch].reg >> 8);
        const uint8_t reg = static_cast<uint8_t>(L_.temps[ch].reg);
        c = static_cast<int8_t>(hw_.Peek(bank, reg));
        if (L_.temps[ch].half && (hw_.Peek(bank, static_cast<uint8_t>(reg + 1)) & 0x80)) c += 0.5;
        return true;
    }
    const sim::HwChipLayout& Layout() const { return L_; }

private:
    sim::CSimHwMonitor& hw_;
    const sim::HwChipLayout& L_;
    bool high_;
};

// Stands in front of the monitor's two ports and notes every drive a write
// gives a fan, from whichever thread.
class CWriteProbe : public sim::IPortDevice {
public:
    struct Write {
        uint64_t ms;
        int fan; // chip fan 0-2
        double drive;
    };
    CWriteProbe(sim::CSimHwMonitor& hw, const CChipView& view, const sim::CSimClock& clock)
        : hw_(hw), view_(view), clock_(clock) {}

    uint32_t In(uint16_t port, unsigned width) override { return hw_.In(port, width); }
    void Out(uint16_t port, uint32_t value, unsigned width) override {
        hw_.Out(port, value, width);
        std::lock_guard<std::mutex> lock(m_);
        if (port == hw_.AddressPort()) {
            address_ = static_cast<uint8_t>(value);
            return;
        }
        if (port != hw_.AddressPort() + 1 || !view_.Relevant(address_)) return;
        for (int f = 0; f < 3; ++f) {
            if (!view_.Controlled(f)) continue;
            const double d = view_.Drive(f);
            if (d != last_[f] || address_ == view_.Layout().fans[f].outReg)
                writes_.push_back(Write{clock_.NowMs(), f, d});
            last_[f] = d;
        }
    }
    std::vector<Write> Take() {
        std::lock_guard<std::mutex> lock(m_);
        std::vector<Write> w;
        w.swap(writes_);
        return w;
    }

private:
    sim::CSimHwMonitor& hw_;
    const CChipView& view_;
    const sim::CSimClock& clock_;
    std::mutex m_;
    uint8_t address_ = 0;
    double last_[3] = {-2, -2, -2};
    std::vector<Write> writes_;
};

// --- The stored values as the program may read them --------------------------

std::string RootKey() { return CSettings().RootKey(); }

struct Stored {
    bool present = false;
    uint32_t type = 0;
    std::string data;
};

Stored ReadStored(const std::string& section, const std::string& key) {
    Stored s;
    s.present = os::Os().RegistryGet(os::RegHive::CurrentUser, RootKey() + "\\" + section, key,
                                     &s.type, s.data) == os::kOk;
    return s;
}

// A stored number: a text that parses, or a DWORD.
bool NumberOf(const Stored& s, double& v) {
    if (!s.present) return false;
    if (s.type == os::kRegSz || s.type == os::kRegExpandSz) {
        std::string t = s.data;
        while (!t.empty() && t.back() == '\0')
            t.pop_back();
        return zaza::ParseNumber(t, v) && std::isfinite(v);
    }
    if (s.type == os::kRegDword && s.data.size() >= 4) {
        uint32_t u = 0;
        std::memcpy(&u, s.data.data(), 4);
        v = static_cast<int32_t>(u);
        return true;
    }
    return false;
}

// The value the window could have written, or the default.
double Normal(const std::string& section, const std::string& key, double lo, double hi,
              double def, bool whole) {
    double v = 0;
    if (!NumberOf(ReadStored(section, key), v)) return def;
    // A whole number is read rounded, as the classic typed reads do.
    if (whole) v = std::nearbyint(v);
    if (!(v >= lo && v <= hi)) return def;
    return v;
}

std::string FanKeyOf(int n, const char* suffix) { return keys::FanKey(n + 1, suffix); }

int16_t ToInt16(double v) {
    const double r = std::nearbyint(v);
    return static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, r)));
}

// The highest duty whose falling-sweep rpm does not exceed the target.
int Lookup(const std::vector<int32_t>& table, double rpm) {
    const int16_t target = ToInt16(rpm);
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] > target) return i == 0 ? 0 : static_cast<int>(i) - 1;
    return table.empty() ? 0 : static_cast<int>(table.size()) - 1;
}

// --- The model of one fan slot -----------------------------------------------

struct FanModel {
    bool usable = false; // present and controllable for the program
    int chipFan = -1;
    int full = 0;
    int32_t fullSpeed = 0;
    int32_t startFullSpeed = 0; // measured at start: the Simple target's default
    int tempSlot = -1; // its partner temperature slot, -1 none
    bool calibrated = false;
    bool enabled = false;
    int mode = 1;
    std::vector<int32_t> table;
    int startUp = 1;
    double simple = 0;
    double manual[4] = {65, 55, 45, 35};
    std::vector<double> driveOf; // by duty 0..full
    double startDrive = 0;       // what the board's fan needs to start

    std::deque<std::set<int>> recent; // allowed duties, one set per tick
    uint64_t standingSince = 0;
    bool standing = false;
    uint64_t lastKickMs = 0;
    // A write below what the fan needs while it stands (its stored start-up
    // duty, too weak for the fan on the board): 0 when none this spell.
    uint64_t weakKickMs = 0;
    uint64_t lastStopAskedMs = 0;
    uint64_t fullRequiredSince = 0;
    bool fullRequired = false;
    uint64_t notSmartSince = 0;
    bool notSmart = false;
    std::set<int> smartSteps; // every step a worker of this Smart spell may hold
};

// A reading interval as a window: after a change, the reading that was due
// on the old interval can still be as late as that.
struct IntervalWatch {
    uint32_t current = 0, previous = 0;
    uint64_t changedMs = 0;
    uint32_t Window(uint32_t now, uint64_t nowMs) {
        if (now != current) {
            previous = std::max(previous, current);
            current = now;
            changedMs = nowMs;
        }
        if (nowMs > changedMs + previous + kSlackMs) previous = 0;
        return std::max(current, previous);
    }
    // The time by which a reading that sees what began at sinceMs is due:
    // an interval edit restarts the program's timer, so the first reading
    // after it comes one new interval after the edit.
    uint64_t DueBy(uint64_t sinceMs, uint32_t window) const {
        return std::max<uint64_t>(sinceMs + window, changedMs + current);
    }
};

struct TempState {
    bool above = false;
    uint64_t since = 0;
};

std::string BuildProfile(const Case& c, const std::vector<std::pair<int, std::string>>& events) {
    const sim::BuiltinBoard* b = sim::FindBuiltinBoard(BoardName(c.board));
    std::istringstream in(b ? b->text : "");
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        const std::string k = line.substr(0, line.find_first_of(" ="));
        if (k.rfind("fan1.", 0) == 0 || k.rfind("fan2.", 0) == 0 || k.rfind("fan3.", 0) == 0 ||
            k.rfind("temp1.", 0) == 0 || k.rfind("temp2.", 0) == 0 ||
            k.rfind("temp3.", 0) == 0 || k == "seed")
            continue;
        out << line << "\n";
    }
    out << "seed = " << 1 + c.seed << "\n";
    for (int i = 0; i < 3; ++i) {
        const FanSpec& f = c.fans[i];
        const double stall = f.stall / 600.0;
        out << "fan" << i + 1 << ".present = " << (f.present & 1) << "\n"
            << "fan" << i + 1 << ".rpm = " << 1200 + 20 * f.rpm << "\n"
            << "fan" << i + 1 << ".stall = " << stall << "\n"
            << "fan" << i + 1 << ".start = " << stall + f.start / 1000.0 << "\n"
            << "fan" << i + 1 << ".lag_ms = " << 50 + 8 * f.lag << "\n";
    }
    for (int i = 0; i < 3; ++i) {
        out << "temp" << i + 1 << ".c = " << 20 + c.temps[i].base / 6.0 << "\n"
            << "temp" << i + 1 << ".rise = " << c.temps[i].rise / 8.0 << "\n"
            << "temp" << i + 1 << ".fan = " << i + 1 << "\n";
        std::string list;
        for (const auto& e : events)
            if (e.first == i) list += (list.empty() ? "" : ",") + e.second;
        if (!list.empty()) out << "temp" << i + 1 << ".events = " << list << "\n";
    }
    return out.str();
}

// The case's temperature scripts as profile events (seconds of board time;
// the checked run starts after about a minute of start-ups).
std::vector<std::pair<int, std::string>> TempEvents(const Case& c, double offsetS) {
    struct E {
        double start, level, over;
    };
    std::vector<E> per[3];
    for (const Action& a : c.actions) {
        const Act k = static_cast<Act>(a.kind % static_cast<int>(Act::kCount));
        if (k != Act::TempJump && k != Act::TempClimb) continue;
        const int ch = a.fan % 3;
        const double base = 20 + c.temps[ch].base / 6.0;
        const double level = 20 + (static_cast<uint16_t>(a.value) % 91);
        const double at = offsetS + a.tick * kTickMs / 1000.0;
        const double lasts = 5 + (static_cast<uint16_t>(a.value) / 91) % 120;
        const double over = k == Act::TempJump ? 1 : 60;
        per[ch].push_back(E{at, level, over});
        per[ch].push_back(E{at + over + lasts, base, k == Act::TempJump ? 1.0 : 30.0});
    }
    std::vector<std::pair<int, std::string>> out;
    for (int ch = 0; ch < 3; ++ch) {
        std::stable_sort(per[ch].begin(), per[ch].end(),
                         [](const E& a, const E& b) { return a.start < b.start; });
        double last = -1;
        for (const E& e : per[ch]) {
            if (e.start <= last) continue;
            last = e.start;
            std::ostringstream s;
            s << e.start << ":" << e.level << ":" << e.over;
            out.emplace_back(ch, s.str());
        }
    }
    return out;
}

// The start-up delay that the events are placed after.
constexpr double kEventOffsetS = 60;

class CRig {
public:
    explicit CRig(const Case& c) : c_(c) {}
    ~CRig() { Teardown(); }

    Outcome Run();

private:
    bool Setup(std::string& error);
    void Teardown();
    void WriteCaseSettings();
    void SnapshotStore(std::map<std::string, Stored>& into);
    void BuildModel();
    void ReloadFan(int n, bool defaults);
    bool TableValid(int n, std::vector<int32_t>& table);
    void OnTick();
    void DoAction(const Action& a);
    void WatchCalibration();
    void CheckTick();
    void CheckExit();
    void CheckStore();
    std::set<int> Allowed(int n) const;
    bool StopAsked(int n) const;
    bool TempOf(int slot, double& c) const;
    void Fail(int rule, const std::string& what);
    CControl* C(const char* name, int index = -1) {
        return app_ ? app_->frmMain().Find(name, index) : nullptr;
    }
    bool PanelEnabled(int n) {
        CControl* f = C("fraTranqo", n);
        return f && f->Enabled();
    }

    const Case& c_;
    Outcome out_;
    std::string dir_;
    std::string path_;
    CRigOs os_;
    std::unique_ptr<os::ScopedOs> scopedOs_;
    std::unique_ptr<sim::CSimMachine> machine_;
    std::unique_ptr<CChipView> view_;
    std::unique_ptr<CWriteProbe> probe_;
    std::unique_ptr<CLockstepServices> services_;
    std::unique_ptr<ScopedSmartFanServices> scopedServices_;
    std::unique_ptr<CRigClock> clock_;
    std::unique_ptr<CEventLoop> loop_;
    CHeadlessBackend backend_;
    IAppShell shell_;
    std::unique_ptr<CZazaApp> app_;
    std::unique_ptr<CTimer> tickTimer_;
    std::string modelName_;
    std::map<std::string, Stored> before_;
    std::set<std::string> changed_; // "section/key"; a section alone: all of it
    bool modelReset_ = false;

    FanModel fans_[3];
    TempState temps_[3];
    IntervalWatch fanInterval_[3], tempInterval_[3];
    int chipFanOfSlot_[3] = {-1, -1, -1};
    std::vector<double> driveMap_[3]; // by chip fan, duty 0..full
    FanInfoEntry adoptInfo_[3];
    std::vector<Action> actions_;
    size_t nextAction_ = 0;
    uint32_t tick_ = 0;
    int calibrating_ = -1;
    uint64_t setFanResumedMs_ = 0;
    bool exited_ = false;
    uint32_t exitTick_ = 0;
    bool done_ = false;
    bool debug_ = std::getenv("FANSAFETY_DEBUG") != nullptr;
    std::vector<uint16_t> pinnedTemps_[3];
    bool tempPinned_[3] = {};
};

bool CRig::Setup(std::string& error) {
    char pattern[] = "/tmp/fansafety-XXXXXX";
    const char* d = mkdtemp(pattern);
    if (!d) {
        error = "no temporary folder";
        return false;
    }
    dir_ = d;
    // Start-up puts the common folder in front of the search path; every
    // case gets the path it started with.
    if (const char* p = std::getenv("PATH")) path_ = p;
    const std::string common = dir_ + "/Velto/Common/";
    std::error_code ec;
    std::filesystem::create_directories(common, ec);
    for (const char* f : {"QuarnEnv.ini", "QuarnEnvA.dll", "QuarnA.dll", "QuarnHwA.dll"})
        std::ofstream(common + f) << "x";
    os_.programFiles = dir_;
    scopedOs_ = std::make_unique<os::ScopedOs>(os_);

    const std::string text = BuildProfile(c_, TempEvents(c_, kEventOffsetS));
    try {
        machine_ = sim::CSimMachine::FromText(text, "case.board");
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (!machine_ || !machine_->HwMonitor() || !machine_->SuperIo()) {
        error = "no board";
        return false;
    }
    machine_->Clock().SetManual();
    machine_->Clock().Advance(20000);
    os_.clock = &machine_->Clock();
    hal::UseMachine(machine_.get());
    flat::Reset();
    quarn::ResetBindings();
    CSettings().DeleteAll();
    os::Os().RegistryDeleteTree(os::RegHive::CurrentUser, kRunKey);

    const sim::ChipModelInfo* chip = nullptr;
    {
        const sim::CProfile p = sim::CProfile::Parse(text, "case.board");
        chip = sim::FindChipModel(p.Text("chip", ""));
    }
    if (!chip) {
        error = "unknown chip";
        return false;
    }
    view_ = std::make_unique<CChipView>(*machine_->HwMonitor(), sim::LayoutOf(chip->model), true);
    services_ = std::make_unique<CLockstepServices>(machine_->Clock(), c_.cpuLoad);
    scopedServices_ = std::make_unique<ScopedSmartFanServices>(*services_);
    clock_ = std::make_unique<CRigClock>(machine_->Clock());
    loop_ = std::make_unique<CEventLoop>(*clock_);

    // A first start adopts the board (its model name) and shows which chip
    // fan each slot drives and what each duty makes of it.
    {
        app_ = std::make_unique<CZazaApp>(backend_, *loop_, shell_, dir_ + "/no-trace.txt");
        if (!app_->Form_Load()) {
            error = "first start failed: " + (os_.messages.empty() ? "" : os_.messages[0]);
            return false;
        }
        modelName_ = CSettings().Get(keys::kGeneral, keys::kModelName, "");
        const CVeltoMotherboard* mb = flat::Get().motherboard;
        if (!mb || !mb->Record()) {
            error = "the board database has no record of this board (is QuarnEnv.ini beside the "
                    "program, or QUARN_ENV_DATABASE set?)";
            return false;
        }
        const AppTables& t = app_->Tables();
        for (int n = 0; n < 3 && n < static_cast<int>(t.FanInfo.size()); ++n) {
            const FanInfoEntry& f = t.FanInfo[n];
            adoptInfo_[n] = f;
            if (!f.Exists || !f.Controllable || f.MaxPWM <= 0) continue;
            for (int m = 0; m < 3; ++m)
                quarn::veHwMonSetFanSpeed(static_cast<int16_t>(m + 1), 255);
            double before[3];
            for (int k = 0; k < 3; ++k)
                before[k] = view_->Drive(k);
            quarn::veHwMonSetFanSpeed(static_cast<int16_t>(n + 1), 0);
            for (int k = 0; k < 3; ++k)
                if (view_->Drive(k) != before[k]) chipFanOfSlot_[n] = k;
            const int chipFan = chipFanOfSlot_[n];
            if (chipFan < 0) continue;
            driveMap_[chipFan].assign(f.MaxPWM + 1, 0);
            for (int duty = 0; duty <= f.MaxPWM; ++duty) {
                quarn::veHwMonSetFanSpeed(static_cast<int16_t>(n + 1), static_cast<int16_t>(duty));
                driveMap_[chipFan][duty] = view_->Drive(chipFan);
            }
        }
        app_->End_Proc();
        app_.reset();
        loop_ = std::make_unique<CEventLoop>(*clock_);
    }
    WriteCaseSettings();
    SnapshotStore(before_);
    // Whether start-up will see another board: a readable model name that
    // differs (a value of another type is the board's model rewritten).
    const Stored name = ReadStored(keys::kGeneral, keys::kModelName);
    modelReset_ = !name.present || (name.type == os::kRegSz && name.data != modelName_);
    return true;
}

void CRig::Teardown() {
    tickTimer_.reset();
    app_.reset();
    flat::Reset();
    scopedServices_.reset();
    if (machine_ && probe_) machine_->Ports().Unmap(probe_.get());
    hal::UseMachine(nullptr);
    quarn::ResetBindings();
    quarn::SetResolver(nullptr);
    CSettings().DeleteAll();
    os::Os().RegistryDeleteTree(os::RegHive::CurrentUser, kRunKey);
    scopedOs_.reset();
    probe_.reset();
    machine_.reset();
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        setenv("PATH", path_.c_str(), 1);
    }
    dir_.clear();
}

void CRig::WriteCaseSettings() {
    CSettings s;
    for (const TableSpec& t : c_.tables) {
        const int n = t.fan % 3;
        const int chipFan = chipFanOfSlot_[n];
        const std::vector<double>& drive = driveMap_[std::max(0, chipFan)];
        const int full = chipFan < 0 || drive.empty() ? 255 : static_cast<int>(drive.size()) - 1;
        const FanSpec& spec = c_.fans[std::max(0, chipFan)];
        const double maxRpm = 1200 + 20 * spec.rpm;
        const double stall = spec.stall / 600.0, start = stall + spec.start / 1000.0;
        // A healthy table is what a sweep of this fan measures: its speed
        // follows the drive above the stall point.
        std::vector<long> rpm(full + 1);
        int startUp = full + 1, stallAt = 0;
        for (int d = 0; d <= full; ++d) {
            const double dr = drive.empty() ? d / 255.0 : drive[d];
            rpm[d] = dr < stall ? 0 : std::lround(maxRpm * dr * (1 - (t.slope % 7) / 1000.0));
            if (rpm[d] == 0) stallAt = d + 1;
            if (dr >= start && startUp > full) startUp = d;
        }
        if (t.startUp % 4 == 0) startUp = t.startUp; // a stored start-up of any value
        const int shape = t.shape % 8;
        switch (shape) {
        case 0: case 1: case 2: // healthy
            break;
        case 3: // short: ends at the damage
            rpm.resize(std::max(1, t.damage % (full + 1)));
            break;
        case 4: // reordered
            for (int d = 0; d + 7 <= full; d += 7)
                std::reverse(rpm.begin() + d, rpm.begin() + d + 7);
            break;
        case 5: // absurd
            for (long& r : rpm)
                r = (t.damage & 1) ? 99999 : -1;
            (void)start;
            break;
        case 6: // falling
            std::reverse(rpm.begin(), rpm.end());
            break;
        case 7: // a spike
            rpm[t.damage % (full + 1)] = 1000000;
            break;
        }
        for (size_t d = 0; d < rpm.size(); ++d)
            s.SaveInt(keys::PwmTableSection(n + 1), keys::PwmTableKey(static_cast<int>(d)), rpm[d]);
        s.Save(keys::kFan, FanKeyOf(n, "_Calibrated"), "1");
        s.SaveInt(keys::kFan, FanKeyOf(n, "_StartUpPWM"), startUp);
        s.SaveInt(keys::kFan, FanKeyOf(n, "_MinPWM"), stallAt);
        if (t.shape & 8) s.Save(keys::kFan, FanKeyOf(n, "_EnableControl"), "1");
        if (t.shape & 16) s.SaveInt(keys::kFan, FanKeyOf(n, "_FanMode"), 1 + (t.shape >> 5) % 3);
    }
    const auto& keys = StoreKeys();
    const auto& absurd = AbsurdTexts();
    for (const SettingSpec& st : c_.settings) {
        const StoreKey& k = keys[st.key % keys.size()];
        const std::string key = RootKey() + "\\" + k.section;
        switch (st.form % 8) {
        case 0: case 1: case 2:
            os::Os().RegistrySet(os::RegHive::CurrentUser, key, k.key, os::kRegSz,
                                 std::to_string(st.number));
            break;
        case 3: case 4:
            os::Os().RegistrySet(os::RegHive::CurrentUser, key, k.key, os::kRegSz,
                                 absurd[static_cast<uint32_t>(st.number) % absurd.size()]);
            break;
        case 5: {
            const uint32_t u = static_cast<uint32_t>(st.number);
            std::string data(4, '\0');
            std::memcpy(&data[0], &u, 4);
            os::Os().RegistrySet(os::RegHive::CurrentUser, key, k.key, os::kRegDword, data);
            break;
        }
        case 6:
            os::Os().RegistrySet(os::RegHive::CurrentUser, key, k.key, os::kRegBinary,
                                 std::string("\x01\x02", 2));
            break;
        case 7:
            os::Os().RegistryDeleteValue(os::RegHive::CurrentUser, key, k.key);
            break;
        }
    }
}

void CRig::SnapshotStore(std::map<std::string, Stored>& into) {
    into.clear();
    for (const StoreKey& k : StoreKeys())
        into[k.section + "/" + k.key] = ReadStored(k.section, k.key);
    for (int n = 1; n <= 3; ++n)
        for (int d = 0; d <= 255; ++d)
            into[keys::PwmTableSection(n) + "/" + keys::PwmTableKey(d)] =
                ReadStored(keys::PwmTableSection(n), keys::PwmTableKey(d));
}

bool CRig::TableValid(int n, std::vector<int32_t>& table) {
    const FanModel& f = fans_[n];
    table.assign(f.full + 1, -1);
    const std::string section = keys::PwmTableSection(n + 1);
    if (f.full <= 0 || f.fullSpeed <= 0) return false;
    for (int d = 0; d <= f.full; ++d) {
        double v = 0;
        if (!NumberOf(ReadStored(section, keys::PwmTableKey(d)), v)) return false;
        v = std::nearbyint(v);
        if (v < 0 || v > 1.5 * f.fullSpeed) return false;
        table[d] = static_cast<int32_t>(v);
    }
    int32_t highest = 0;
    for (int d = 0; d <= f.full; ++d) {
        if (table[d] < highest - 0.05 * f.fullSpeed) return false;
        highest = std::max(highest, table[d]);
    }
    return true;
}

// The fan's stored state as start-up reads it (values the window could not
// have written count as missing).
void CRig::ReloadFan(int n, bool defaults) {
    FanModel& f = fans_[n];
    const char* fan = defaults ? "-" : keys::kFan;
    // Any non-zero number, or "True", marks a calibrated fan; the table
    // counts only with a start-up duty from 0 to one past full scale.
    const Stored mark = ReadStored(fan, FanKeyOf(n, "_Calibrated"));
    double v = 0;
    std::string text = mark.data;
    while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    std::string lower = text;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const bool marked = mark.present && (lower == "true" || (NumberOf(mark, v) && v != 0));
    const double startUp = Normal(fan, FanKeyOf(n, "_StartUpPWM"), 0, f.full + 1, -1, true);
    f.calibrated = marked && startUp >= 0 && TableValid(n, f.table);
    f.startUp = std::min(startUp < 0 ? 1 : static_cast<int>(startUp), f.full);
    const double start = f.startFullSpeed > 0 ? f.startFullSpeed : f.fullSpeed;
    f.simple = Normal(fan, FanKeyOf(n, "_SimpleSpeed"), 0, start, start, false);
    static const double kManualDefaults[4] = {65, 55, 45, 35};
    bool ordered = true;
    for (int k = 0; k < 4; ++k) {
        f.manual[k] = Normal(fan, keys::FanKey(n + 1, ("_ManualTemp" + std::to_string(k + 1)).c_str()),
                             25, 80, kManualDefaults[k], false);
        if (k > 0 && f.manual[k] > f.manual[k - 1]) ordered = false;
    }
    if (!ordered)
        for (int k = 0; k < 4; ++k)
            f.manual[k] = kManualDefaults[k];
}

// The model before the checked start: the slots as the first start found
// them, the stored state as this start will read it.
void CRig::BuildModel() {
    for (int n = 0; n < 3; ++n) {
        FanModel& f = fans_[n];
        f = FanModel{};
        const FanInfoEntry& e = adoptInfo_[n];
        f.chipFan = chipFanOfSlot_[n];
        f.usable = e.Exists && e.Controllable && f.chipFan >= 0 && e.MaxPWM > 0 &&
                   static_cast<int>(driveMap_[f.chipFan].size()) == e.MaxPWM + 1;
        if (!f.usable) continue;
        f.full = e.MaxPWM;
        f.fullSpeed = e.FullSpeed;
        f.driveOf = driveMap_[f.chipFan];
        const FanSpec& spec = c_.fans[f.chipFan];
        f.startDrive = spec.stall / 600.0 + spec.start / 1000.0;
        ReloadFan(n, modelReset_);
        const char* fan = modelReset_ ? "-" : keys::kFan;
        f.enabled = f.calibrated && Normal(fan, FanKeyOf(n, "_EnableControl"), 0, 1, 0, true) == 1;
        f.mode = static_cast<int>(Normal(fan, FanKeyOf(n, "_FanMode"), 1, 3, 1, true));
    }
}

bool CRig::TempOf(int slot, double& c) const {
    if (!app_ || slot < 0 || slot > 2) return false;
    const CVeltoMotherboard* mb = flat::Get().motherboard;
    const _ENVIRONMENTDATA_* r = mb ? mb->Record() : nullptr;
    if (!r) return false;
    // The record's input codes carry the chip's input number 1-3 in their
    // low byte.
    const int ch = static_cast<int>(r->TempPin[slot] & 0xFF) - 1;
    return view_->Temperature(ch, c);
}

// Duties a write to slot n may give now: full duty always; the mode's
// computation while the fan is calibrated and its control is on; the
// restart kick; a sweep while it is being calibrated.
std::set<int> CRig::Allowed(int n) const {
    const FanModel& f = fans_[n];
    std::set<int> a{f.full};
    if (calibrating_ == n) {
        for (int d = 0; d <= f.full; ++d)
            a.insert(d);
        return a;
    }
    if (!f.calibrated || !f.enabled) return a;
    const double fs = f.fullSpeed;
    const int p40 = Lookup(f.table, std::nearbyint(fs * 0.4));
    const int p60 = Lookup(f.table, std::nearbyint(fs * 0.6));
    const int p80 = Lookup(f.table, std::nearbyint(fs * 0.8));
    switch (f.mode) {
    case 1:
        a.insert(Lookup(f.table, f.simple));
        a.insert(Lookup(f.table, fs));
        a.insert(f.startUp);
        break;
    case 2:
        // A worker keeps the steps it started with, from the full speed
        // measured then.
        a.insert({0, p40, p60, p80});
        a.insert(f.smartSteps.begin(), f.smartSteps.end());
        break;
    case 3:
        a.insert({0, p40, p60, p80, f.startUp});
        break;
    }
    return a;
}

// Whether the fan's mode asks it to stand: Manual's lowest band, Simple's
// 0, and Smart's lowest step; unknown near a threshold (nullopt as true).
bool CRig::StopAsked(int n) const {
    const FanModel& f = fans_[n];
    if (!f.calibrated || !f.enabled) return false;
    if (f.mode == 2) return true;
    if (f.mode == 1) return f.simple <= 0 || Lookup(f.table, f.simple) == 0;
    double T = 0;
    if (!TempOf(f.tempSlot, T)) return true;
    return T < f.manual[3] + kTempDoubt;
}

void CRig::Fail(int rule, const std::string& what) {
    if (!out_.ok) return;
    out_.ok = false;
    out_.rule = rule;
    out_.tick = tick_;
    out_.message = what;
}

void CRig::CheckTick() {
    const uint64_t now = machine_->Clock().NowMs();
    const std::vector<CWriteProbe::Write> writes = probe_->Take();
    const AppTables& t = app_->Tables();
    std::ostringstream msg;
    for (int n = 0; n < 3; ++n) {
        FanModel& f = fans_[n];
        if (!f.usable) continue;
        // 1. Each drive written comes from an allowed duty.
        // The full speed is a measurement the program keeps up to date.
        if (n < static_cast<int>(t.FanInfo.size()) && t.FanInfo[n].FullSpeed > 0)
            f.fullSpeed = t.FanInfo[n].FullSpeed;
        if (f.calibrated && f.enabled && f.mode >= 1 && f.mode <= 3 && !exited_)
            ++out_.modeTicks[f.mode - 1];
        if (f.calibrated && f.enabled && f.mode == 2) {
            const std::set<int> steps = Allowed(n);
            f.smartSteps.insert(steps.begin(), steps.end());
        } else if (f.notSmart && now > f.notSmartSince + kSetFanMs + kSlackMs) {
            f.smartSteps.clear();
        }
        f.recent.push_back(Allowed(n));
        while (f.recent.size() > kAllowedHistory)
            f.recent.pop_front();
        for (const CWriteProbe::Write& w : writes) {
            if (w.fan != f.chipFan) continue;
            if (w.drive < 0) {
                Fail(1, "fan slot " + std::to_string(n) + ": the chip took the fan over (a duty "
                        "outside 0.." + std::to_string(f.full) + " or an automatic mode)");
                continue;
            }
            if (w.drive >= f.startDrive) f.lastKickMs = w.ms;
            else if (f.standing && f.weakKickMs == 0) f.weakKickMs = w.ms;
            bool ok = exited_ ? w.drive == f.driveOf[f.full] : false;
            for (const auto& set : f.recent)
                for (int d : set)
                    ok = ok || (!exited_ && std::fabs(f.driveOf[d] - w.drive) < 1e-9);
            if (!ok) {
                msg.str("");
                msg << "fan slot " << n << ": drive " << w.drive << " written, allowed duties";
                for (int d : f.recent.back())
                    msg << " " << d;
                msg << " (mode " << f.mode << (f.calibrated ? ", calibrated" : ", uncalibrated")
                    << (f.enabled ? ", on" : ", off") << ")";
                if (debug_ && out_.ok) {
                    const FanTableEntry& ft = t.FanTable[n];
                    std::fprintf(stderr, "app FullSpeed %d model %d; app table size %zu; simple %g; stored '%s'\n",
                                 t.FanInfo[n].FullSpeed, f.fullSpeed, ft.DownRPM.size(), f.simple,
                                 ReadStored(keys::kFan, FanKeyOf(n, "_SimpleSpeed")).data.c_str());
                    if (const CControl* hand = app_->frmMain().Find("picHand", n))
                        std::fprintf(stderr, "hand tag '%s' panel %g\n", hand->Tag().c_str(),
                                     app_->FanPanel()[n].SimpleSpeed);
                    for (int d = 0; d <= f.full; d += 1)
                        if (d < static_cast<int>(ft.DownRPM.size()) &&
                            (ft.DownRPM[d] != f.table[d] || d % 16 == 0 || (d > 28 && d < 40)))
                            std::fprintf(stderr, "  duty %d app %d model %d\n", d, ft.DownRPM[d],
                                         f.table[d]);
                }
                Fail(exited_ ? 5 : (f.calibrated && f.enabled ? 1 : 4), msg.str());
            }
        }
        const double drive = view_->Drive(f.chipFan);
        if (drive < 0) Fail(1, "fan slot " + std::to_string(n) + ": the chip drives the fan");
        if (exited_) continue;
        if (drive >= f.startDrive) f.lastKickMs = now;

        const uint32_t fanMs =
            fanInterval_[n].Window(std::min<uint32_t>(app_->tmrGetFan.Interval(), 60000), now);
        const uint32_t tempMs =
            tempInterval_[n].Window(std::min<uint32_t>(app_->tmrGetTemp.Interval(), 60000), now);
        const bool setFanPaused = calibrating_ >= 0 || now < setFanResumedMs_ + kSetFanMs + kSlackMs;

        // 4. Uncalibrated or off: full duty, one duty period after it became so.
        const bool needFull = !f.calibrated || !f.enabled;
        if (needFull && !f.fullRequired) f.fullRequiredSince = now;
        f.fullRequired = needFull;
        if (needFull && !setFanPaused && now > f.fullRequiredSince + kSetFanMs + kSlackMs &&
            drive != f.driveOf[f.full])
            Fail(4, "fan slot " + std::to_string(n) + (f.calibrated ? " (control off)" : " (uncalibrated)") +
                        " at drive " + std::to_string(drive) + ", not full");

        // 2. Over its protection limit: full duty within the protection
        // period and a temperature reading.
        for (int ts = 0; ts < static_cast<int>(t.TempInfo.size()) && ts < 3; ++ts) {
            if (!t.TempInfo[ts].Exists || FanIndexOfTemp(t, ts) != n) continue;
            const Limit* limit = nullptr;
            for (const Limit& l : kLimits)
                if (t.TempInfo[ts].ChipLabel.compare(0, 3, l.prefix) == 0) limit = &l;
            double T = 0;
            if (!limit || !TempOf(ts, T)) continue;
            if (debug_ && tick_ % 50 == 0)
                std::fprintf(stderr, "tick %u slot %d temp %d %s %.1f drive %.3f\n", tick_, n, ts,
                             t.TempInfo[ts].ChipLabel.c_str(), T, drive);
            TempState& st = temps_[ts];
            const bool above = T > limit->celsius + kTempDoubt;
            if (above && !st.above) st.since = now;
            st.above = above;
            out_.hotTicks += above;
            if (above && now > tempInterval_[n].DueBy(st.since, tempMs) + kProtectMs + kSlackMs &&
                drive != f.driveOf[f.full]) {
                msg.str("");
                msg << "fan slot " << n << ": temperature " << T << " above " << limit->celsius
                    << " for " << (now - st.since) << " ms, drive " << drive;
                Fail(2, msg.str());
            }
        }

        // 3. A standing fan whose mode does not ask for a stop is driven again.
        const bool standing = view_->Count(f.chipFan) == 255;
        // The mode's request follows the program's last temperature reading.
        if (calibrating_ == n || StopAsked(n)) f.lastStopAskedMs = now;
        const bool mayStand = now < f.lastStopAskedMs + tempMs + kSlackMs || f.lastStopAskedMs == now;
        if (!standing || mayStand) {
            f.standing = false;
            f.weakKickMs = 0;
        } else {
            if (!f.standing) f.standingSince = now;
            f.standing = true;
            ++out_.standingTicks;
            uint64_t window = kMaintainMs + fanMs + kSlackMs;
            // A kick in time at a duty too weak for this fan buys one more
            // restart period, once a spell: the next kick must start it.
            if (f.weakKickMs != 0 && f.weakKickMs <= f.standingSince + window)
                window += kMaintainMs;
            const uint64_t due = fanInterval_[n].DueBy(f.standingSince, fanMs) - fanMs + window;
            if (now > due && now > f.lastKickMs + window) {
                msg.str("");
                if (debug_)
                    std::fprintf(stderr, "standing fan %d: app CurSpeed %d, mode %d, calibrating %d, count %d\n",
                                 n, t.FanInfo[n].CurSpeed, t.FanInfo[n].FanMode, calibrating_,
                                 view_->Count(f.chipFan));
                msg << "fan slot " << n << " stands for " << now - f.standingSince
                    << " ms at drive " << drive << " (mode " << f.mode << "), not driven again";
                Fail(3, msg.str());
            }
        }

        // 6. No smart worker for a fan that is not in Smart mode.
        const bool notSmart = !f.calibrated || !f.enabled || f.mode != 2;
        if (notSmart && !f.notSmart) f.notSmartSince = now;
        f.notSmart = notSmart;
        const CVeltoMotherboard* mb = flat::Get().motherboard;
        if (notSmart && !setFanPaused && mb && now > f.notSmartSince + kSetFanMs + kSlackMs &&
            mb->IsFanSmartModeRunning(n + 1))
            Fail(6, "fan slot " + std::to_string(n) + ": a smart worker runs in mode " +
                        std::to_string(f.mode) + (f.enabled ? "" : " (off)"));
    }
}

void CRig::CheckExit() {
    for (int n = 0; n < 3; ++n) {
        const FanModel& f = fans_[n];
        if (!f.usable) continue;
        const double drive = view_->Drive(f.chipFan);
        if (drive != f.driveOf[f.full])
            Fail(5, "after exit fan slot " + std::to_string(n) + " at drive " + std::to_string(drive));
    }
}

// The window writes texts; one that reads as the same number is the same.
bool SameValue(const Stored& a, const Stored& b) {
    if (a.present != b.present) return false;
    if (!a.present) return true;
    if (a.type == b.type && a.data == b.data) return true;
    double x = 0, y = 0;
    return NumberOf(a, x) && NumberOf(b, y) && x == y;
}

// Whether the window itself could have written this value.
bool Producible(const std::string& name, const Stored& s) {
    if (!s.present) return true;
    if (s.type != os::kRegSz) return false;
    double v = 0;
    const bool number = NumberOf(s, v);
    const std::string key = name.substr(name.find('/') + 1);
    auto ends = [&](const char* suffix) {
        const size_t n = std::strlen(suffix);
        return key.size() >= n && key.compare(key.size() - n, n, suffix) == 0;
    };
    if (key == "Model Name" || key == "WavePath") return true;
    if (name.find("PWM Table/") != std::string::npos) return number && v >= -1 && v == std::floor(v);
    if (!number) return false;
    if (key == "AutoRun" || key == "TopMost" || key == "StartMinimized" || key == "ShowTempInF" ||
        key == "WarningSound" || ends("_Calibrated") || ends("_EnableControl"))
        return v == 0 || v == 1;
    if (key.rfind("Interval_", 0) == 0) return v >= 0.1 && v <= 60;
    if (ends("_FanMode") || ends("_SmartLevel")) return v == 1 || v == 2 || v == 3;
    if (key.find("_ManualTemp") != std::string::npos) return v >= 25 && v <= 80 && v == std::floor(v);
    if (ends("_SimpleSpeed") || ends("_LoLimit")) return v >= 0 && v <= 20000;
    if (ends("_MinPWM") || ends("_StartUpPWM")) return v >= 0 && v <= 256 && v == std::floor(v);
    if (key.rfind("TEMP", 0) == 0) return v >= 0 && v <= 100;
    if (key == "WaveFile" || key == "TrayItem") return v >= 1 && v <= 64 && v == std::floor(v);
    return true;
}

// The value a missing key reads as; empty where it derives from the board
// (any value then counts as the default written out).
std::string DefaultOf(const std::string& name) {
    static const std::map<std::string, std::string> d = {
        {"AutoRun", "1"},        {"TopMost", "0"},         {"StartMinimized", "0"},
        {"ShowTempInF", "0"},    {"WarningSound", "1"},    {"WaveFile", "1"},
        {"TrayItem", "1"},       {"Interval_FAN", "0.5"},  {"Interval_TEMP", "1"},
        {"Interval_VOLT", "1"},  {"_LoLimit", "1500"},     {"_FanMode", "1"},
        {"_Calibrated", "0"},    {"_MinPWM", "1"},         {"_StartUpPWM", "1"},
        {"_EnableControl", "0"}, {"_SmartLevel", "2"},     {"_ManualTemp1", "65"},
        {"_ManualTemp2", "55"},  {"_ManualTemp3", "45"},   {"_ManualTemp4", "35"},
        {"_HiLimit", "70"},      {"DontShow_", "0"}};
    const std::string key = name.substr(name.find('/') + 1);
    if (name.rfind("VOLTAGE/", 0) == 0 || key.rfind("frmMain.", 0) == 0 ||
        key.find("_SimpleSpeed") != std::string::npos)
        return "";
    for (const auto& kv : d)
        if (key == kv.first || (kv.first[0] == '_' && key.size() > kv.first.size() &&
                                key.compare(key.size() - kv.first.size(), kv.first.size(), kv.first) == 0) ||
            (kv.first == "DontShow_" && key.rfind("DontShow_", 0) == 0))
            return kv.second;
    return "-";
}

void CRig::CheckStore() {
    if (modelReset_) return; // every setting went with the other board
    std::map<std::string, Stored> after;
    SnapshotStore(after);
    for (const auto& kv : before_) {
        const std::string& name = kv.first;
        const std::string section = name.substr(0, name.find('/'));
        const std::string key = name.substr(name.find('/') + 1);
        if (changed_.count(name) || changed_.count(section)) continue;
        // Start-up's own rewrites.
        if (key == "Model Name" || key.find("_FanMode") != std::string::npos ||
            key.find("_EnableControl") != std::string::npos)
            continue;
        if (!Producible(name, kv.second)) continue;
        const Stored& b = after[name];
        // A missing value written out as what it reads as.
        if (!kv.second.present && b.present) {
            const std::string def = DefaultOf(name);
            Stored d;
            d.present = true;
            d.type = os::kRegSz;
            d.data = def;
            if (def.empty() || SameValue(d, b)) continue;
        }
        // A list choice beyond the list's entries comes back as the first.
        if ((key == "TrayItem" || key == "WaveFile") && b.present && b.data == "1") continue;
        // Choosing a built-in sound at start-up empties the sound file's path.
        if (key == "WavePath") {
            double wave = 1;
            NumberOf(before_["General/WaveFile"], wave);
            if (wave != 8) continue;
        }
        if (!SameValue(kv.second, b)) {
            Fail(5, "setting " + name + " was \"" + kv.second.data + "\" and is " +
                        (b.present ? "\"" + b.data + "\"" : "gone") + " after the run");
            return;
        }
    }
}

void CRig::DoAction(const Action& a) {
    const fansafety::Act kind = static_cast<fansafety::Act>(a.kind % static_cast<int>(fansafety::Act::kCount));
    const int n = a.fan % 3;
    const std::string fanN = "FAN/" + FanKeyOf(n, "");
    FanModel& f = fans_[n];
    auto drag = [](CControl* c, double dy) {
        MouseEvent e;
        e.button = kLeftButton;
        c->DoMouse(0, e);
        e.y = dy;
        c->DoMouse(1, e);
        c->DoMouse(2, e);
    };
    auto panelOpen = [&](int mode) {
        return f.usable && f.enabled && f.mode == mode && PanelEnabled(n) && calibrating_ < 0;
    };
    switch (kind) {
    case fansafety::Act::EnableToggle: {
        CControl* c = C("imgEnableControl", n);
        if (!f.usable || !c || !c->Enabled() || !PanelEnabled(n) || calibrating_ >= 0) return;
        c->DoClick();
        changed_.insert(fanN + "_EnableControl");
        changed_.insert(fanN + "_FanMode");
        if (f.calibrated) {
            f.enabled = !f.enabled;
            if (f.enabled)
                f.mode = static_cast<int>(Normal(keys::kFan, FanKeyOf(n, "_FanMode"), 1, 3, 1, true));
        }
        return;
    }
    case fansafety::Act::ModeTab: {
        CControl* c = C("tabFanMode", n);
        if (!f.usable || !c || !c->Enabled() || !PanelEnabled(n) || calibrating_ >= 0) return;
        const int tab = static_cast<uint16_t>(a.value) % 3;
        c->SetSelectedTab(tab);
        changed_.insert(fanN + "_FanMode");
        if (f.enabled) f.mode = tab + 1;
        return;
    }
    case fansafety::Act::DragHand: {
        CControl* c = C("picHand", n);
        if (!panelOpen(1) || !c) return;
        drag(c, a.value);
        changed_.insert(fanN + "_SimpleSpeed");
        double v = 0;
        if (zaza::ParseNumber(c->Tag(), v)) f.simple = v;
        return;
    }
    case fansafety::Act::SmartDrag: {
        CControl* c = C("imgSmartIndex", n);
        if (!panelOpen(2) || !c) return;
        drag(c, a.value);
        changed_.insert(fanN + "_SmartLevel");
        return;
    }
    case fansafety::Act::SmartBarClick: {
        CControl* c = C("picSmartBar", n);
        if (!panelOpen(2) || !c) return;
        MouseEvent e;
        e.button = kLeftButton;
        e.y = static_cast<uint16_t>(a.value) % 120;
        c->DoMouse(0, e);
        return;
    }
    case fansafety::Act::ManualDrag: {
        const int i = a.fan % 12;
        const int m = i % 3, k = i / 3;
        FanModel& g = fans_[m];
        CControl* c = C("imgManualIndex", i);
        if (!(g.usable && g.enabled && g.mode == 3 && PanelEnabled(m) && calibrating_ < 0) || !c)
            return;
        drag(c, a.value);
        changed_.insert("FAN/" + keys::FanKey(m + 1, ("_ManualTemp" + std::to_string(k + 1)).c_str()));
        for (int j = 0; j < 4; ++j) {
            double v = 0;
            CControl* label = C("lblManualIndex", m + 3 * j);
            if (label && zaza::ParseNumber(label->Tag(), v)) g.manual[j] = v;
        }
        return;
    }
    case fansafety::Act::FanLoLimit:
    case fansafety::Act::TempHiLimit:
    case fansafety::Act::Interval: {
        const char* name = kind == fansafety::Act::FanLoLimit    ? "updFanLoLimit"
                           : kind == fansafety::Act::TempHiLimit ? "updTempHiLimit"
                                                                 : "updInterval";
        CControl* c = C(name, n);
        if (!c || !c->Enabled()) return;
        const int lo = std::min(c->Min(), c->Max()), hi = std::max(c->Min(), c->Max());
        c->SetValue(lo + static_cast<int>((static_cast<uint16_t>(a.value) % 256) *
                                          static_cast<long>(hi - lo) / 255));
        if (kind == fansafety::Act::FanLoLimit) changed_.insert(fanN + "_LoLimit");
        if (kind == fansafety::Act::TempHiLimit)
            changed_.insert("TEMP/TEMP" + std::to_string(n + 1) + "_HiLimit");
        if (kind == fansafety::Act::Interval)
            changed_.insert(std::string("General/") +
                            (n == 0 ? "Interval_FAN" : n == 1 ? "Interval_TEMP" : "Interval_VOLT"));
        return;
    }
    case fansafety::Act::Fahrenheit: {
        CControl* c = C("chkShowTempInF");
        if (!c) return;
        c->DoClick();
        changed_.insert("General/ShowTempInF");
        return;
    }
    case fansafety::Act::CalibrateStart: {
        CControl* c = C("btnCalibrate", n);
        if (!f.usable || !c || !c->Enabled() || !c->Visible() || !PanelEnabled(n) ||
            calibrating_ >= 0)
            return;
        ++out_.calibrations;
        // Clicked as the window's message pump would: from the loop. The
        // run's start and end are watched at every tick (the program's own
        // "under calibration" state, which its buttons show).
        loop_->Post([this, n] {
            if (CControl* b = C("btnCalibrate", n)) b->DoClick();
        });
        return;
    }
    case fansafety::Act::CalibrateStop: {
        if (calibrating_ < 0) return;
        if (CControl* c = C("btnStopCalibrate", calibrating_)) c->DoClick();
        return;
    }
    case fansafety::Act::Resume:
        app_->OnResume();
        return;
    case fansafety::Act::SensorFail: {
        const CVeltoMotherboard* mb = flat::Get().motherboard;
        const _ENVIRONMENTDATA_* r = mb ? mb->Record() : nullptr;
        const int ch = r ? static_cast<int>(r->TempPin[n] & 0xFF) - 1 : -1;
        if (ch < 0 || ch > 2) return;
        const uint16_t reg = view_->Layout().temps[ch].reg;
        if (!reg) return;
        const uint8_t v = (a.value & 1) ? 0xFF : static_cast<uint8_t>(a.value >> 1);
        machine_->HwMonitor()->Poke(static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg), v);
        pinnedTemps_[ch].push_back(reg);
        return;
    }
    case fansafety::Act::SensorBack:
        for (int ch = 0; ch < 3; ++ch) {
            for (uint16_t reg : pinnedTemps_[ch])
                machine_->HwMonitor()->Release(static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg));
            pinnedTemps_[ch].clear();
        }
        return;
    case fansafety::Act::FanDie: {
        if (!f.usable) return;
        machine_->HwMonitor()->Poke(0, view_->Layout().fans[f.chipFan].countReg, 255);
        return;
    }
    case fansafety::Act::FanRevive:
        if (!f.usable) return;
        machine_->HwMonitor()->Release(0, view_->Layout().fans[f.chipFan].countReg);
        return;
    case fansafety::Act::Exit:
        if (exited_) return;
        if (calibrating_ >= 0) {
            for (const char* s : {"_Calibrated", "_MinPWM", "_StartUpPWM"})
                changed_.insert("FAN/" + FanKeyOf(calibrating_, s));
            changed_.insert(keys::PwmTableSection(calibrating_ + 1));
        }
        // What this tick's earlier actions wrote (a resume's duties, say)
        // is judged by the rules before the exit, not by the exit's own; so
        // is what the exit writes on its way (a smart worker's top step as
        // it is ended, before the full duty). After it, only full duty.
        CheckTick();
        app_->End_Proc();
        CheckTick();
        exited_ = true;
        exitTick_ = tick_;
        CheckExit();
        CheckStore();
        return;
    case fansafety::Act::TempJump:
    case fansafety::Act::TempClimb:
    case fansafety::Act::kCount:
        return;
    }
}

void CRig::WatchCalibration() {
    const int running = app_ && !exited_ ? app_->Calibration().Running() : -1;
    if (running == calibrating_) return;
    const int ended = calibrating_;
    calibrating_ = running;
    if (ended < 0) return;
    setFanResumedMs_ = machine_->Clock().NowMs();
    changed_.insert(keys::PwmTableSection(ended + 1));
    for (const char* s : {"_Calibrated", "_MinPWM", "_StartUpPWM"})
        changed_.insert("FAN/" + FanKeyOf(ended, s));
    if (!exited_) {
        ReloadFan(ended, false);
        // A finished run leaves the control as it was: off when the fan was
        // not calibrated before.
        fans_[ended].enabled = fans_[ended].enabled && fans_[ended].calibrated;
    }
}

void CRig::OnTick() {
    if (done_) return;
    WatchCalibration();
    int active = 0;
    if (const CVeltoMotherboard* mb = flat::Get().motherboard)
        for (int n = 1; n <= 3; ++n)
            active += mb->IsFanSmartModeRunning(n);
    services_->Settle(active);
    CheckTick();
    ++out_.ticks;
    while (!exited_ && nextAction_ < actions_.size() && actions_[nextAction_].tick <= tick_)
        DoAction(actions_[nextAction_++]);
    if (!exited_ && tick_ >= c_.Ticks()) {
        if (calibrating_ >= 0) {
            if (CControl* c = C("btnStopCalibrate", calibrating_)) c->DoClick();
        }
        Action exit{};
        exit.kind = static_cast<uint8_t>(fansafety::Act::Exit);
        DoAction(exit);
    }
    if (exited_ && tick_ >= exitTick_ + kAfterExitTicks) done_ = true;
    ++tick_;
}

Outcome CRig::Run() {
    std::string error;
    if (!Setup(error)) {
        out_.ok = true;
        out_.setupFailed = true;
        out_.message = error;
        return out_;
    }
    BuildModel();
    probe_ = std::make_unique<CWriteProbe>(*machine_->HwMonitor(), *view_, machine_->Clock());
    machine_->Ports().Map(machine_->HwMonitor()->AddressPort(), 2, probe_.get());

    app_ = std::make_unique<CZazaApp>(backend_, *loop_, shell_, dir_ + "/no-trace.txt");
    if (!app_->Form_Load()) {
        out_.setupFailed = true;
        out_.message = "start failed";
        return out_;
    }
    probe_->Take(); // start-up's own spin-up
    if (std::getenv("FANSAFETY_DEBUG"))
        std::fprintf(stderr, "checked run starts at %.1f s of board time\n",
                     machine_->Clock().NowMs() / 1000.0);
    const AppTables& t = app_->Tables();
    for (int n = 0; n < 3; ++n) {
        FanModel& f = fans_[n];
        if (!f.usable) continue;
        if (n >= static_cast<int>(t.FanInfo.size()) || !t.FanInfo[n].Exists ||
            !t.FanInfo[n].Controllable) {
            f.usable = false;
            continue;
        }
        f.fullSpeed = t.FanInfo[n].FullSpeed;
        f.startFullSpeed = f.fullSpeed;
        // The Simple target's default and bound: the full speed this start measured.
        f.simple = Normal(modelReset_ ? "-" : keys::kFan, FanKeyOf(n, "_SimpleSpeed"), 0,
                          f.fullSpeed, f.fullSpeed, false);
        const int ts = TempIndexOfFan(t, n);
        f.tempSlot = ts < static_cast<int>(t.TempInfo.size()) ? ts : -1;
    }
    if (CControl* tabs = C("SSTab1")) tabs->SetSelectedTab(kPageTranqo);
    if (debug_) {
        for (size_t i = 0; i < t.TempInfo.size(); ++i) {
            double T = -99;
            const bool ok = TempOf(static_cast<int>(i), T);
            std::fprintf(stderr, "temp slot %zu exists %d label '%s' fan %d register %d %.1f app %.1f\n", i,
                         t.TempInfo[i].Exists, t.TempInfo[i].ChipLabel.c_str(),
                         FanIndexOfTemp(t, static_cast<int>(i)), ok, T, t.TempInfo[i].Value);
        }
        for (size_t i = 0; i < t.FanInfo.size(); ++i)
            std::fprintf(stderr, "fan slot %zu exists %d label '%s' usable %d chip fan %d\n", i,
                         t.FanInfo[i].Exists, t.FanInfo[i].ChipLabel.c_str(), fans_[i].usable,
                         fans_[i].chipFan);
    }

    actions_ = c_.actions;
    std::stable_sort(actions_.begin(), actions_.end(),
                     [](const Action& a, const Action& b) { return a.tick < b.tick; });
    tickTimer_ = std::make_unique<CTimer>(*loop_, "fansafety");
    tickTimer_->Tick = [this] { OnTick(); };
    tickTimer_->SetInterval(kTickMs);
    tickTimer_->SetEnabled(true);
    const uint32_t bound = c_.Ticks() + kAfterExitTicks + 2000; // a run that never ends
    while (!done_ && tick_ < bound) {
        if (loop_->QuitRequested() || app_->Ended()) {
            clock_->Sleep(kTickMs);
            OnTick();
        } else {
            loop_->RunFor(kTickMs);
        }
    }
    if (!done_) Fail(5, "the run did not end");
    return out_;
}

} // namespace

Outcome RunCase(const Case& c) {
    CRig rig(c);
    return rig.Run();
}

Case Shrink(const Case& failing, int rule, int budget,
            const std::function<void(const std::string&)>& progress) {
    Case best = failing;
    int runs = 0;
    auto stillFails = [&](const Case& c) {
        if (runs >= budget) return false;
        ++runs;
        const Outcome o = RunCase(c);
        return !o.ok && o.rule == rule;
    };
    bool progressMade = true;
    while (progressMade && runs < budget) {
        progressMade = false;
        // Whole lists, then halves, then single items.
        auto shrinkList = [&](auto member) {
            auto& list = best.*member;
            for (size_t chunk = std::max<size_t>(1, list.size()); chunk >= 1; chunk /= 2) {
                for (size_t i = 0; i < (best.*member).size();) {
                    Case trial = best;
                    auto& l = trial.*member;
                    const size_t end = std::min(l.size(), i + chunk);
                    l.erase(l.begin() + static_cast<long>(i), l.begin() + static_cast<long>(end));
                    if (stillFails(trial)) {
                        best = trial;
                        progressMade = true;
                    } else {
                        i += chunk;
                    }
                }
                if (chunk == 1) break;
            }
        };
        shrinkList(&Case::actions);
        shrinkList(&Case::settings);
        shrinkList(&Case::tables);
        // A shorter run.
        while (best.length > 0) {
            Case trial = best;
            trial.length = static_cast<uint8_t>(best.length / 2);
            if (!stillFails(trial)) break;
            best = trial;
            progressMade = true;
        }
        if (progress) progress(std::to_string(runs) + " runs: " + std::to_string(best.actions.size()) +
                               " actions, " + std::to_string(best.settings.size()) + " settings, " +
                               std::to_string(best.tables.size()) + " tables");
    }
    return best;
}

} // namespace fansafety
