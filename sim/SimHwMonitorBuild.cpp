// Places the hardware monitor block of the board's Super I/O chip behind the
// base address that the chip's configuration space reports.
#include "sim/SimHwMonitor.h"
#include "sim/SimMachine.h"
#include "sim/SimSuperIo.h"

namespace sim {

void BuildHwMonitor(const CProfile&, CSimMachine& machine) {
    CSimSuperIo* chip = machine.SuperIo();
    if (!chip)
        return;
    machine.SetHwMonitor(std::make_unique<CSimHwMonitor>(
        !chip->Info().ite, static_cast<uint16_t>(chip->MonitorBase() + 5)));
}

} // namespace sim
