#include "hwaccess/BusLock.h"
#include "hwaccess/Hal.h"
#include "hwaccess/HalState.h"
#include "hwaccess/tests/BusHolder.h"
#include "os/Os.h"
#include "sim/SimMachine.h"

#include "sim/SimHwMonitor.h"
#include "sim/SimHwState.h"
#include "sim/tests/HwStateFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Every test runs on a board of its own, attached in place of the process's.
class HalTest : public ::testing::Test {
protected:
    void SetUp() override {
        machine_ = sim::CSimMachine::FromText(
            "chip = none\nbios = \"BOARD1 R1.00 01/15/2004 Velto\"\nmsr.0x17 = 0x0012000000000000\n",
            "hal.board");
        fn_ = &machine_->Pci().Add(0, 31, 3, 0x8086, 0x24D3);
        for (int r = 0x40; r < 0x100; ++r)
            fn_->Set8(static_cast<uint8_t>(r), static_cast<uint8_t>(r));
        hal::UseMachine(machine_.get());
    }
    void TearDown() override { hal::UseMachine(nullptr); }

    std::vector<sim::PortAccess> Traced() { return machine_->Ports().Trace(); }

    std::unique_ptr<sim::CSimMachine> machine_;
    sim::CPciFunction* fn_ = nullptr;
};

TEST_F(HalTest, PortWidthsAreMaskedAndReplyIsZeroExtended) {
    machine_->Ports().StartTrace();
    ASSERT_EQ(HalSetIoPortValDword(0xCF8, 0x80000000u | 31 << 11 | 3 << 8 | 0x40), 1);
    uint32_t d = 0;
    ASSERT_EQ(HalGetIoPortValDword(0xCFC, &d), 1);
    EXPECT_EQ(d, 0x43424140u);
    uint16_t w = 0;
    ASSERT_EQ(HalGetIoPortValWord(0xCFE, &w), 1);
    EXPECT_EQ(w, 0x4342u);
    uint8_t b = 0;
    ASSERT_EQ(HalGetIoPortValByte(0xCFD, &b), 1);
    EXPECT_EQ(b, 0x41u);
    ASSERT_EQ(HalSetIoPortValWord(0xCF8, 0x0044), 1);
    const auto t = Traced();
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[4].width, 2);
    EXPECT_EQ(t[4].value, 0x0044u);
}

TEST_F(HalTest, FailedRequestsReturnZeroAndZeroTheOutput) {
    machine_->Ports().FailPort(0x2F);
    uint8_t b = 0xEE;
    EXPECT_EQ(HalGetIoPortValByte(0x2F, &b), 0);
    EXPECT_EQ(b, 0);
    uint32_t d = 0xEEEEEEEE;
    EXPECT_EQ(HalGetIoPortValDword(0x2F, &d), 0);
    EXPECT_EQ(d, 0u);
    EXPECT_EQ(HalSetIoPortValByte(0x2F, 1), 0);
}

TEST_F(HalTest, PortArraysWalkSuccessivePortsAndStopAtFirstFailure) {
    machine_->Ports().StartTrace();
    uint8_t buf[4] = {9, 9, 9, 9};
    EXPECT_EQ(HalGetIoPortValArray(0xCF8, buf, 0), 1) << "count 0 touches nothing";
    EXPECT_TRUE(Traced().empty());
    EXPECT_EQ(buf[0], 9);

    const uint8_t data[4] = {0x40, 0xFB, 0x00, 0x80}; // bus 0, device 31, function 3
    ASSERT_EQ(HalSetIoPortValArray(0xCF8, data, 4), 1);
    ASSERT_EQ(HalGetIoPortValArray(0xCFC, buf, 4), 1);
    EXPECT_EQ(buf[0], 0x40);
    EXPECT_EQ(buf[3], 0x43);
    const auto t = Traced();
    ASSERT_EQ(t.size(), 8u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t[i].port, 0xCF8 + i);
        EXPECT_EQ(t[4 + i].port, 0xCFC + i);
    }

    machine_->Ports().FailPort(0xCFE);
    uint8_t partial[4] = {7, 7, 7, 7};
    EXPECT_EQ(HalGetIoPortValArray(0xCFC, partial, 4), 0);
    EXPECT_EQ(partial[1], 0x41) << "bytes before the failure are kept";
    EXPECT_EQ(partial[2], 0) << "the failing read zeroes its byte";
    EXPECT_EQ(partial[3], 7) << "nothing after the failure is read";
}

