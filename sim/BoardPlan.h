// What a profile says about each area of the board, read and checked in
// full before any device exists: a refused profile builds nothing, and an
// accepted one builds its devices from this plain record.
#pragma once

#include "sim/BoardProfile.h"
#include "sim/SimCpu.h"
#include "sim/SimHwMonitor.h"
#include "sim/SimSmBus.h"
#include "sim/SimSouthBridge.h"
#include "sim/SimSuperIo.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sim {

class CSimMachine;

struct BoardPlan {
    std::string source;
    std::string name;
    std::string bios;
    std::vector<std::pair<uint32_t, uint64_t>> msrs; // in file order

    // The Super I/O chip and its hardware monitor; none when chip is null.
    const ChipModelInfo* chip = nullptr;
    uint16_t configPort = 0;
    uint16_t hwmBase = 0;
    HwBoardParams board;

    // The south bridge; none when bridge is null.
    const SouthBridgeModel* bridge = nullptr;
    SouthBridgeLayout layout{};
    bool ondieVga = false;
    std::vector<uint8_t> eeproms;
    std::vector<uint8_t> silent;
    SmBusFault fault = SmBusFault::None;

    // The board's own processor; the host's when cpu is false.
    bool cpu = false;
    std::map<uint32_t, CpuidAnswer> leaves;
    double cpuMhz = 0;
};

// Readers, one per area of the board, each reading and checking its own
// profile keys (throwing ProfileError); then the builders, which only
// build what was read.
void ReadBase(const CProfile& profile, BoardPlan& plan);
void ReadSuperIo(const CProfile& profile, BoardPlan& plan);
void ReadHwMonitor(const CProfile& profile, BoardPlan& plan);
void ReadSouthBridge(const CProfile& profile, BoardPlan& plan);
void ReadCpu(const CProfile& profile, BoardPlan& plan);

void BuildBase(const BoardPlan& plan, CSimMachine& machine);
void BuildSuperIo(const BoardPlan& plan, CSimMachine& machine);
void BuildHwMonitor(const BoardPlan& plan, CSimMachine& machine);
void BuildSouthBridge(const BoardPlan& plan, CSimMachine& machine);
void BuildCpu(const BoardPlan& plan, CSimMachine& machine);

} // namespace sim
