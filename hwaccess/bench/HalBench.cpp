// Cost of one port read through request encoding and the simulated device,
// against a direct call into the simulated port space, and of one memory
// byte read (map, read, unmap).
#include "hwaccess/Hal.h"
#include "hwaccess/HalState.h"
#include "sim/SimMachine.h"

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
        HalGetIoPortValByte(0x295, &v);
        benchmark::DoNotOptimize(v);
    }
    hal::UseMachine(nullptr);
}
BENCHMARK(BM_HalGetIoPortValByte);

void BM_PortSpaceRead(benchmark::State& state) {
    auto m = Board();
    uint32_t v = 0;
    for (auto _ : state) {
        m->Ports().Read(0x295, 1, v);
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

} // namespace

BENCHMARK_MAIN();
