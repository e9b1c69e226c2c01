// Cost of one port read through request encoding and the simulated device,
// against a direct call into the simulated port space, and of one memory
// byte read (map, read, unmap).
#include "hwaccess/BusLock.h"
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

} // namespace

BENCHMARK_MAIN();
