// Cost of one port read through request encoding and the simulated device,
// against a direct call into the simulated port space, and of one memory
// byte read (map, read, unmap).
#include "hwaccess/BusLock.h"
#include "hwaccess/Hal.h"
#include "hwaccess/HalState.h"
#include "sim/SimHwState.h"
#include "sim/SimMachine.h"

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

namespace {

std::unique_ptr<sim::CSimMachine> Board() {
    auto m = sim::CSimMachine::FromText("chip = W83627THF\n", "bench");
    hal::UseMachine(m.get());
    return m;
}

void BM_HalGetIoPortValByte(benchmark::State& state) {
    auto m = Board();
    uint8_t v = 0;
    for (auto _ : state) {
        HalGetIoPortValByte(0xCF8, &v);
        benchmark::DoNotOptimize(v);
    }
    hal::UseMachine(nullptr);
}
BENCHMARK(BM_HalGetIoPortValByte);

void BM_PortSpaceRead(benchmark::State& state) {
    auto m = Board();
    uint32_t v = 0;
    for (auto _ : state) {
        m->Ports().Read(0xCF8, 1, v);
        benchmark::DoNotOptimize(v);
    }
    hal::UseMachine(nullptr);
}
BENCHMARK(BM_PortSpaceRead);

void BM_HalGetMemoryValByte(benchmark::State& state) {
    auto m = Board();
    uint8_t v = 0;
    for (auto _ : state) {
        HalGetMemoryValByte(0xFE0C1, &v);
        benchmark::DoNotOptimize(v);
    }
    hal::UseMachine(nullptr);
}
BENCHMARK(BM_HalGetMemoryValByte);

// A register of the live simulated monitor chip (address write, data read),
// physics included.
void BM_LiveChipRegisterRead(benchmark::State& state) {
    auto m = Board();
    uint8_t v = 0;
    for (auto _ : state) {
        HalSetIoPortValByte(0x295, 0x20);
        HalGetIoPortValByte(0x296, &v);
        benchmark::DoNotOptimize(v);
    }
    hal::UseMachine(nullptr);
}
BENCHMARK(BM_LiveChipRegisterRead);

// An uncontended bus guard: taken and released by one thread.
void BM_BusGuardUncontended(benchmark::State& state) {
    for (auto _ : state) {
        CBusGuard guard(Bus::SuperIo);
        benchmark::DoNotOptimize(guard.Held());
    }
}
BENCHMARK(BM_BusGuardUncontended);

// A nested guard, as a chip operation built from smaller ones takes it.
void BM_BusGuardNested(benchmark::State& state) {
    CBusGuard outer(Bus::SuperIo);
    for (auto _ : state) {
        CBusGuard inner(Bus::SuperIo);
        benchmark::DoNotOptimize(inner.Held());
    }
}
BENCHMARK(BM_BusGuardNested);

// A board shared through a state file (a fresh one in the temporary
// folder): its guards take the bus lock in the file as well.
struct SharedBench {
    SharedBench() : path(std::filesystem::temp_directory_path() / "hwaccess-bench.state") {
        std::filesystem::remove(path);
        sim::OverrideStateFile(path.string().c_str());
        std::string error;
        machine = sim::CSimMachine::Load("default", error);
        hal::UseMachine(machine.get());
    }
    ~SharedBench() {
        hal::UseMachine(nullptr);
        machine.reset();
        sim::OverrideStateFile(nullptr);
        std::filesystem::remove(path);
    }
    std::filesystem::path path;
    std::unique_ptr<sim::CSimMachine> machine;
};

void BM_BusGuardSharedBoard(benchmark::State& state) {
    SharedBench b;
    for (auto _ : state) {
        CBusGuard guard(Bus::SuperIo);
        benchmark::DoNotOptimize(guard.Held());
    }
}
BENCHMARK(BM_BusGuardSharedBoard);

// One register of the live chip on a shared board (address write, data
// read, the state file's access lock and physics).
void BM_SharedChipRegisterRead(benchmark::State& state) {
    SharedBench b;
    uint8_t v = 0;
    for (auto _ : state) {
        HalSetIoPortValByte(0x295, 0x20);
        HalGetIoPortValByte(0x296, &v);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_SharedChipRegisterRead);

} // namespace

BENCHMARK_MAIN();
