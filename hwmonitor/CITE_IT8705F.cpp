#include "hwmonitor/CITE_IT8705F.h"

#include "hwmonitor/IteMonitor.h"

using namespace hwm;

namespace {

constexpr int kChip = 6;
constexpr IteMap kMap = MakeIteMap(kChip);
static_assert(ValidIteMap(kMap, kChip), "identifiers unique and of this chip");

} // namespace

CITE_IT8705F::CITE_IT8705F() = default;

int CITE_IT8705F::GetTemperatureC(int sensor, double* celsius) {
    return IteGetTemperatureC(m_superIo, kMap, sensor, celsius);
}

int CITE_IT8705F::GetFanMode(int fan, int* mode, int* polarity) {
    return IteGetFanMode(m_superIo, kMap, fan, mode, polarity);
}

int CITE_IT8705F::SetFanMode(int fan, int mode, int polarity) {
    return IteSetFanMode(m_superIo, kMap, fan, mode, polarity);
}

int CITE_IT8705F::GetFanSpeed(int fan, int* rpm, int*) {
    return IteGetFanSpeed(*this, fan, rpm);
}

int CITE_IT8705F::GetFanCount(int fan, uint8_t* count) {
    return IteGetFanCount(m_superIo, kMap, fan, count);
}

int CITE_IT8705F::SetFanSpeed(int fan, uint8_t value, int) {
    return IteSetFanSpeed(m_superIo, kMap, fan, value);
}

int CITE_IT8705F::GetFanDivisor(int fan, uint8_t* divisor) {
    return IteGetFanDivisor(m_superIo, kMap, fan, divisor);
}

int CITE_IT8705F::SetFanDivisor(int fan, int divisor) {
    return IteSetFanDivisor(m_superIo, kMap, fan, divisor);
}

int CITE_IT8705F::GetVoltage(int sensor, double* volts, int selector) {
    return IteGetVoltage(m_superIo, kMap, sensor, volts, selector);
}
