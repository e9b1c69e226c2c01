// South bridge and SMBus devices of the board.
#include "sim/SimMachine.h"

namespace sim {

void BuildSouthBridge(const CProfile&, CSimMachine&) {}

} // namespace sim
