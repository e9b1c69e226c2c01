#include "hwmonitor/CWinbond_W83697HF.h"

#include "hwaccess/BusLock.h"
#include "hwmonitor/ChipAccess.h"
#include "hwmonitor/WinbondFans.h"
#include "hwmonitor/WinbondScales.h"

using namespace hwm;

namespace {

constexpr int kChip = 3;
constexpr int Id(int item) {
    return SensorId(kChip, item);
}

constexpr TempSensor kTemps[] = {
    {Id(0x01), Banked(0, 0x27), kNoReg},
    {Id(0x02), Banked(1, 0x50), Banked(1, 0x51)},
};

constexpr WinbondFan kFans[] = {
    {Id(0x03), kWinbondFan1, Banked(0, 0x01)},
    {Id(0x04), kWinbondFan2, Banked(0, 0x03)},
    {Id(0x05), kWinbondFan3, kNoReg},
};

// Register 0x21 carries no input on this part.
constexpr VoltSensor kVolts[] = {
    {Id(0x06), Banked(0, 0x20), FirstStep::Scaled, kWinbond16mV},
    {Id(0x07), Banked(0, 0x22), FirstStep::Scaled, kWinbond16mV},
    {Id(0x08), Banked(0, 0x23), FirstStep::Scaled, kWinbond5V},
    {Id(0x09), Banked(0, 0x24), FirstStep::Scaled, kWinbond12V},
    {Id(0x0A), Banked(0, 0x25), FirstStep::Scaled, kWinbondMinus12V},
    {Id(0x0B), Banked(0, 0x26), FirstStep::Scaled, kWinbondMinus5V},
    {Id(0x0C), Banked(5, 0x50), FirstStep::Scaled, kWinbond5Vsb},
    {Id(0x0D), Banked(5, 0x51), FirstStep::Scaled, kWinbond16mV},
};

static_assert(sizeof(kTemps) / sizeof(kTemps[0]) == 2 && ValidTable(kTemps, kChip), "temps");
static_assert(sizeof(kFans) / sizeof(kFans[0]) == 3 && ValidTable(kFans, kChip), "fans");
static_assert(sizeof(kVolts) / sizeof(kVolts[0]) == 8 && ValidTable(kVolts, kChip), "volts");

} // namespace

CWinbond_W83697HF::CWinbond_W83697HF() {
    m_superIo.SetUpWhenReachable(WinbondSetUpDivisors);
}

int CWinbond_W83697HF::GetTemperatureC(int sensor, double* celsius) {
    return hwm::GetTemperature(m_superIo, kTemps, sensor, celsius);
}

int CWinbond_W83697HF::GetFanMode(int, int*, int*) {
    return 0;
}

int CWinbond_W83697HF::SetFanMode(int, int, int) {
    return 0;
}

int CWinbond_W83697HF::GetFanSpeed(int fan, int* rpm, int*) {
    return hwm::GetFanSpeed(*this, fan, rpm, FanOrder::CountFirst, Stall::Fail);
}

int CWinbond_W83697HF::GetFanCount(int fan, uint8_t* count) {
    return WinbondGetFanCount(m_superIo, kFans, fan, count);
}

int CWinbond_W83697HF::SetFanSpeed(int fan, uint8_t value, int) {
    const WinbondFan* f = FindId(kFans, fan);
    if (!f || f->output == kNoReg) return 1;
    CChipOperation op;
    if (!op) return kUnreachable;
    Write(m_superIo, f->output, value);
    return op.Result(1);
}

int CWinbond_W83697HF::GetFanDivisor(int fan, uint8_t* divisor) {
    return WinbondGetFanDivisor(m_superIo, kFans, fan, divisor);
}

int CWinbond_W83697HF::SetFanDivisor(int fan, int divisor) {
    return WinbondSetFanDivisor(m_superIo, kFans, fan, divisor);
}

int CWinbond_W83697HF::GetVoltage(int sensor, double* volts, int) {
    return hwm::GetVoltage(m_superIo, kVolts, sensor, volts);
}
