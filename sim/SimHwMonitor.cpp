#include "sim/SimHwMonitor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "sim/BoardProfile.h"

namespace sim {

namespace {

// Automatic modes move the chip's duty by one step per interval.
constexpr double kChipStep = 1.0 / 32;
// Physics substep; longer gaps (a board left alone between runs) are
// simulated in these steps up to kCatchUpMs, beyond which nothing changes.
constexpr uint64_t kSubstepMs = 50;
constexpr uint64_t kCatchUpMs = 10 * 60 * 1000;

enum Mode { kManual = 0, kThermalCruise = 1, kSpeedCruise = 2, kIteAuto = 4 };

uint32_t Fnv(uint32_t h, const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 16777619u;
    return h;
}

// Identifies the board a state belongs to, so that a state file that holds
// another board is never misread or wiped.
uint32_t BoardHash(ChipModel model, const HwBoardParams& b) {
    uint32_t h = 2166136261u;
    const int m = static_cast<int>(model);
    h = Fnv(h, &m, sizeof m);
    h = Fnv(h, &b.seed, sizeof b.seed);
    for (const FanParams& f : b.fans) {
        h = Fnv(h, &f.present, sizeof f.present);
        h = Fnv(h, &f.maxRpm, sizeof f.maxRpm);
    }
    for (const TempParams& t : b.temps)
        h = Fnv(h, &t.fullC, sizeof t.fullC);
    for (const VoltParams& v : b.volts)
        h = Fnv(h, &v.volts, sizeof v.volts);
    return h;
}

bool InBankedRange(uint8_t reg) {
    return reg >= 0x50 && reg <= 0x5F;
}

} // namespace

uint8_t FanCount(double rpm, unsigned divisor) {
    if (rpm <= 0 || divisor == 0) return 0xFF;
    const double count = 1350000.0 / (rpm * divisor);
    if (count >= 255) return 0xFF;
    return static_cast<uint8_t>(std::max(1.0, std::round(count)));
}

CSimHwMonitor::CSimHwMonitor(bool banked, uint16_t addressPort)
    : banked_(banked), addressPort_(addressPort), store_(MakeLocalStateStore()),
      s_(store_->State()) {
    if (banked_) s_->regs[0][kBankSelect] = 0x80; // power-on value of the bank register
}

CSimHwMonitor::CSimHwMonitor(ChipModel model, const HwBoardParams& board, uint16_t addressPort,
                             std::unique_ptr<IHwStateStore> store, const CSimClock& clock,
                             const std::string& boardName)
    : layout_(&LayoutOf(model)), board_(board), banked_(layout_->banked), addressPort_(addressPort),
      store_(std::move(store)), s_(store_->State()), clock_(&clock), anchorWallMs_(WallClockMs()),
      anchorClockMs_(clock.NowMs()) {
    CHwStateLock lock(*store_);
    const uint32_t hash = BoardHash(model, board_);
    if (store_->Shared()) {
        std::string why;
        switch (CheckState(*s_, &why)) {
        case StateCheck::Valid:
            if (s_->boardHash == hash) {
                if (s_->claimant != ProgramTag()) s_->claimant = 0; // now a board of two
                Advance(); // the fans kept turning while no program looked
                return;
            }
            // Another program's board: never wiped from under it.
            throw ProfileError("QUARN_SIM_STATE: " + store_->Path() + " holds the board \"" +
                               StateBoardName(*s_) + "\", not \"" + boardName +
                               "\"; name that board or use another state file");
        case StateCheck::Damaged:
            ReportStateFile("QUARN_SIM_STATE: " + store_->Path() + ": damaged state (" + why +
                            "), rebuilt from the board profile");
            break;
        case StateCheck::Empty:
            break;
        }
    }
    // A fresh state (or a damaged one): the board as it stands after
    // power-on, fans turning at the speed their drive gives. The locks stay
    // (this program holds the access lock; others may hold bus locks).
    const size_t head = offsetof(HwLiveState, originMs);
    const size_t tail = offsetof(HwLiveState, busLocks);
    std::memset(reinterpret_cast<uint8_t*>(s_) + head, 0, tail - head);
    std::memset(s_->boardName, 0, sizeof s_->boardName);
    std::memcpy(s_->boardName, boardName.data(),
                std::min(boardName.size(), sizeof s_->boardName - 1));
    s_->magic = HwLiveState::kMagic;
    s_->version = HwLiveState::kVersion;
    s_->size = sizeof(HwLiveState);
    s_->boardHash = hash;
    s_->claimant = ProgramTag();
    s_->rng = (board_.seed ^ 0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull | 1;
    PowerOnRegisters(*layout_, board_, *s_);
    for (int f = 0; f < 3; ++f) {
        const FanParams& p = board_.fans[f];
        const double d = Drive(f);
        s_->fanDrive[f] = d;
        s_->chipDuty[f] = d;
        const bool runs = p.present && d >= p.startDuty;
        s_->fanRpm[f] = runs ? p.maxRpm * d : 0;
        s_->fanTurning[f] = runs ? 1 : 0;
    }
    for (int c = 0; c < 3; ++c) {
        const TempParams& p = board_.temps[c];
        double cool = 1;
        if (p.fan >= 1 && p.fan <= 3) {
            const FanParams& fp = board_.fans[p.fan - 1];
            cool =
                fp.present && fp.maxRpm > 0 ? std::min(1.0, s_->fanRpm[p.fan - 1] / fp.maxRpm) : 0;
        }
        s_->tempC[c] = p.fullC + p.riseC * (1 - cool);
    }
    s_->originMs = s_->lastMs = NowMs();
    RefreshLive();
}

CSimHwMonitor::~CSimHwMonitor() = default;

bool CSimHwMonitor::ReturnUnusedState() {
    if (!store_->Shared()) return false;
    CHwStateLock lock(*store_);
    if (s_->claimant != ProgramTag() || CheckState(*s_) != StateCheck::Valid) return false;
    s_->magic = s_->version = s_->size = s_->boardHash = 0;
    s_->claimant = 0;
    return true;
}

uint64_t CSimHwMonitor::NowMs() const {
    if (!clock_) return 0;
    // A shared board keeps the wall clock's time base so that programs
    // started at different times agree; this machine's clock (manual or
    // not) moves it on from the moment the block was built.
    if (store_->Shared()) return anchorWallMs_ + (clock_->NowMs() - anchorClockMs_);
    return clock_->NowMs();
}

uint8_t& CSimHwMonitor::Reg(uint8_t bank, uint8_t reg) const {
    const uint8_t b = banked_ && InBankedRange(reg) ? (bank & 7) : 0;
    return s_->regs[b][reg];
}

bool CSimHwMonitor::Pinned(uint8_t bank, uint8_t reg) const {
    const unsigned b = banked_ && InBankedRange(reg) ? (bank & 7) : 0;
    const unsigned bit = b * 256 + reg;
    return (s_->pinned[bit / 8] >> (bit % 8)) & 1;
}

bool CSimHwMonitor::LiveRegister(uint8_t bank, uint8_t reg) const {
    if (!layout_) return false;
    const unsigned b = banked_ && InBankedRange(reg) ? (bank & 7) : 0;
    const uint16_t key = static_cast<uint16_t>(b << 8 | reg);
    for (const ChipFanLayout& f : layout_->fans)
        if (f.countReg == reg) return true;
    for (const ChipTempLayout& t : layout_->temps)
        if (t.reg && (t.reg == key || (t.half && t.reg + 1 == key))) return true;
    for (const ChipVoltLayout& v : layout_->volts)
        if (v.reg && v.reg == key) return true;
    return false;
}

uint8_t CSimHwMonitor::Bank() const {
    CHwStateLock lock(*store_);
    return banked_ ? (s_->regs[0][kBankSelect] & 0x07) : 0;
}

uint8_t CSimHwMonitor::Address() const {
    CHwStateLock lock(*store_);
    return s_->address;
}

uint8_t CSimHwMonitor::Peek(uint8_t bank, uint8_t reg) const {
    CHwStateLock lock(*store_);
    return Reg(bank, reg);
}

void CSimHwMonitor::Poke(uint8_t bank, uint8_t reg, uint8_t value) {
    CHwStateLock lock(*store_);
    Reg(bank, reg) = value;
    if (LiveRegister(bank, reg)) {
        const unsigned b = banked_ && InBankedRange(reg) ? (bank & 7) : 0;
        const unsigned bit = b * 256 + reg;
        s_->pinned[bit / 8] = static_cast<uint8_t>(s_->pinned[bit / 8] | 1u << (bit % 8));
    }
}

void CSimHwMonitor::Release(uint8_t bank, uint8_t reg) {
    CHwStateLock lock(*store_);
    const unsigned b = banked_ && InBankedRange(reg) ? (bank & 7) : 0;
    const unsigned bit = b * 256 + reg;
    s_->pinned[bit / 8] = static_cast<uint8_t>(s_->pinned[bit / 8] & ~(1u << (bit % 8)));
    RefreshLive();
}

void CSimHwMonitor::ReleaseAll() {
    CHwStateLock lock(*store_);
    std::memset(s_->pinned, 0, sizeof s_->pinned);
    RefreshLive();
}

void CSimHwMonitor::Step() {
    CHwStateLock lock(*store_);
    Advance();
}

double CSimHwMonitor::FanRpm(int fan) const {
    CHwStateLock lock(*store_);
    return fan >= 0 && fan < 3 ? s_->fanRpm[fan] : 0;
}

double CSimHwMonitor::FanDrive(int fan) const {
    CHwStateLock lock(*store_);
    return fan >= 0 && fan < 3 ? s_->fanDrive[fan] : 0;
}

double CSimHwMonitor::Temperature(int channel) const {
    CHwStateLock lock(*store_);
    return channel >= 0 && channel < 3 ? TempNow(channel) : 0;
}

uint64_t CSimHwMonitor::StartMs() const {
    CHwStateLock lock(*store_);
    return s_->originMs;
}

uint64_t CSimHwMonitor::InterleaveCount() const {
    CHwStateLock lock(*store_);
    return s_->interleaves;
}

void CSimHwMonitor::ResetInterleaveCount() {
    CHwStateLock lock(*store_);
    s_->interleaves = 0;
}

uint32_t CSimHwMonitor::In(uint16_t port, unsigned) {
    CHwStateLock lock(*store_);
    Advance();
    if (port == addressPort_) return s_->address;
    const uint64_t me = AccessorId();
    const uint8_t reg = s_->address;
    bool entered = s_->addressWriter != 0 && s_->addressWriter != me;
    if (banked_ && InBankedRange(reg) && s_->bankWriter != 0 && s_->bankWriter != me)
        entered = true;
    if (entered) ++s_->interleaves;
    return ReadRegister(banked_ ? (s_->regs[0][kBankSelect] & 7) : 0, reg);
}

void CSimHwMonitor::Out(uint16_t port, uint32_t value, unsigned) {
    CHwStateLock lock(*store_);
    Advance();
    const uint8_t b = static_cast<uint8_t>(value);
    const uint64_t me = AccessorId();
    if (port == addressPort_) {
        s_->address = b;
        s_->addressWriter = me;
        return;
    }
    const uint8_t reg = s_->address;
    bool entered = s_->addressWriter != 0 && s_->addressWriter != me;
    if (banked_ && InBankedRange(reg) && s_->bankWriter != 0 && s_->bankWriter != me)
        entered = true;
    if (entered) ++s_->interleaves;
    if (banked_ && reg == kBankSelect) {
        s_->regs[0][kBankSelect] = b;
        s_->bankWriter = me;
        return;
    }
    WriteRegister(banked_ ? (s_->regs[0][kBankSelect] & 7) : 0, reg, b);
}

uint8_t CSimHwMonitor::ReadRegister(uint8_t bank, uint8_t reg) {
    // Winbond vendor id: high byte while HBACS (bit 7 of 0x4E) is set.
    if (banked_ && layout_ && reg == 0x4F) return (s_->regs[0][kBankSelect] & 0x80) ? 0x5C : 0xA3;
    return Reg(bank, reg);
}

void CSimHwMonitor::WriteRegister(uint8_t bank, uint8_t reg, uint8_t value) {
    if (!layout_) {
        Reg(bank, reg) = value;
        return;
    }
    // A fan entering an automatic mode starts from the duty it had.
    bool wasAuto[3];
    double before[3];
    for (int f = 0; f < 3; ++f) {
        const int m = ModeOf(f);
        wasAuto[f] = m == kThermalCruise || m == kSpeedCruise || m == kIteAuto;
        before[f] = Drive(f);
    }
    Reg(bank, reg) = value;
    for (int f = 0; f < 3; ++f) {
        const int m = ModeOf(f);
        if (!wasAuto[f] && (m == kThermalCruise || m == kSpeedCruise || m == kIteAuto)) {
            s_->chipDuty[f] = before[f];
            s_->stepRemainderMs[f] = 0;
        }
    }
    // Registers that change how a live value reads take effect at once;
    // value registers themselves are rewritten by the next conversion.
    const bool divisor = banked_ ? (reg == 0x47 || reg == 0x4B || reg == 0x5D) : reg == 0x0B;
    if (divisor || (banked_ && reg == 0x18)) RefreshLive();
}

int CSimHwMonitor::ModeOf(int f) const {
    const ChipFanLayout& L = layout_->fans[f];
    if (L.output == FanOutput::WinbondCruise) {
        const int m = (Reg(0, L.modeReg) >> L.modeShift) & 3;
        return m == 3 ? kManual : m; // 3 is reserved: the output register rules
    }
    if (L.output == FanOutput::Ite && ((Reg(0, 0x13) >> f) & 1) && (Reg(0, L.outReg) & 0x80))
        return kIteAuto;
    return kManual;
}

unsigned CSimHwMonitor::Divisor(int f) const {
    if (banked_) {
        static const uint8_t fieldReg[3] = {0x47, 0x47, 0x4B};
        static const uint8_t fieldShift[3] = {4, 6, 6};
        const unsigned n =
            ((Reg(0, fieldReg[f]) >> fieldShift[f]) & 3) | (((Reg(0, 0x5D) >> (5 + f)) & 1) << 2);
        return 1u << n;
    }
    const uint8_t r = Reg(0, 0x0B);
    if (f == 0) return 1u << (r & 7);
    if (f == 1) return 1u << ((r >> 3) & 7);
    return (r & 0x40) ? 8u : 2u;
}

double CSimHwMonitor::Drive(int f) {
    const ChipFanLayout& L = layout_->fans[f];
    switch (L.output) {
    case FanOutput::None:
        return 1.0;
    case FanOutput::Pwm8:
        return Reg(0, L.outReg) / 255.0;
    case FanOutput::WinbondCruise: {
        const bool dc = (Reg(0, L.typeReg) >> L.typeBit) & 1;
        const uint8_t v = Reg(0, L.outReg);
        return dc || layout_->fourBitDuty ? (v >> 4) / 15.0 : v / 255.0;
    }
    case FanOutput::Ite: {
        double d;
        if (!((Reg(0, 0x13) >> f) & 1))
            d = ((Reg(0, 0x14) >> f) & 1) ? 1.0 : 0.0;
        else if (Reg(0, L.outReg) & 0x80)
            d = s_->chipDuty[f];
        else
            d = (Reg(0, L.outReg) & 0x7F) / 127.0;
        const bool high = (Reg(0, 0x14) & 0x80) != 0;
        return high == board_.itePolarityHigh ? d : 1.0 - d;
    }
    }
    return 1.0;
}

void CSimHwMonitor::ChipStep(int f) {
    const ChipFanLayout& L = layout_->fans[f];
    const int mode = ModeOf(f);
    double& duty = s_->chipDuty[f];
    if (mode == kThermalCruise || mode == kSpeedCruise) {
        const int tol = (Reg(0, L.tolReg) >> L.tolShift) & 0x0F;
        int up = 0;
        if (mode == kThermalCruise) {
            if (!layout_->temps[f].reg) return;
            const double t = TempNow(f);
            const int target = Reg(0, L.targetReg) & 0x7F;
            up = t > target + tol ? 1 : (t < target - tol ? -1 : 0);
        } else {
            // A higher count is a slower fan.
            const int count = FanCount(s_->fanRpm[f], Divisor(f));
            const int target = Reg(0, L.targetReg);
            up = count > target + tol ? 1 : (count < target - tol ? -1 : 0);
        }
        duty = std::min(1.0, std::max(0.0, duty + up * kChipStep));
        // The output register shows the duty the chip drives.
        const bool dc = (Reg(0, L.typeReg) >> L.typeBit) & 1;
        uint8_t& out = Reg(0, L.outReg);
        if (dc || layout_->fourBitDuty)
            out =
                static_cast<uint8_t>((out & 0x0F) | static_cast<int>(std::lround(duty * 15)) << 4);
        else
            out = static_cast<uint8_t>(std::lround(duty * 255));
    } else if (mode == kIteAuto) {
        // Temperature input in bits 0-1; limits and start duty at 0x60 + 8n.
        const int channel = std::min(2, Reg(0, L.outReg) & 0x03);
        const double t = TempNow(channel);
        const uint8_t base = static_cast<uint8_t>(0x60 + 8 * f);
        const double off = static_cast<int8_t>(Reg(0, base));
        const double start = static_cast<int8_t>(Reg(0, base + 1));
        const double full = static_cast<int8_t>(Reg(0, base + 2));
        const double startDuty = (Reg(0, base + 3) & 0x7F) / 127.0;
        double target;
        if (t >= full)
            target = 1.0;
        else if (t >= start)
            target = startDuty + (1.0 - startDuty) * (t - start) / (full - start);
        else if (t > off)
            target = startDuty;
        else
            target = 0.0;
        if (duty < target)
            duty = std::min(target, duty + kChipStep);
        else
            duty = std::max(target, duty - kChipStep);
    }
}

double CSimHwMonitor::TempNow(int c) const {
    const TempParams& p = board_.temps[c];
    const double t = (static_cast<double>(s_->lastMs) - static_cast<double>(s_->originMs)) / 1000;
    double offset = 0;
    for (const TempEvent& e : p.events) {
        if (t < e.startS) break;
        const double frac = e.overS <= 0 ? 1.0 : std::min(1.0, (t - e.startS) / e.overS);
        offset += (e.levelC - p.fullC - offset) * frac;
    }
    return s_->tempC[c] + offset;
}

void CSimHwMonitor::Advance() {
    if (!layout_) return;
    const uint64_t now = NowMs();
    // Clocks of other programs on a shared board may lag; the board's time
    // only moves forward.
    if (now <= s_->lastMs) return;
    const uint64_t dt = now - s_->lastMs;
    Simulate(std::min(dt, kCatchUpMs));
    s_->lastMs = now;
    RefreshLive();
}

void CSimHwMonitor::Simulate(uint64_t ms) {
    const uint64_t end = s_->lastMs + ms;
    uint64_t t = s_->lastMs;
    while (t < end) {
        const uint64_t h = std::min(kSubstepMs, end - t);
        t += h;
        s_->lastMs = t; // scripted temperatures follow the substeps
        for (int f = 0; f < 3; ++f) {
            // Bounded whatever the remainder holds: one substep is shorter
            // than a chip step, so at most one step falls due.
            const uint64_t due = s_->stepRemainderMs[f] + h;
            s_->stepRemainderMs[f] = due % kChipStepMs;
            if (due >= kChipStepMs) ChipStep(f);
        }
        for (int f = 0; f < 3; ++f) {
            const FanParams& p = board_.fans[f];
            const double d = Drive(f);
            s_->fanDrive[f] = d;
            if (!p.present) {
                s_->fanRpm[f] = 0;
                s_->fanTurning[f] = 0;
                continue;
            }
            const bool runs = s_->fanTurning[f] ? d >= p.stallDuty : d >= p.startDuty;
            const double target = runs ? p.maxRpm * d : 0;
            s_->fanRpm[f] += (target - s_->fanRpm[f]) * (1 - std::exp(-double(h) / p.lagMs));
            if (runs)
                s_->fanTurning[f] = 1;
            else if (s_->fanRpm[f] < 0.02 * p.maxRpm) {
                s_->fanRpm[f] = 0;
                s_->fanTurning[f] = 0;
            }
        }
        for (int c = 0; c < 3; ++c) {
            const TempParams& p = board_.temps[c];
            double cool = 1;
            if (p.fan >= 1 && p.fan <= 3) {
                const FanParams& fp = board_.fans[p.fan - 1];
                cool = fp.present && fp.maxRpm > 0
                           ? std::min(1.0, s_->fanRpm[p.fan - 1] / fp.maxRpm)
                           : 0;
            }
            const double target = p.fullC + p.riseC * (1 - cool);
            s_->tempC[c] += (target - s_->tempC[c]) * (1 - std::exp(-double(h) / (p.lagS * 1000)));
        }
    }
}

double CSimHwMonitor::Noise() {
    // xorshift64* and Box-Muller: reproducible from the seed.
    auto next = [this] {
        uint64_t x = s_->rng;
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        s_->rng = x;
        return ((x * 0x2545F4914F6CDD1Dull) >> 11) * (1.0 / 9007199254740992.0);
    };
    const double u1 = std::max(next(), 1e-12);
    const double u2 = next();
    return std::sqrt(-2 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

void CSimHwMonitor::RefreshLive() {
    if (!layout_) return;
    for (int f = 0; f < 3; ++f) {
        const ChipFanLayout& L = layout_->fans[f];
        if (Pinned(0, L.countReg)) continue;
        const double rpm = s_->fanRpm[f] * (1 + board_.rpmNoise * Noise());
        Reg(0, L.countReg) = board_.fans[f].present ? FanCount(rpm, Divisor(f)) : 0xFF;
    }
    for (int c = 0; c < 3; ++c) {
        const ChipTempLayout& T = layout_->temps[c];
        if (!T.reg) continue;
        const uint8_t bank = static_cast<uint8_t>(T.reg >> 8);
        const uint8_t reg = static_cast<uint8_t>(T.reg);
        const double t = TempNow(c) + board_.tempNoise * Noise();
        if (T.half) {
            const double v = std::max(-128.0, std::min(127.5, std::round(t * 2) / 2));
            const double whole = std::floor(v);
            if (!Pinned(bank, reg))
                Reg(bank, reg) = static_cast<uint8_t>(static_cast<int8_t>(whole));
            if (!Pinned(bank, reg + 1)) Reg(bank, reg + 1) = v - whole >= 0.5 ? 0x80 : 0x00;
        } else if (!Pinned(bank, reg)) {
            const double v = std::max(-128.0, std::min(127.0, std::round(t)));
            Reg(bank, reg) = static_cast<uint8_t>(static_cast<int8_t>(v));
        }
    }
    for (int i = 0; i < 9; ++i) {
        const ChipVoltLayout& V = layout_->volts[i];
        const VoltParams& p = board_.volts[i];
        if (!V.reg || !p.present) continue;
        const uint8_t bank = static_cast<uint8_t>(V.reg >> 8);
        const uint8_t reg = static_cast<uint8_t>(V.reg);
        if (Pinned(bank, reg)) continue;
        double lsb = p.lsb, offset = p.offset;
        if (i == 0 && layout_->vrmCore && (Reg(0, 0x18) & 0x01)) {
            lsb = 0.00488;
            offset = layout_->vrmOffset;
        }
        const double raw = std::round((p.volts - offset) / lsb + board_.voltNoise * Noise());
        Reg(bank, reg) = static_cast<uint8_t>(std::max(0.0, std::min(255.0, raw)));
    }
}

} // namespace sim
