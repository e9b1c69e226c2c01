#include "hwmonitor/CWinbond_W83637HF.h"

#include "hwaccess/BusLock.h"
#include "hwmonitor/ChipAccess.h"
#include "hwmonitor/WinbondFans.h"
#include "hwmonitor/WinbondScales.h"

using namespace hwm;

namespace {

constexpr int kChip = 2;
constexpr int Id(int item) {
    return SensorId(kChip, item);
}

constexpr TempSensor kTemps[] = {
    {Id(0x01), Banked(0, 0x27), kNoReg},
    {Id(0x02), Banked(1, 0x50), Banked(1, 0x51)},
    {Id(0x03), Banked(2, 0x50), Banked(2, 0x51)},
};

constexpr CruiseFan kFans[] = {
    {Id(0x04), kWinbondFan1, kCruiseFan1},
    {Id(0x05), kWinbondFan2, kCruiseFan2},
    {Id(0x06), kWinbondFan3, kCruiseFan3},
};

constexpr VoltSensor kVolts[] = {
    {Id(0x07), Banked(0, 0x20), FirstStep::Scaled, kWinbond16mV},
    {Id(0x08), Banked(0, 0x22), FirstStep::Scaled, kWinbond16mV},
    {Id(0x09), Banked(0, 0x23), FirstStep::Scaled, kWinbond5V},
    {Id(0x0A), Banked(0, 0x21), FirstStep::Scaled, kWinbond16mV},
    {Id(0x0B), Banked(0, 0x24), FirstStep::Scaled, kWinbond12V},
    {Id(0x0C), Banked(5, 0x50), FirstStep::Scaled, kWinbond5Vsb},
    {Id(0x0D), Banked(5, 0x51), FirstStep::Scaled, kWinbond16mV},
};

// Mode codes 0x1020E-0x10211 for field values 0-3.
constexpr CruiseModes kModes = MakeCruiseModes(Id(0x0E));
constexpr int kToleranceSelector = Id(0x12);

static_assert(sizeof(kTemps) / sizeof(kTemps[0]) == 3 && ValidTable(kTemps, kChip), "temps");
static_assert(sizeof(kFans) / sizeof(kFans[0]) == 3 && ValidTable(kFans, kChip), "fans");
static_assert(sizeof(kVolts) / sizeof(kVolts[0]) == 7 && ValidTable(kVolts, kChip), "volts");
static_assert(kModes.base == 0x1020E && kToleranceSelector == 0x10212, "mode codes");

} // namespace

CWinbond_W83637HF::CWinbond_W83637HF() {
    m_superIo.SetUpWhenReachable(WinbondSetUpDivisors);
}

int CWinbond_W83637HF::GetTemperatureC(int sensor, double* celsius) {
    return hwm::GetTemperature(m_superIo, kTemps, sensor, celsius);
}

int CWinbond_W83637HF::GetFanMode(int fan, int* mode, int*) {
    if (!mode) return 0;
    CChipOperation op;
    if (!op) return kUnreachable;
    const CruiseFan* f = FindId(kFans, fan);
    if (!f) return -1;
    const int m = CruiseReadMode(m_superIo, f->control, kModes);
    if (op.Failed()) return kUnreachable;
    *mode = m;
    return 1;
}

int CWinbond_W83637HF::SetFanMode(int fan, int mode, int) {
    const CruiseFan* f = FindId(kFans, fan);
    if (!f) return 1;
    CChipOperation op;
    if (!op) return kUnreachable;
    CruiseWriteMode(m_superIo, f->control, kModes, mode);
    return op.Result(1);
}

int CWinbond_W83637HF::GetFanSpeed(int fan, int* rpm, int*) {
    return hwm::GetFanSpeed(*this, fan, rpm, FanOrder::CountFirst, Stall::Fail);
}

int CWinbond_W83637HF::GetFanCount(int fan, uint8_t* count) {
    return WinbondGetFanCount(m_superIo, kFans, fan, count);
}

// The tolerance selector sets the tolerance; any other selector (the board
// object passes 0, the output selector is 0x10213) drives the output or
// the target by the fan's mode.
int CWinbond_W83637HF::SetFanSpeed(int fan, uint8_t value, int selector) {
    const CruiseFan* f = FindId(kFans, fan);
    if (!f) return 1;
    CChipOperation op;
    if (!op) return kUnreachable;
    int mode = 0;
    const int r = GetFanMode(fan, &mode, nullptr);
    if (r != 1) return r;
    if (selector == kToleranceSelector)
        CruiseWriteTolerance(m_superIo, f->control, value);
    else
        CruiseDrive(m_superIo, f->control, kModes, mode, ManualOutput::Level, value);
    return op.Result(1);
}

int CWinbond_W83637HF::GetFanDivisor(int fan, uint8_t* divisor) {
    return WinbondGetFanDivisor(m_superIo, kFans, fan, divisor);
}

int CWinbond_W83637HF::SetFanDivisor(int fan, int divisor) {
    return WinbondSetFanDivisor(m_superIo, kFans, fan, divisor);
}

int CWinbond_W83637HF::GetVoltage(int sensor, double* volts, int) {
    return hwm::GetVoltage(m_superIo, kVolts, sensor, volts);
}