TEST_F(HalTest, PciByteReadTakesTheLaneOfTheContainingDword) {
    machine_->Ports().StartTrace();
    uint8_t b = 0;
    ASSERT_EQ(HalGetPciConfigurationValByte(&b, 31, 3, 0x43, 0), 1);
    EXPECT_EQ(b, 0x43);
    const auto t = Traced();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].port, 0xCF8);
    EXPECT_EQ(t[0].value, 0x80000000u | 31u << 11 | 3u << 8 | 0x40u);
    EXPECT_EQ(t[1].port, 0xCFC);
    EXPECT_EQ(t[1].width, 4);
}

TEST_F(HalTest, PciWideReadsAreByteCyclesWithEightBitWrap) {
    fn_->Set8(0x00, 0x86);
    machine_->Ports().StartTrace();
    uint16_t w = 0;
    ASSERT_EQ(HalGetPciConfigurationValWord(&w, 31, 3, 0xFF, 0), 1);
    EXPECT_EQ(w, 0x86FF) << "register 0xFF then 0x00 of the same function";
    EXPECT_EQ(Traced().size(), 4u) << "two configuration cycles";
    uint32_t d = 0;
    ASSERT_EQ(HalGetPciConfigurationValDword(&d, 31, 3, 0x41, 0), 1);
    EXPECT_EQ(d, 0x44434241u);
    uint8_t arr[3] = {};
    ASSERT_EQ(HalGetPciConfigurationValArray(arr, 3, 31, 3, 0xFE, 0), 1);
    EXPECT_EQ(arr[0], 0xFE);
    EXPECT_EQ(arr[1], 0xFF);
    EXPECT_EQ(arr[2], 0x86);
}

TEST_F(HalTest, PciWritesReadModifyWriteOneByteAtATime) {
    ASSERT_EQ(HalSetPciConfigurationValByte(0xA5, 31, 3, 0x42, 0), 1);
    EXPECT_EQ(fn_->Read32(0x40), 0x43A54140u);
    machine_->Ports().StartTrace();
    ASSERT_EQ(HalSetPciConfigurationValDword(0x11223344u, 31, 3, 0x50, 0), 1);
    EXPECT_EQ(fn_->Read32(0x50), 0x11223344u);
    const auto t = Traced();
    ASSERT_EQ(t.size(), 12u) << "four cycles of address, read, write";
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t[3 * i].port, 0xCF8);
        EXPECT_FALSE(t[3 * i + 1].write);
        EXPECT_EQ(t[3 * i + 2].port, 0xCFC);
    }
    ASSERT_EQ(HalSetPciConfigurationValWord(0xBEEF, 31, 3, 0xFF, 0), 1);
    EXPECT_EQ(fn_->Read8(0xFF), 0xEF);
    EXPECT_EQ(fn_->Read8(0x00), 0x86) << "identification stays read-only after the wrap";
    const uint8_t data[2] = {1, 2};
    ASSERT_EQ(HalSetPciConfigurationValArray(data, 2, 31, 3, 0x60, 0), 1);
    EXPECT_EQ(fn_->Read16(0x60), 0x0201);
}

