// The kernel driver on the Windows NT line: "\\.\PortexII", one synchronous
// DeviceIoControl per request with the same buffer in and out.
#include "driver/DriverRequests.h"
#include "hwaccess/DeviceChannel.h"

#include <windows.h>

namespace hal {

namespace {
class CDriverChannel : public IDeviceChannel {
public:
    explicit CDriverChannel(HANDLE handle) : handle_(handle) {}
    bool Control(uint32_t code, void* buffer, uint32_t inSize, uint32_t outSize) override {
        DWORD returned = 0; // ignored: only the call's result counts
        return DeviceIoControl(handle_, code, buffer, inSize, outSize ? buffer : nullptr,
                               outSize, &returned, nullptr) != 0;
    }

private:
    HANDLE handle_;
};
} // namespace

bool PlatformHasDriverDevice() { return true; }

QHANDLE OpenDriverDevice() {
    return CreateFileA(driver::kDeviceName, GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::unique_ptr<IDeviceChannel> MakeDriverChannel(QHANDLE handle) {
    return std::make_unique<CDriverChannel>(handle);
}

QHANDLE NewSimulatedHandle() {
    // A real handle, so that a caller may close it like the driver's.
    return CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

} // namespace hal
