#include "hwmonitor/ChipAccess.h"

#include "hwmonitor/IHwMonitor.h"
#include "os/Os.h"

namespace hwm {

namespace {

// Whether an access of the thread's current chip operation failed.
thread_local bool t_failed = false;

// Winbond core voltage: bit 0 of bank-0 register 0x18 set means the core
// input counts in fine steps; clear means 16 mV steps, like the others.
constexpr Bit kCoreFineSteps = {0x018, 0x01};
constexpr double kCoreFineLimit = 1.85;
constexpr double kSixteenMv = 0.016;
// Time the converter needs after the step size changes.
constexpr uint32_t kCoreSwitchWaitMs = 100;

double CoreVoltage(CSuperIo& io, const VoltSensor& input, uint8_t& raw) {
    const bool fine = (Read(io, kCoreFineSteps.reg) & kCoreFineSteps.mask) != 0;
    raw = Read(io, input.reg);
    if (!fine) return raw * kSixteenMv;
    const double volts = input.scale.Apply(raw);
    if (volts <= kCoreFineLimit) return volts;
    // Out of the fine range: switch the input to 16 mV steps and read again.
    Modify(io, kCoreFineSteps.reg, kCoreFineSteps.mask, 0);
    os::Os().Sleep(kCoreSwitchWaitMs);
    raw = Read(io, input.reg);
    return raw * kSixteenMv;
}

} // namespace

CChipOperation::CChipOperation() : bus_(Bus::SuperIo), outerFailed_(t_failed) {
    t_failed = false;
}

CChipOperation::~CChipOperation() {
    t_failed = outerFailed_ || t_failed;
}

bool CChipOperation::Failed() const {
    return t_failed;
}

uint8_t Read(CSuperIo& io, Reg reg) {
    uint8_t value = 0;
    if (t_failed) return 0;
    if (!io.ReadByteHM(IndexOf(reg), &value, BankOf(reg))) {
        t_failed = true;
        return 0;
    }
    return value;
}

void Write(CSuperIo& io, Reg reg, uint8_t value) {
    if (!t_failed && !io.WriteByteHM(IndexOf(reg), value, BankOf(reg))) t_failed = true;
}

uint8_t ReadLd(CSuperIo& io, uint8_t ldn, uint8_t reg) {
    uint8_t value = 0;
    if (t_failed) return 0;
    if (!io.ReadByteLD(reg, &value, ldn)) {
        t_failed = true;
        return 0;
    }
    return value;
}

void WriteLd(CSuperIo& io, uint8_t ldn, uint8_t reg, uint8_t value) {
    if (!t_failed && !io.WriteByteLD(reg, value, ldn)) t_failed = true;
}

void Modify(CSuperIo& io, Reg reg, uint8_t clearMask, uint8_t setMask) {
    const uint8_t old = Read(io, reg);
    Write(io, reg, static_cast<uint8_t>((old & ~clearMask) | setMask));
}

uint8_t ReadField(CSuperIo& io, const Field& field) {
    return static_cast<uint8_t>((Read(io, field.reg) & field.Mask()) >> field.shift);
}

void WriteField(CSuperIo& io, const Field& field, uint8_t value) {
    Modify(io, field.reg, field.Mask(),
           static_cast<uint8_t>((value << field.shift) & field.Mask()));
}

int ReadTemperature(CSuperIo& io, const TempSensor* sensor, double* celsius) {
    if (!sensor) return -1;
    // The whole degrees are two's complement (0xF6 is -10 degrees); the
    // half-degree bit adds to them, so 0xFF with it set is -0.5.
    double c = static_cast<int8_t>(Read(io, sensor->whole));
    if (sensor->half != kNoReg && (Read(io, sensor->half) & 0x80)) c += 0.5;
    if (t_failed) return -1;
    *celsius = c;
    return 1;
}

int ReadVoltage(CSuperIo& io, const VoltSensor* input, const ScaleSelector* selectors,
                size_t selectorCount, int selector, double* volts) {
    if (!input) return -1;
    uint8_t raw = 0;
    bool have = false;
    double v = 0.0;
    switch (input->step) {
    case FirstStep::Core:
        v = CoreVoltage(io, *input, raw);
        have = true;
        break;
    case FirstStep::Scaled:
        raw = Read(io, input->reg);
        v = input->scale.Apply(raw);
        have = true;
        break;
    case FirstStep::None:
        raw = Read(io, input->reg);
        break;
    }
    for (size_t i = 0; i < selectorCount; ++i) {
        if (selectors[i].id == selector) {
            v = selectors[i].scale.Apply(raw);
            have = true;
            break;
        }
    }
    if (!have || t_failed) return -1;
    *volts = v;
    return 1;
}

int ComputeFanSpeed(IHwMonitor& chip, int fan, int* rpm, FanOrder order, Stall stall) {
    uint8_t count = 0;
    uint8_t divisor = 0;
    int r = 0;
    if (order == FanOrder::DivisorFirst) {
        if ((r = chip.GetFanDivisor(fan, &divisor)) != 1 ||
            (r = chip.GetFanCount(fan, &count)) != 1)
            return r;
    } else {
        if ((r = chip.GetFanCount(fan, &count)) != 1 ||
            (r = chip.GetFanDivisor(fan, &divisor)) != 1)
            return r;
    }
    if (count == 0xFF) {
        if (stall == Stall::Fail) return -1;
        *rpm = -1;
        return 1;
    }
    if (count == 0) {
        *rpm = 0;
        return 1;
    }
    if (divisor == 0) return 0;
    *rpm = static_cast<int>(1350000u / (static_cast<unsigned>(count) * divisor));
    return 1;
}

int GetFanSpeed(IHwMonitor& chip, int fan, int* rpm, FanOrder order, Stall stall) {
    if (!rpm) return 0;
    CChipOperation op;
    if (!op) return kUnreachable;
    return ComputeFanSpeed(chip, fan, rpm, order, stall);
}

} // namespace hwm