TEST_F(HalTest, InternalPciTwinsSkipTheReadyTestButNotThePorts) {
    hal::State().ready.store(0);
    uint8_t b = 0xEE;
    EXPECT_EQ(GetPciConfigurationValByte(&b, 31, 3, 0x44, 0), 0) << "ports still refuse";
    EXPECT_EQ(b, 0);
    hal::State().ready.store(1);
    uint16_t w = 0;
    ASSERT_EQ(GetPciConfigurationValWord(&w, 31, 3, 0x44, 0), 1);
    EXPECT_EQ(w, 0x4544);
    ASSERT_EQ(SetPciConfigurationValDword(0xCAFEF00Du, 31, 3, 0x70, 0), 1);
    uint32_t d = 0;
    ASSERT_EQ(GetPciConfigurationValDword(&d, 31, 3, 0x70, 0), 1);
    EXPECT_EQ(d, 0xCAFEF00Du);
}

// While another user holds the PCI bus, a configuration access waits a
// bounded time and fails without sending half a cycle.
TEST_F(HalTest, PciAccessFailsCleanlyWhileTheBusIsHeld) {
    CBusHolder holder(Bus::Pci);
    ASSERT_TRUE(holder.Taken());
    machine_->Ports().StartTrace();
    uint32_t d = 7;
    EXPECT_EQ(HalGetPciConfigurationValDword(&d, 31, 3, 0x40, 0), 0);
    EXPECT_EQ(d, 0u);
    EXPECT_EQ(SetPciConfigurationValByte(1, 31, 3, 0x50, 0), 0);
    EXPECT_TRUE(Traced().empty());
    holder.Release();
    EXPECT_EQ(HalGetPciConfigurationValDword(&d, 31, 3, 0x40, 0), 1);
}

TEST_F(HalTest, MemoryReadsMapAccessAndUnmap) {
    uint8_t text[12] = {};
    ASSERT_EQ(HalGetMemoryValArray(0xFE0C1, text, sizeof text), 1);
    EXPECT_EQ(std::memcmp(text, "BOARD1 R1.00", 12), 0);
    uint32_t d = 0;
    ASSERT_EQ(HalGetMemoryValDword(0xFE0C1, &d), 1);
    EXPECT_EQ(d, 0x52414F42u); // "BOAR"
    ASSERT_EQ(HalSetMemoryValWord(0x1FFF, 0x1234), 1) << "crosses a page";
    uint16_t w = 0;
    ASSERT_EQ(HalGetMemoryValWord(0x1FFF, &w), 1);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(machine_->Memory().Read(0x2000), 0x12);
    EXPECT_EQ(machine_->Mappings().Open(), 0u) << "no mapping outlives its access";
}

TEST_F(HalTest, MsrReadAndWrite) {
    uint32_t lo = 1, hi = 1;
    ASSERT_EQ(HalGetCpuMSR(0x17, &lo, &hi), 1);
    EXPECT_EQ(lo, 0u);
    EXPECT_EQ(hi, 0x00120000u);
    ASSERT_EQ(HalSetCpuMSR(0x17, 5, 6), 1);
    ASSERT_EQ(HalGetCpuMSR(0x17, &lo, &hi), 1);
    EXPECT_EQ(lo, 5u);
    EXPECT_EQ(hi, 6u);
    lo = hi = 9;
    EXPECT_EQ(HalGetCpuMSR(0x99, &lo, &hi), 0);
    EXPECT_EQ(lo, 0u);
    EXPECT_EQ(hi, 0u);
}

