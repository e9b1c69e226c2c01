// On Windows the real device is the kernel driver (Device_win32.cpp): there
// are no device files to select and nothing to refuse here.
#include "hwaccess/RealDevice.h"

namespace hal {

bool RealDeviceSelected() {
    return false;
}

std::string RealDeviceError() {
    return "";
}

std::string RealMonitorRangeRefusal(uint16_t, uint16_t) {
    return "";
}

} // namespace hal
