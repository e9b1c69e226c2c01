#include "hwaccess/BusLock.h"
#include "hwaccess/HalState.h"
#include "hwaccess/tests/BusHolder.h"
#include "hwmonitor/CSuperIo.h"
#include "sim/SimHwMonitor.h"
#include "sim/SimMachine.h"
#include "sim/SimSuperIo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Board {
    explicit Board(const std::string& profile) {
        machine = sim::CSimMachine::FromText(profile, "superio.board");
        hal::UseMachine(machine.get());
    }
    ~Board() { hal::UseMachine(nullptr); }
    std::unique_ptr<sim::CSimMachine> machine;
};

// Port sequence as (port, value, write) triples; read values included.
struct Io {
    uint16_t port;
    uint32_t value;
    bool write;
    bool operator==(const Io& o) const {
        return port == o.port && value == o.value && write == o.write;
    }
};
std::ostream& operator<<(std::ostream& os, const Io& io) {
    return os << (io.write ? "W " : "R ") << std::hex << io.port << "=" << io.value;
}

std::vector<Io> Sequence(const sim::CSimMachine& m) {
    std::vector<Io> out;
    for (const sim::PortAccess& a : const_cast<sim::CSimMachine&>(m).Ports().Trace())
        out.push_back(Io{a.port, a.value, a.write});
    return out;
}

class DetectionTest : public ::testing::TestWithParam<std::tuple<const char*, uint16_t>> {};

TEST_P(DetectionTest, IdentifiesChipPortAndMonitorAddress) {
    const std::string chip = std::get<0>(GetParam());
    const uint16_t port = std::get<1>(GetParam());
    struct Expected {
        const char* chip;
        uint16_t id, vendor;
    } const table[] = {
        {"W83627HF", 0x0021, 0x5CA3},  {"W83697HF", 0x0060, 0x5CA3},
        {"W83637HF", 0x0080, 0x5CA3},  {"W83627THF", 0x0090, 0x5CA3},
        {"W83687THF", 0x8541, 0x5CA3}, {"IT8705F", 0x8705, 0x0090},
        {"IT8712F", 0x8712, 0x0090},
    };
    const Expected* e = nullptr;
    for (const Expected& x : table)
        if (chip == x.chip)
            e = &x;
    ASSERT_NE(e, nullptr);
    Board b("chip = " + chip + "\nconfig_port = " + std::to_string(port) + "\nhwm_base = 0xE80\n");
    CSuperIo io;
    EXPECT_EQ(io.GetChipId(), e->id);
    EXPECT_EQ(io.GetVendorId(), e->vendor);
    EXPECT_EQ(io.GetConfigPort(), port);
    EXPECT_EQ(io.GetHwMonitorPort(), 0xE85);
    EXPECT_EQ(io.Me(), &io);
    EXPECT_FALSE(b.machine->SuperIo()->InConfigMode()) << "detection leaves configuration mode";
}

INSTANTIATE_TEST_SUITE_P(
    AllChipsBothPorts, DetectionTest,
    ::testing::Combine(::testing::Values("W83627HF", "W83697HF", "W83637HF", "W83627THF",
                                         "W83687THF", "IT8705F", "IT8712F"),
                       ::testing::Values<uint16_t>(0x2E, 0x4E)));

TEST(SuperIoSequences, WinbondAt2EEntersSelectsAndExits) {
    Board b("chip = W83637HF\nhwm_base = 0x290\n");
    b.machine->Ports().StartTrace();
    CSuperIo io;
    const std::vector<Io> expected = {
        // detection probe at 0x2E
        {0x2E, 0x87, true}, {0x2E, 0x87, true}, {0x2E, 0x20, true}, {0x2F, 0x70, false},
        {0x2E, 0xAA, true},
        // base address, high byte, then low byte: full sequences each
        {0x2E, 0x87, true}, {0x2E, 0x87, true}, {0x2E, 0x07, true}, {0x2F, 0x0B, true},
        {0x2E, 0x60, true}, {0x2F, 0x02, false}, {0x2E, 0xAA, true},
        {0x2E, 0x87, true}, {0x2E, 0x87, true}, {0x2E, 0x07, true}, {0x2F, 0x0B, true},
        {0x2E, 0x61, true}, {0x2F, 0x90, false}, {0x2E, 0xAA, true}};
    EXPECT_EQ(Sequence(*b.machine), expected);
    EXPECT_EQ(io.GetChipId(), 0x0080) << "register 0x70 is known as chip id 0x0080";
}

