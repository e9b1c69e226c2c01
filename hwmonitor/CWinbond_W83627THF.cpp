#include "hwmonitor/CWinbond_W83627THF.h"

#include "hwaccess/BusLock.h"
#include "hwmonitor/ChipAccess.h"
#include "hwmonitor/WinbondFans.h"
#include "hwmonitor/WinbondScales.h"

using namespace hwm;

namespace {

constexpr int kChip = 4;
constexpr int Id(int item) {
    return SensorId(kChip, item);
}

constexpr TempSensor kTemps[] = {
    {Id(0x01), Banked(0, 0x27), kNoReg},
    {Id(0x02), Banked(1, 0x50), Banked(1, 0x51)},
    {Id(0x03), Banked(2, 0x50), Banked(2, 0x51)},
};

// A fan of this part; otherType: how manual mode writes a duty when the
// output type read is neither of the two.
struct ThfFan {
    int id;
    WinbondFanInput input;
    CruiseFanRegs control;
    ManualOutput otherType;
};

constexpr ThfFan kFans[] = {
    {Id(0x04), kWinbondFan1, kCruiseFan1, ManualOutput::WholeByte},
    {Id(0x05), kWinbondFan2, kCruiseFan2, ManualOutput::Nothing},
    {Id(0x06), kWinbondFan3, kCruiseFan3, ManualOutput::Nothing},
};

// Only the core and the two bank-5 inputs have a reading of their own; the
// others are read through a scale selector.
constexpr VoltSensor kVolts[] = {
    {Id(0x0A), Banked(0, 0x20), FirstStep::Core, CoreFineSteps(0.69)},
    {Id(0x0B), Banked(0, 0x23), FirstStep::None, {}},
    {Id(0x0C), Banked(0, 0x21), FirstStep::None, {}},
    {Id(0x0D), Banked(0, 0x22), FirstStep::None, {}},
    {Id(0x0E), Banked(0, 0x24), FirstStep::None, {}},
    {Id(0x0F), Banked(5, 0x50), FirstStep::Scaled, kWinbondThf5Vsb},
    {Id(0x10), Banked(5, 0x51), FirstStep::Scaled, kWinbond16mV},
};

constexpr ScaleSelector kSelectors[] = {
    {Id(0x19), kWinbond16mV},
    {Id(0x1A), kWinbond5V},
    {Id(0x1B), kWinbond12V},
    {Id(0x1C), kWinbond16mV},
};

// Mode codes 0x10411-0x10414 for field values 0-3.
constexpr CruiseModes kModes = MakeCruiseModes(Id(0x11));
constexpr int kToleranceSelector = Id(0x15);
// Output types: the first has the mode register's type bit clear (and the
// mirror bit set), the second the type bit set.
constexpr int kTypeFirst = Id(0x17);
constexpr int kTypeSecond = Id(0x18);

constexpr Reg kBeepControl = Banked(0, 0x57);

static_assert(sizeof(kTemps) / sizeof(kTemps[0]) == 3 && ValidTable(kTemps, kChip), "temps");
static_assert(sizeof(kFans) / sizeof(kFans[0]) == 3 && ValidTable(kFans, kChip), "fans");
static_assert(sizeof(kVolts) / sizeof(kVolts[0]) == 7 && ValidTable(kVolts, kChip), "volts");
static_assert(ValidTable(kSelectors, kChip), "selectors");
static_assert(kModes.base == 0x10411 && kToleranceSelector == 0x10415 && kTypeFirst == 0x10417,
              "mode codes");

} // namespace

namespace {

// The divisor register and the beeps, as one chip operation.
int SetUpThf(CSuperIo& io) {
    CChipOperation op;
    if (!op) return 0;
    WinbondInitDivisorRegister(io);
    Modify(io, kBeepControl, 0x8F, 0);
    return op.Result(1) == 1 ? 1 : 0;
}

} // namespace

