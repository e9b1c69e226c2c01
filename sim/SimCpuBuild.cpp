// The board's processor as the profile describes it.
#include "sim/SimMachine.h"

namespace sim {

void BuildCpu(const CProfile&, CSimMachine&) {}

} // namespace sim