TEST(SuperIoSequences, IteAt4EIsProbedAfterEveryWinbondProbe) {
    Board b("chip = IT8712F\nconfig_port = 0x4E\n");
    b.machine->Ports().StartTrace();
    CSuperIo io;
    const std::vector<Io> t = Sequence(*b.machine);
    ASSERT_GE(t.size(), 32u);
    // Two Winbond probes that find nothing still write the exit key.
    EXPECT_EQ(t[3], (Io{0x2F, 0xFF, false}));
    EXPECT_EQ(t[4], (Io{0x2E, 0xAA, true}));
    EXPECT_EQ(t[9], (Io{0x4E, 0xAA, true}));
    // The ITE probe at 0x2E ends with 0x55; at 0x4E with 0xAA.
    EXPECT_EQ(t[13], (Io{0x2E, 0x55, true}));
    const std::vector<Io> at4E(t.begin() + 21, t.begin() + 32);
    const std::vector<Io> expected = {
        {0x4E, 0x87, true}, {0x4E, 0x01, true},  {0x4E, 0x55, true}, {0x4E, 0xAA, true},
        {0x4E, 0x20, true}, {0x4F, 0x87, false}, {0x4E, 0x21, true}, {0x4F, 0x12, false},
        {0x4E, 0x02, true}, {0x4F, 0x00, false}, {0x4F, 0x02, true}};
    EXPECT_EQ(at4E, expected);
}

TEST(SuperIoBanks, OnlyBitFourOfTheOldBankSurvives) {
    Board b("chip = W83627HF\n");
    CSuperIo io;
    b.machine->HwMonitor()->Poke(0, sim::CSimHwMonitor::kBankSelect, 0x92);
    b.machine->HwMonitor()->Poke(5, 0x50, 0x3C);
    b.machine->Ports().StartTrace();
    uint8_t v = 0;
    ASSERT_EQ(io.ReadByteHM(0x50, &v, 5), 1);
    EXPECT_EQ(v, 0x3C);
    const std::vector<Io> expected = {{0x295, 0x4E, true}, {0x296, 0x92, false},
                                      {0x296, 0x15, true}, {0x295, 0x50, true},
                                      {0x296, 0x3C, false}};
    EXPECT_EQ(Sequence(*b.machine), expected);
    ASSERT_EQ(io.WriteByteHM(0x51, 0x77, 1), 1);
    EXPECT_EQ(b.machine->HwMonitor()->Peek(1, 0x51), 0x77);
    EXPECT_EQ(b.machine->HwMonitor()->Peek(0, sim::CSimHwMonitor::kBankSelect), 0x11);
}

TEST(SuperIoBanks, IteHasNoBankRegister) {
    Board b("chip = IT8705F\n");
    CSuperIo io;
    b.machine->HwMonitor()->Poke(0, 0x29, 0x33);
    b.machine->Ports().StartTrace();
    uint8_t v = 0;
    ASSERT_EQ(io.ReadByteHM(0x29, &v, 3), 1);
    EXPECT_EQ(v, 0x33);
    EXPECT_EQ(Sequence(*b.machine).size(), 2u);
}

TEST(SuperIoLogicalDevices, WriteThenReadThroughFullSequences) {
    Board b("chip = IT8712F\n");
    CSuperIo io;
    ASSERT_EQ(io.WriteByteLD(0xF0, 0x5A, 0x07), 1);
    EXPECT_EQ(b.machine->SuperIo()->LdnRegister(0x07, 0xF0), 0x5A);
    uint8_t v = 0;
    ASSERT_EQ(io.ReadByteLD(0xF0, &v, 0x07), 1);
    EXPECT_EQ(v, 0x5A);
    EXPECT_FALSE(b.machine->SuperIo()->InConfigMode());
}

TEST(SuperIoAbsent, NothingFoundAndAccessesFail) {
    Board b("chip = none\n");
    CSuperIo io;
    EXPECT_EQ(io.GetChipId(), 0xFFFF);
    EXPECT_EQ(io.GetVendorId(), 0xFFFF);
    EXPECT_EQ(io.GetConfigPort(), 0xFF);
    EXPECT_EQ(io.GetHwMonitorPort(), 0xFFFF);
    b.machine->Ports().StartTrace();
    uint8_t v = 0;
    EXPECT_EQ(io.ReadByteHM(0x20, &v, 0), 0) << "no vendor: SelectBank fails";
    EXPECT_EQ(io.ReadByteLD(0x20, &v, 0), 0) << "no vendor: cannot enter";
    EXPECT_EQ(io.WriteByteLD(0x20, 1, 0), 0);
    EXPECT_TRUE(Sequence(*b.machine).empty()) << "nothing is sent";
}