CWinbond_W83627THF::CWinbond_W83627THF() {
    m_superIo.SetUpWhenReachable(SetUpThf);
}

void CWinbond_W83627THF::DisableAllBeep() {
    CChipOperation op;
    if (op) Modify(m_superIo, kBeepControl, 0x8F, 0);
}

int CWinbond_W83627THF::GetTemperatureC(int sensor, double* celsius) {
    return hwm::GetTemperature(m_superIo, kTemps, sensor, celsius);
}

int CWinbond_W83627THF::GetFanMode(int fan, int* mode, int* outputType) {
    if (!mode) return 0;
    CChipOperation op;
    if (!op) return kUnreachable;
    const ThfFan* f = FindId(kFans, fan);
    if (!f) return -1;
    const int m = CruiseReadMode(m_superIo, f->control, kModes);
    int type = 0;
    if (outputType) {
        const uint8_t mirror = ReadLd(m_superIo, kWinbondMonitorLdn, kTypeMirrorReg);
        type = (mirror & f->control.typeMirror) ? kTypeFirst : kTypeSecond;
    }
    if (op.Failed()) return kUnreachable;
    *mode = m;
    if (outputType) *outputType = type;
    return 1;
}

int CWinbond_W83627THF::SetFanMode(int fan, int mode, int outputType) {
    const ThfFan* f = FindId(kFans, fan);
    if (!f) return 1;
    CChipOperation op;
    if (!op) return kUnreachable;
    CruiseWriteMode(m_superIo, f->control, kModes, mode);
    if (outputType != kTypeFirst && outputType != kTypeSecond) return op.Result(1);
    const bool first = outputType == kTypeFirst;
    const Bit& type = f->control.outputType;
    Modify(m_superIo, type.reg, type.mask, first ? 0 : type.mask);
    const uint8_t mirror = ReadLd(m_superIo, kWinbondMonitorLdn, kTypeMirrorReg);
    const uint8_t bit = f->control.typeMirror;
    WriteLd(m_superIo, kWinbondMonitorLdn, kTypeMirrorReg,
            static_cast<uint8_t>(first ? mirror | bit : mirror & ~bit));
    return op.Result(1);
}

int CWinbond_W83627THF::GetFanSpeed(int fan, int* rpm, int*) {
    return hwm::GetFanSpeed(*this, fan, rpm, FanOrder::CountFirst, Stall::StoreMinusOne);
}

int CWinbond_W83627THF::GetFanCount(int fan, uint8_t* count) {
    return WinbondGetFanCount(m_superIo, kFans, fan, count);
}

int CWinbond_W83627THF::SetFanSpeed(int fan, uint8_t value, int selector) {
    const ThfFan* f = FindId(kFans, fan);
    if (!f) return 1;
    CChipOperation op;
    if (!op) return kUnreachable;
    int mode = 0;
    int type = 0;
    const int r = GetFanMode(fan, &mode, &type);
    if (r != 1) return r;
    if (selector == kToleranceSelector) {
        CruiseWriteTolerance(m_superIo, f->control, value);
        return op.Result(1);
    }
    const ManualOutput manual = type == kTypeSecond  ? ManualOutput::Level
                                : type == kTypeFirst ? ManualOutput::WholeByte
                                                     : f->otherType;
    CruiseDrive(m_superIo, f->control, kModes, mode, manual, value);
    return op.Result(1);
}

int CWinbond_W83627THF::GetFanDivisor(int fan, uint8_t* divisor) {
    return WinbondGetFanDivisor(m_superIo, kFans, fan, divisor);
}

int CWinbond_W83627THF::SetFanDivisor(int fan, int divisor) {
    return WinbondSetFanDivisor(m_superIo, kFans, fan, divisor);
}

int CWinbond_W83627THF::GetVoltage(int sensor, double* volts, int scale) {
    return hwm::GetVoltage(m_superIo, kVolts, kSelectors, sensor, volts, scale);
}
