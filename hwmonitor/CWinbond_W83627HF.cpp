#include "hwmonitor/CWinbond_W83627HF.h"

#include "hwaccess/BusLock.h"
#include "hwmonitor/ChipAccess.h"
#include "hwmonitor/WinbondFans.h"
#include "hwmonitor/WinbondScales.h"
#include "os/Os.h"

using namespace hwm;

namespace {

constexpr int kChip = 1;
constexpr int Id(int item) {
    return SensorId(kChip, item);
}

constexpr TempSensor kTemps[] = {
    {Id(0x01), Banked(0, 0x27), kNoReg},
    {Id(0x02), Banked(1, 0x50), Banked(1, 0x51)},
    {Id(0x03), Banked(2, 0x50), Banked(2, 0x51)},
};

constexpr WinbondFan kFans[] = {
    {Id(0x04), kWinbondFan1, Banked(0, 0x5A)},
    {Id(0x05), kWinbondFan2, Banked(0, 0x5B)},
    {Id(0x06), kWinbondFan3, kNoReg},
};

constexpr VoltSensor kVolts[] = {
    {Id(0x07), Banked(0, 0x20), FirstStep::Scaled, kWinbond16mV},
    {Id(0x08), Banked(0, 0x21), FirstStep::Scaled, kWinbond16mV},
    {Id(0x09), Banked(0, 0x22), FirstStep::Scaled, kWinbond16mV},
    {Id(0x0A), Banked(0, 0x23), FirstStep::Scaled, kWinbond5V},
    {Id(0x0B), Banked(0, 0x24), FirstStep::Scaled, kWinbond12V},
    {Id(0x0C), Banked(0, 0x25), FirstStep::Scaled, kWinbondMinus12V},
    {Id(0x0D), Banked(0, 0x26), FirstStep::Scaled, kWinbondMinus5V},
    {Id(0x0E), Banked(5, 0x50), FirstStep::Scaled, kWinbond5Vsb},
    {Id(0x0F), Banked(5, 0x51), FirstStep::Scaled, kWinbond16mV},
};

static_assert(sizeof(kTemps) / sizeof(kTemps[0]) == 3 && ValidTable(kTemps, kChip), "temps");
static_assert(sizeof(kFans) / sizeof(kFans[0]) == 3 && ValidTable(kFans, kChip), "fans");
static_assert(sizeof(kVolts) / sizeof(kVolts[0]) == 9 && ValidTable(kVolts, kChip), "volts");

// The chip needs a moment before the new divisor counts.
constexpr uint32_t kDivisorSettleMs = 10;

} // namespace

CWinbond_W83627HF::CWinbond_W83627HF() {
    m_superIo.SetUpWhenReachable(WinbondSetUpDivisors);
}

int CWinbond_W83627HF::GetTemperatureC(int sensor, double* celsius) {
    return hwm::GetTemperature(m_superIo, kTemps, sensor, celsius);
}

int CWinbond_W83627HF::GetFanMode(int, int*, int*) {
    return 0;
}

int CWinbond_W83627HF::SetFanMode(int, int, int) {
    return 0;
}

int CWinbond_W83627HF::GetFanSpeed(int fan, int* rpm, int*) {
    return hwm::GetFanSpeed(*this, fan, rpm, FanOrder::DivisorFirst, Stall::Fail);
}

int CWinbond_W83627HF::GetFanCount(int fan, uint8_t* count) {
    return WinbondGetFanCount(m_superIo, kFans, fan, count);
}

int CWinbond_W83627HF::SetFanSpeed(int fan, uint8_t value, int) {
    const WinbondFan* f = FindId(kFans, fan);
    if (!f || f->output == kNoReg) return 1;
    CChipOperation op;
    if (!op) return kUnreachable;
    Write(m_superIo, f->output, value);
    return op.Result(1);
}

int CWinbond_W83627HF::GetFanDivisor(int fan, uint8_t* divisor) {
    return WinbondGetFanDivisor(m_superIo, kFans, fan, divisor);
}

int CWinbond_W83627HF::SetFanDivisor(int fan, int divisor) {
    const int r = WinbondSetFanDivisor(m_superIo, kFans, fan, divisor);
    if (r == 1) os::Os().Sleep(kDivisorSettleMs);
    return r;
}

int CWinbond_W83627HF::GetVoltage(int sensor, double* volts, int) {
    return hwm::GetVoltage(m_superIo, kVolts, sensor, volts);
}
