// tranqo: command-line access to the board for terminals and scripts.
#include "hwaccess/Hal.h"
#include "hwaccess/HalState.h"
#include "hwmonitor/CSuperIo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* ChipName(uint16_t id) {
    struct Row {
        uint16_t id;
        const char* name;
    };
    static const Row kRows[] = {{0x0021, "W83627HF"},  {0x0060, "W83697HF"},
                                {0x0080, "W83637HF"},  {0x0090, "W83627THF"},
                                {0x8541, "W83687THF"}, {0x8705, "IT8705F"},
                                {0x8712, "IT8712F"}};
    for (const Row& r : kRows)
        if (r.id == id)
            return r.name;
    return "none";
}

int Usage() {
    std::fprintf(stderr, "usage: tranqo [--board PROFILE] detect\n");
    return 2;
}

int Detect() {
    if (!hal::State().ready.load()) {
        const std::string why = hal::SimulationError();
        std::fprintf(stderr, "tranqo: no hardware access%s%s\n", why.empty() ? "" : ": ",
                     why.c_str());
        return 1;
    }
    CSuperIo io;
    if (io.GetChipId() == CSuperIo::kNone) {
        std::printf("Super I/O chip:         none found\n");
        return 0;
    }
    std::printf("Super I/O chip:         %s (chip id 0x%04X, vendor 0x%04X)\n",
                ChipName(io.GetChipId()), io.GetChipId(), io.GetVendorId());
    std::printf("Configuration port:     0x%02X\n", io.GetConfigPort());
    std::printf("Hardware monitor port:  0x%04X (data 0x%04X)\n", io.GetHwMonitorPort(),
                io.GetHwMonitorPort() + 1);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string command;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--board") == 0) {
            if (++i >= argc)
                return Usage();
#ifdef _WIN32
            _putenv_s("QUARN_SIM_BOARD", argv[i]);
#else
            setenv("QUARN_SIM_BOARD", argv[i], 1);
#endif
            hal::StartUp();
        } else if (command.empty()) {
            command = argv[i];
        } else {
            return Usage();
        }
    }
    if (command == "detect")
        return Detect();
    std::fprintf(stderr, "tranqo: unknown command \"%s\"\n", command.c_str());
    return Usage();
}