TEST_F(HalTest, NotReadyEveryFunctionFailsAndOutputsAreZero) {
    hal::State().ready.store(0);
    machine_->Ports().StartTrace();
    uint8_t b = 1;
    uint16_t w = 1;
    uint32_t d = 1, hi = 1;
    EXPECT_EQ(HalGetIoPortValByte(0x2E, &b), 0);
    EXPECT_EQ(HalGetIoPortValWord(0x2E, &w), 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(HalSetIoPortValDword(0xCF8, 0), 0);
    b = 1;
    EXPECT_EQ(HalGetMemoryValByte(0xFE0C1, &b), 0);
    EXPECT_EQ(b, 0);
    b = 1;
    EXPECT_EQ(HalGetPciConfigurationValByte(&b, 0, 0, 0, 0), 0);
    EXPECT_EQ(b, 0);
    d = 1;
    EXPECT_EQ(HalGetCpuMSR(0x17, &d, &hi), 0);
    EXPECT_EQ(d, 0u);
    uint8_t arr[2] = {5, 5};
    EXPECT_EQ(HalGetIoPortValArray(0x2E, arr, 2), 0);
    EXPECT_EQ(arr[1], 5) << "an Array call leaves the buffer as it was";
    EXPECT_TRUE(Traced().empty());
    hal::State().ready.store(1);
}

TEST_F(HalTest, MsrWriteIsNotSupportedOnWindows9x) {
    hal::State().nt.store(0);
    EXPECT_EQ(HalSetCpuMSR(0x17, 5, 6), 0);
    uint64_t v = 0;
    ASSERT_TRUE(machine_->ReadMsr(0x17, v));
    EXPECT_EQ(v, 0x0012000000000000ull);
    uint32_t lo = 0, hi = 0;
    EXPECT_EQ(HalGetCpuMSR(0x17, &lo, &hi), 1) << "reads go to the simulated board";
}

// A version record and a board setting of the test's choosing.
class FakeOs : public os::COsServices {
public:
    FakeOs(const char* version, const char* board) : version_(version), board_(board) {}
    bool GetVersion(os::OsVersionInfo& out) override {
        return os::ParseVersionSetting(version_, out);
    }
    bool GetEnvironment(const std::string& name, std::string& value) override {
        if (name != "QUARN_SIM_BOARD")
            return os::COsServices::GetEnvironment(name, value);
        value = board_;
        return !value.empty();
    }

private:
    const char* version_;
    const char* board_;
};

TEST(HalStartUp, PlatformAndBoardDecideHandleAndFlags) {
    // Without a board setting the Windows build looks for the real driver,
    // which is absent here; the native build always has the default board.
    const bool driverPlatform = hal::PlatformHasDriverDevice();
    struct Case {
        const char* version;
        const char* board;
        int nt;
        int ready;
        bool nullHandle;
    } const cases[] = {
        {"winxp", "default", 1, 1, false},
        {"win2k", "w83627hf", 1, 1, false},
        {"win98", "default", 0, 1, true},
        {"winxp", "", 1, driverPlatform ? 0 : 1, false},
        {"winxp", "no-such-board", 1, 0, false},
        {"win98se", "no-such-board", 0, 0, false},
    };
    for (const Case& c : cases) {
        FakeOs fake(c.version, c.board);
        os::ScopedOs scope(fake);
        hal::StartUp();
        const std::string what = std::string(c.version) + " board '" + c.board + "'";
        EXPECT_EQ(hal::State().nt.load(), c.nt) << what;
        EXPECT_EQ(hal::State().ready.load(), c.ready) << what;
        if (c.ready)
            EXPECT_EQ(hal::State().handle == nullptr, c.nullHandle) << what;
        else
            EXPECT_EQ(hal::State().handle, QUARN_INVALID_HANDLE) << what;
        uint8_t b = 0;
        EXPECT_EQ(HalGetMemoryValByte(0xFE0C1, &b), c.ready) << what;
        EXPECT_EQ(b != 0 && b != 0xFF, c.ready == 1) << what << ": the board's BIOS text";
    }
    hal::StartUp();
}

// The chip identification behind a configuration port, entered with the
// key its maker uses; -1 when an access failed.
int ChipIdAt(uint16_t port) {
    const std::vector<uint8_t> key = port == 0x4E ? std::vector<uint8_t>{0x87, 0x01, 0x55, 0xAA}
                                                  : std::vector<uint8_t>{0x87, 0x87};
    for (uint8_t k : key)
        if (HalSetIoPortValByte(port, k) != 1) return -1;
    uint8_t high = 0, low = 0;
    if (HalSetIoPortValByte(port, 0x20) != 1 || HalGetIoPortValByte(port + 1, &high) != 1 ||
        HalSetIoPortValByte(port, 0x21) != 1 || HalGetIoPortValByte(port + 1, &low) != 1)
        return -1;
    return high << 8 | low;
}

// A program that loads the library while it is still loaded (an earlier
// user's libraries keep it) gets no load-time step: the board it names takes
// effect at its GetDriverHandle. Every access after that call goes to that
// board, or fails when it could not be loaded; none reaches the board the
// call replaced.
TEST(HalStartUp, ABoardNamedAtGetDriverHandleTakesTheAccesses) {
    struct Step {
        const char* board;
        int ready;
        uint16_t port;
        int id;
    } const steps[] = {
        {"it8712f", 1, 0x4E, 0x8712},
        {"no-such-board", 0, 0x2E, -1},
        {"default", 1, 0x2E, 0x8283},
        {"w83627hf", 1, 0x2E, 0x5217},
    };
    {
        FakeOs fake("winxp", "w83627hf");
        os::ScopedOs scope(fake);
        hal::StartUp();
        ASSERT_EQ(hal::State().ready.load(), 1);
    }
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string("board '") + step.board + "'");
        FakeOs fake("winxp", step.board);
        os::ScopedOs scope(fake);
        const QHANDLE handle = GetDriverHandle();
        EXPECT_EQ(handle != QUARN_INVALID_HANDLE, step.ready == 1);
        EXPECT_EQ(hal::State().ready.load(), step.ready);
        EXPECT_EQ(ChipIdAt(step.port), step.id);
        uint8_t b = 7;
        EXPECT_EQ(HalGetMemoryValByte(0xFE0C1, &b), step.ready);
        if (!step.ready) {
            EXPECT_EQ(b, 0);
        }
    }
    hal::StartUp();
}

