#include "hwmonitor/CWinbond_W83687THF.h"

#include "hwaccess/BusLock.h"
#include "hwmonitor/ChipAccess.h"
#include "hwmonitor/WinbondFans.h"
#include "hwmonitor/WinbondScales.h"

using namespace hwm;

namespace {

constexpr int kChip = 5;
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

// Item 0x0C is not used. As on the W83627THF, only the core and the bank-5
// inputs have a reading of their own.
constexpr VoltSensor kVolts[] = {
    {Id(0x0A), Banked(0, 0x20), FirstStep::Core, CoreFineSteps(0.7)},
    {Id(0x0B), Banked(0, 0x23), FirstStep::None, {}},
    {Id(0x0D), Banked(0, 0x21), FirstStep::None, {}},
    {Id(0x0E), Banked(0, 0x22), FirstStep::None, {}},
    {Id(0x0F), Banked(0, 0x24), FirstStep::None, {}},
    {Id(0x10), Banked(5, 0x50), FirstStep::Scaled, kWinbondThf5Vsb},
    {Id(0x11), Banked(5, 0x51), FirstStep::Scaled, kWinbond16mV},
};

constexpr ScaleSelector kSelectors[] = {
    {Id(0x1A), kWinbond16mV},
    {Id(0x1B), kWinbond5V},
    {Id(0x1C), kWinbond12V},
    {Id(0x1D), kWinbond16mV},
};

// Mode codes 0x10512-0x10515 for field values 0-3.
constexpr CruiseModes kModes = MakeCruiseModes(Id(0x12));
constexpr int kToleranceSelector = Id(0x16);
// Output types: type bit of the mode register clear, set.
constexpr int kTypeClear = Id(0x18);
constexpr int kTypeSet = Id(0x19);

static_assert(sizeof(kTemps) / sizeof(kTemps[0]) == 3 && ValidTable(kTemps, kChip), "temps");
static_assert(sizeof(kFans) / sizeof(kFans[0]) == 3 && ValidTable(kFans, kChip), "fans");
static_assert(sizeof(kVolts) / sizeof(kVolts[0]) == 7 && ValidTable(kVolts, kChip), "volts");
static_assert(ValidTable(kSelectors, kChip), "selectors");
static_assert(kModes.base == 0x10512 && kToleranceSelector == 0x10516 && kTypeClear == 0x10518,
              "mode codes");

} // namespace

CWinbond_W83687THF::CWinbond_W83687THF() {
    m_superIo.SetUpWhenReachable(WinbondSetUpDivisors);
}

int CWinbond_W83687THF::GetTemperatureC(int sensor, double* celsius) {
    return hwm::GetTemperature(m_superIo, kTemps, sensor, celsius);
}

int CWinbond_W83687THF::GetFanMode(int fan, int* mode, int* outputType) {
    if (!mode) return 0;
    CChipOperation op;
    if (!op) return kUnreachable;
    const CruiseFan* f = FindId(kFans, fan);
    if (!f) return -1;
    const int m = CruiseReadMode(m_superIo, f->control, kModes);
    int type = 0;
    if (outputType) {
        const Bit& bit = f->control.outputType;
        type = (Read(m_superIo, bit.reg) & bit.mask) ? kTypeSet : kTypeClear;
    }
    if (op.Failed()) return kUnreachable;
    *mode = m;
    if (outputType) *outputType = type;
    return 1;
}

int CWinbond_W83687THF::SetFanMode(int fan, int mode, int outputType) {
    const CruiseFan* f = FindId(kFans, fan);
    if (!f) return 1;
    CChipOperation op;
    if (!op) return kUnreachable;
    CruiseWriteMode(m_superIo, f->control, kModes, mode);
    const Bit& type = f->control.outputType;
    if (outputType == kTypeClear)
        Modify(m_superIo, type.reg, type.mask, 0);
    else if (outputType == kTypeSet)
        Modify(m_superIo, type.reg, 0, type.mask);
    return op.Result(1);
}

int CWinbond_W83687THF::GetFanSpeed(int fan, int* rpm, int*) {
    return hwm::GetFanSpeed(*this, fan, rpm, FanOrder::CountFirst, Stall::Fail);
}

int CWinbond_W83687THF::GetFanCount(int fan, uint8_t* count) {
    return WinbondGetFanCount(m_superIo, kFans, fan, count);
}

int CWinbond_W83687THF::SetFanSpeed(int fan, uint8_t value, int selector) {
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

int CWinbond_W83687THF::GetFanDivisor(int fan, uint8_t* divisor) {
    return WinbondGetFanDivisor(m_superIo, kFans, fan, divisor);
}

int CWinbond_W83687THF::SetFanDivisor(int fan, int divisor) {
    return WinbondSetFanDivisor(m_superIo, kFans, fan, divisor);
}

int CWinbond_W83687THF::GetVoltage(int sensor, double* volts, int scale) {
    return hwm::GetVoltage(m_superIo, kVolts, kSelectors, sensor, volts, scale);
}
