// Installation of the kernel I/O driver as a root-enumerated device, from the
// driver description file next to the installer.
#pragma once

namespace drvsetup {

// The hardware id of the driver's root device.
constexpr const char kHardwareId[] = "root\\portexii";
// The driver description file, looked for in the installer's own folder.
constexpr const char kInfName[] = "PortexII.inf";

// Result of a search for a device by hardware id.
enum class Search { Found, NotFound, Failed };

// Looks through every present device of every class for one whose hardware-id
// list holds `id` (case-sensitive). Failed leaves the search's error as the
// last error; every other path leaves the last error as it found it.
Search FindDeviceByHardwareId(const char* id);

// Creates and registers a root device with the hardware id `id` for the class
// that the description file names, then installs its driver from that file.
// A device whose driver cannot be installed is removed again. False on any
// failure, with the failing step's error as the last error.
bool CreateRootDevice(const char* id, const char* infPath);

// Installs or updates the driver from the description file in the folder of
// the running program. Nothing happens when the file is missing. False on any
// failure, with the last error kept.
bool InstallKernelDriver();

} // namespace drvsetup
