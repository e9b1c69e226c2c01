// Every port access of a full sweep of the motherboard object (every fan,
// temperature and voltage, a duty write, a divisor change) fails in turn, on
// a fresh board each time. The operation that met the failure gives the
// failure result (-1 rpm, -1.0 degrees or volts, 0 for a duty), every other
// operation gives what it gives without a failure, and no register of the
// chip ends up with a value that neither the untroubled sweep nor the
// starting state had: a failed access never turns into a wrong write.
#include "environment/CVeltoMotherboard.h"
#include "hwaccess/BusLock.h"
#include "hwaccess/HalState.h"
#include "hwmonitor/IHwMonitor.h"
#include "os/Os.h"
#include "sim/BoardProfile.h"
#include "sim/SimHwMonitor.h"
#include "sim/SimMachine.h"
#include "sim/SimSuperIo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Settling waits of the chip drivers are not taken: the board's clock is
// stopped anyway.
class NoSleepOs : public os::COsServices {
public:
    void Sleep(uint32_t) override {}
};

// A built-in board without noise, its third fan input left empty (a count
// of 255, so reading it doubles its divisor), on a stopped clock: the same
// accesses give the same values every time.
struct QuietBoard {
    explicit QuietBoard(const std::string& name) {
        const sim::BuiltinBoard* b = sim::FindBuiltinBoard(name);
        EXPECT_NE(b, nullptr) << name;
        machine = sim::CSimMachine::FromText(std::string(b->text) +
                                                 "\nnoise.rpm = 0\nnoise.temp = 0\nnoise.volt = 0\n"
                                                 "fan3.present = 0\n",
                                             name + ".board");
        machine->Clock().SetManual();
        machine->Clock().Advance(30000);
        hal::UseMachine(machine.get());
        mb = std::make_unique<CVeltoMotherboard>();
    }
    ~QuietBoard() {
        mb.reset();
        hal::UseMachine(nullptr);
    }
    sim::CPortSpace& Ports() { return machine->Ports(); }
    NoSleepOs noSleep;
    os::ScopedOs scopedOs{noSleep};
    std::unique_ptr<sim::CSimMachine> machine;
    std::unique_ptr<CVeltoMotherboard> mb;
};

enum class Kind { Fan, Temperature, Voltage, Duty };

struct Op {
    Kind kind;
    int index;
};

// Fans first (the empty input's divisor changes), then the duty write, then
// the readings that follow it.
std::vector<Op> Sweep() {
    std::vector<Op> ops;
    for (int f = 1; f <= 5; ++f)
        ops.push_back({Kind::Fan, f});
    ops.push_back({Kind::Duty, 1});
    for (int t = 1; t <= 5; ++t)
        ops.push_back({Kind::Temperature, t});
    for (int v = 1; v <= 9; ++v)
        ops.push_back({Kind::Voltage, v});
    return ops;
}

double Perform(CVeltoMotherboard& mb, const Op& op) {
    char label[20] = {};
    switch (op.kind) {
    case Kind::Fan:
        return mb.GetFanSpeed(op.index, label);
    case Kind::Temperature:
        return mb.GetTemperatureC(op.index, label);
    case Kind::Voltage:
        return mb.GetVoltage(op.index, label);
    case Kind::Duty:
        return mb.SetFanSpeed(op.index, mb.MaxDuty() / 2);
    }
    return 0;
}

double FailureResult(const Op& op) {
    return op.kind == Kind::Duty ? 0 : -1;
}

// Every register of the chip that holds data (the bank select is where a
// sequence left off, not data).
std::vector<uint8_t> Registers(const sim::CSimMachine& m) {
    std::vector<uint8_t> regs;
    const bool banked = !m.SuperIo()->Info().ite;
    for (unsigned bank = 0; bank < (banked ? 8u : 1u); ++bank)
        for (unsigned reg = bank == 0 ? 0 : 0x50; reg < (bank == 0 ? 0x100u : 0x60u); ++reg)
            regs.push_back(
                reg == sim::CSimHwMonitor::kBankSelect && banked
                    ? 0
                    : m.HwMonitor()->Peek(static_cast<uint8_t>(bank), static_cast<uint8_t>(reg)));
    return regs;
}

struct Reference {
    std::vector<double> results;
    std::vector<uint64_t> first, end; // access numbers of each operation, from the sweep's start
    // A fan operation: where its fifth read lies among its accesses (the
    // reads share one hold of the bus, so only the first selects the bank).
    std::vector<uint64_t> fifthFrom, fifthTo;
    std::vector<uint8_t> before, after;
};