// Fails each access of the constructor's sequence in turn: the object is
// always left defined, never with half a base address, and the next
// operation completes what the construction could not (detection, then the
// base address) and succeeds.
TEST(SuperIoFaults, EveryFailedAccessDuringConstruction) {
    uint64_t total = 0;
    {
        Board b("chip = W83627THF\n");
        const uint64_t before = b.machine->Ports().AccessCount();
        CSuperIo io;
        total = b.machine->Ports().AccessCount() - before;
    }
    ASSERT_EQ(total, 19u);
    for (uint64_t n = 1; n <= total; ++n) {
        SCOPED_TRACE(n);
        Board b("chip = W83627THF\n");
        b.machine->Ports().StartTrace();
        b.machine->Ports().FailNth(n);
        CSuperIo io;
        const CSuperIo& seen = io;
        if (n <= 5) {
            EXPECT_EQ(seen.GetChipId(), 0xFFFF) << "probe failed before the match";
        }
        EXPECT_EQ(seen.GetHwMonitorPort(), 0xFFFF) << "unknown, never half composed";
        uint8_t vendor = 0;
        EXPECT_EQ(io.ReadByteHM(0x4F, &vendor, 0x80), 1) << "the next operation completes it";
        EXPECT_EQ(vendor, 0x5C);
        EXPECT_EQ(io.GetChipId(), 0x0090);
        EXPECT_EQ(io.GetHwMonitorPort(), 0x0295);
        for (const Io& a : Sequence(*b.machine)) {
            EXPECT_NE(a.port, 0xFFFF) << a;
            EXPECT_NE(a.port, 0x0000) << a;
            EXPECT_NE(a.port, 0x0200) << "half an address: " << a;
            EXPECT_NE(a.port, 0x0201) << "half an address: " << a;
        }
    }
}

// The bus held by another holder at construction: nothing found yet and
// nothing sent; the first operation once the bus is free detects the chip,
// reads the base address and succeeds. While it stays busy every
// operation fails, sending nothing.
TEST(SuperIoBusLock, DetectionThatCouldNotGetTheBusIsTriedAgain) {
    Board b("chip = W83627HF\n");
    b.machine->Ports().StartTrace();
    CBusHolder holder(Bus::SuperIo);
    ASSERT_TRUE(holder.Taken());
    CSuperIo io;
    const CSuperIo& seen = io;
    EXPECT_EQ(seen.GetChipId(), 0xFFFF);
    EXPECT_EQ(seen.GetHwMonitorPort(), 0xFFFF);
    uint8_t v = 0x11;
    EXPECT_EQ(io.ReadByteHM(0x4F, &v, 0x80), 0);
    EXPECT_EQ(v, 0x11);
    EXPECT_TRUE(Sequence(*b.machine).empty());
    holder.Release();
    EXPECT_EQ(io.ReadByteHM(0x4F, &v, 0x80), 1);
    EXPECT_EQ(v, 0x5C);
    EXPECT_EQ(io.GetChipId(), 0x0021);
    EXPECT_EQ(io.GetHwMonitorPort(), 0x0295);
}

// While another thread holds the Super I/O bus, an access waits a bounded
// time, fails, and sends nothing.
TEST(SuperIoBusLock, AccessFailsCleanlyWhileTheBusIsHeld) {
    Board b("chip = W83627HF\n");
    CSuperIo io;
    CBusHolder holder(Bus::SuperIo);
    ASSERT_TRUE(holder.Taken());
    b.machine->Ports().StartTrace();
    uint8_t v = 0x11;
    EXPECT_EQ(io.ReadByteHM(0x20, &v, 0), 0);
    EXPECT_EQ(io.WriteByteLD(0x30, 1, 0x0B), 0);
    EXPECT_TRUE(Sequence(*b.machine).empty());
    holder.Release();
    EXPECT_EQ(io.ReadByteHM(0x20, &v, 0), 1);
}

} // namespace