// The board a state file holds and the board a program names: the file's
// board without a name, the named one on a file only this program has used
// (a tool's --board after the library loaded the default board), and a
// refusal, with the file left alone, once the file is another program's too.
void StateFileSteps(const hwtest::ScopedStateFile& file, bool driverPlatform) {
    struct Step {
        const char* board;
        int ready;
        const char* held; // the board the file holds afterwards
        bool shareFirst;  // another program opens the file before this step
    } const steps[] = {
        {"", 1, "default", false},
        {"w83627hf", 1, "w83627hf", false},
        {"it8712f", 0, "w83627hf", true},
        {"", 1, "w83627hf", false},
        {"w83627hf", 1, "w83627hf", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string("board '") + step.board + "'");
        if (driverPlatform && !*step.board) continue; // the real driver's platform
        if (step.shareFirst) {
            std::string error;
            auto other = sim::MapStateFile(file.path, error);
            ASSERT_NE(other, nullptr) << error;
            other->State()->claimant = 0; // what another program's opening does
        }
        FakeOs fake("winxp", step.board);
        os::ScopedOs scope(fake);
        hal::StartUp();
        EXPECT_EQ(hal::State().ready.load(), step.ready);
        std::string held;
        EXPECT_TRUE(sim::ReadStateFileBoard(file.path, held));
        EXPECT_EQ(held, step.held);
        if (!step.ready) {
            EXPECT_NE(hal::SimulationError().find("holds the board \"w83627hf\""),
                      std::string::npos)
                << hal::SimulationError();
        } else {
            ASSERT_NE(hal::SimulatedBoard(), nullptr);
            EXPECT_TRUE(hal::SimulatedBoard()->HwMonitor()->SharedState());
        }
    }
    // The process's board leaves the file before the file goes.
    sim::OverrideStateFile("");
    {
        FakeOs fake("winxp", "default");
        os::ScopedOs scope(fake);
        hal::StartUp();
    }
    sim::OverrideStateFile(file.path.c_str());
}

TEST(HalStartUp, AStateFileKeepsItsBoard) {
    const bool driverPlatform = hal::PlatformHasDriverDevice();
    {
        hwtest::ScopedStateFile file("hal-board");
        StateFileSteps(file, driverPlatform);
    }
    hal::StartUp();
}

} // namespace