Reference Untroubled(const std::string& board, const std::vector<Op>& ops) {
    Reference r;
    {
        // The chip reads of each fan under one hold, counted on a board of
        // its own: the first, then one of the later ones.
        QuietBoard b(board);
        for (const Op& op : ops) {
            uint64_t first = 0, later = 0;
            if (op.kind == Kind::Fan) {
                const int pin = static_cast<int>(b.mb->Record()->FanPin[op.index - 1]);
                CBusGuard hold(Bus::SuperIo);
                int rpm = 0, unused = 0;
                uint64_t at = b.Ports().AccessCount();
                b.mb->FanChip()->GetFanSpeed(pin, &rpm, &unused);
                first = b.Ports().AccessCount() - at;
                at = b.Ports().AccessCount();
                b.mb->FanChip()->GetFanSpeed(pin, &rpm, &unused);
                later = b.Ports().AccessCount() - at;
            }
            r.fifthFrom.push_back(first + 3 * later);
            r.fifthTo.push_back(first + 4 * later);
        }
    }
    QuietBoard b(board);
    r.before = Registers(*b.machine);
    const uint64_t start = b.Ports().AccessCount();
    for (const Op& op : ops) {
        r.first.push_back(b.Ports().AccessCount() - start);
        r.results.push_back(Perform(*b.mb, op));
        r.end.push_back(b.Ports().AccessCount() - start);
    }
    r.after = Registers(*b.machine);
    return r;
}

class MotherboardSweepFaults : public ::testing::TestWithParam<const char*> {};

TEST_P(MotherboardSweepFaults, EveryFailedAccessGivesTheFailureResultAndNothingElse) {
    const std::string board = GetParam();
    const std::vector<Op> ops = Sweep();
    const Reference ref = Untroubled(board, ops);
    const uint64_t total = ref.end.back();
    ASSERT_GT(total, 100u);
    // The sweep means something: fans turn, the empty input reads -1 and
    // its divisor moves, readings and the duty write succeed.
    EXPECT_GT(ref.results[0], 500);
    EXPECT_NE(ref.before, ref.after) << "the duty write and the divisor change land";
    int readings = 0;
    for (size_t k = 0; k < ops.size(); ++k)
        readings += ops[k].kind != Kind::Duty && ref.results[k] != FailureResult(ops[k]);
    EXPECT_GE(readings, 2 + 2 + 5);
    EXPECT_EQ(ref.results[5], 1) << "the duty write";

    uint64_t injected = 0;
    for (uint64_t n = 1; n <= total; ++n) {
        SCOPED_TRACE(::testing::Message() << board << ": access " << n << " of " << total);
        QuietBoard b(board);
        b.Ports().FailNth(n);
        size_t hit = ops.size();
        for (size_t k = 0; k < ops.size(); ++k) {
            const double got = Perform(*b.mb, ops[k]);
            double want = ref.results[k];
            if (n > ref.first[k] && n <= ref.end[k]) {
                hit = k;
                const uint64_t offset = n - ref.first[k] - 1;
                // A fan reading fails with its fifth read; a failed earlier
                // sample is outvoted by the median, and the divisor tuning
                // after the reads does not touch the reading.
                const bool fifthRead = offset >= ref.fifthFrom[k] && offset < ref.fifthTo[k];
                if (ops[k].kind != Kind::Fan || fifthRead) want = FailureResult(ops[k]);
            }
            EXPECT_EQ(got, want) << "operation " << k << (k == hit ? " (met the failure)" : "");
        }
        ASSERT_LT(hit, ops.size());
        injected += b.Ports().FaultsInjected();
        const std::vector<uint8_t> regs = Registers(*b.machine);
        for (size_t i = 0; i < regs.size(); ++i)
            EXPECT_TRUE(regs[i] == ref.before[i] || regs[i] == ref.after[i])
                << std::hex << "register " << (i < 256 ? i : 0x50 + (i - 256) % 16) << " bank "
                << (i < 256 ? 0 : 1 + (i - 256) / 16) << " holds 0x" << +regs[i] << ", before 0x"
                << +ref.before[i] << ", after 0x" << +ref.after[i];
        if (::testing::Test::HasFailure()) break; // one failing access tells the story
    }
    EXPECT_EQ(injected, total) << "every access failed once";
    RecordProperty("faults_injected", static_cast<int>(injected));
}

INSTANTIATE_TEST_SUITE_P(Boards, MotherboardSweepFaults,
                         ::testing::Values("default", "w83627hf", "w83687thf", "it8712f"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             return std::string(i.param);
                         });

} // namespace
