#include "driver/DriverRequests.h"
#include "sim/SimHwMonitor.h"
#include "sim/SimMachine.h"
#include "sim/SimSuperIo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

using driver::MapRequest;
using driver::MsrRequest;
using driver::PortRequest;

std::unique_ptr<sim::CSimMachine> Board(const std::string& text) {
    return sim::CSimMachine::FromText(text, "test.board");
}

// Raw request buffers, byte for byte as the driver receives them.
bool PortIo(sim::CSimMachine& m, uint32_t code, uint16_t port, uint32_t& value, uint32_t width) {
    uint8_t buf[12] = {};
    buf[0] = static_cast<uint8_t>(port);
    buf[1] = static_cast<uint8_t>(port >> 8);
    std::memcpy(buf + 4, &value, 4);
    std::memcpy(buf + 8, &width, 4);
    if (!m.Control(code, buf, 12, 12))
        return false;
    std::memcpy(&value, buf + 4, 4);
    return true;
}

TEST(SimRequests, PortRequestsUseTheTwelveByteLayout) {
    auto m = Board("chip = none\n");
    uint32_t v = 0x80000000u;
    ASSERT_TRUE(PortIo(*m, driver::IOCTL_WRITE_PORT, 0xCF8, v, 4));
    v = 0;
    ASSERT_TRUE(PortIo(*m, driver::IOCTL_READ_PORT, 0xCF8, v, 4));
    EXPECT_EQ(v, 0x80000000u);
    v = 0;
    ASSERT_TRUE(PortIo(*m, driver::IOCTL_READ_PORT, 0xCFA, v, 1));
    EXPECT_EQ(v, 0u) << "byte 2 of the address latch";
    v = 0;
    ASSERT_TRUE(PortIo(*m, driver::IOCTL_READ_PORT, 0x80, v, 2));
    EXPECT_EQ(v, 0xFFFFu) << "an unclaimed port floats high, masked to the width";
}

TEST(SimRequests, MalformedRequestsFail) {
    auto m = Board("chip = none\n");
    uint8_t buf[16] = {};
    uint32_t width = 3;
    std::memcpy(buf + 8, &width, 4);
    EXPECT_FALSE(m->Control(driver::IOCTL_READ_PORT, buf, 12, 12)) << "width 3";
    width = 1;
    std::memcpy(buf + 8, &width, 4);
    EXPECT_FALSE(m->Control(driver::IOCTL_READ_PORT, buf, 8, 8)) << "short buffer";
    EXPECT_FALSE(m->Control(0x80802218u, buf, 12, 12)) << "unknown code";
    EXPECT_FALSE(m->Control(driver::IOCTL_READ_PORT, nullptr, 12, 12));
}

TEST(SimRequests, MsrReadAndWrite) {
    auto m = Board("chip = none\nmsr.0x2A = 0x0000000112345678\n");
    MsrRequest r{0x2A, 0, 0};
    ASSERT_TRUE(m->Control(driver::IOCTL_READ_MSR, &r, 12, 12));
    EXPECT_EQ(r.low, 0x12345678u);
    EXPECT_EQ(r.high, 1u);
    r = MsrRequest{0x2A, 7, 9};
    ASSERT_TRUE(m->Control(driver::IOCTL_WRITE_MSR, &r, 12, 12));
    uint64_t v = 0;
    ASSERT_TRUE(m->ReadMsr(0x2A, v));
    EXPECT_EQ(v, 0x0000000900000007ull);
    r = MsrRequest{0x1234, 0, 0};
    EXPECT_FALSE(m->Control(driver::IOCTL_READ_MSR, &r, 12, 12)) << "absent MSR faults";
}

TEST(SimRequests, MappingsAreRealMemoryBelowFourGiBAndAreReleased) {
    auto m = Board("chip = none\nbios = \"BOARD1 R1.00 01/15/2004 x\"\n");
    MapRequest r{0, 0xFE0C1, 1, 0};
    ASSERT_TRUE(m->Control(driver::IOCTL_MAP_PHYSICAL_MEMORY, &r, 16, 16));
    EXPECT_LE(r.physical, 0xFE0C1u);
    EXPECT_EQ(r.length, 1u);
    EXPECT_EQ(m->Mappings().Open(), 1u);
    const uint32_t access = r.linear + (0xFE0C1u - r.physical);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(access));
    EXPECT_EQ(std::memcmp(p, "BOARD1 R1.00", 12), 0);

    MapRequest u{r.handle, 0, 0, r.linear - 1};
    EXPECT_FALSE(m->Control(driver::IOCTL_UNMAP_PHYSICAL_MEMORY, &u, 16, 0))
        << "an address outside the mapping is refused";
    u.linear = access;
    EXPECT_TRUE(m->Control(driver::IOCTL_UNMAP_PHYSICAL_MEMORY, &u, 16, 0));
    EXPECT_EQ(m->Mappings().Open(), 0u);
    EXPECT_FALSE(m->Control(driver::IOCTL_UNMAP_PHYSICAL_MEMORY, &u, 16, 0)) << "twice";
}

TEST(SimRequests, WritesThroughAMappingReachPhysicalMemory) {
    auto m = Board("chip = none\n");
    MapRequest r{0, 0x500, 4, 0};
    ASSERT_TRUE(m->Control(driver::IOCTL_MAP_PHYSICAL_MEMORY, &r, 16, 16));
    const uint32_t access = r.linear + (0x500u - r.physical);
    uint32_t v = 0xA1B2C3D4u;
    std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(access)), &v, 4);
    MapRequest u{r.handle, 0, 0, access};
    ASSERT_TRUE(m->Control(driver::IOCTL_UNMAP_PHYSICAL_MEMORY, &u, 16, 0));
    EXPECT_EQ(m->Memory().Read(0x500), 0xD4);
    EXPECT_EQ(m->Memory().Read(0x503), 0xA1);
}

TEST(SimPci, MechanismOneSelectsFunctionAndLane) {
    auto m = Board("chip = none\n");
    sim::CPciFunction& f = m->Pci().Add(0, 31, 0, 0x8086, 0x24D0);
    f.Set32(0x40, 0xAABBCCDDu);
    sim::CPortSpace& io = m->Ports();
    uint32_t v = 0;
    ASSERT_TRUE(io.Write(0xCF8, 0x80000000u | 31 << 11 | 0x40, 4));
    ASSERT_TRUE(io.Read(0xCFC, 4, v));
    EXPECT_EQ(v, 0xAABBCCDDu);
    ASSERT_TRUE(io.Read(0xCFF, 1, v));
    EXPECT_EQ(v, 0xAAu);
    ASSERT_TRUE(io.Write(0xCF8, 0x80000000u | 31 << 11, 4));
    ASSERT_TRUE(io.Read(0xCFC, 4, v));
    EXPECT_EQ(v, 0x24D08086u);
    ASSERT_TRUE(io.Write(0xCFC, 0x12345678u, 4));
    ASSERT_TRUE(io.Read(0xCFC, 4, v));
    EXPECT_EQ(v, 0x24D08086u) << "identification registers are read-only";
    ASSERT_TRUE(io.Write(0xCF8, 0x80000000u | 30 << 11, 4));
    ASSERT_TRUE(io.Read(0xCFC, 4, v));
    EXPECT_EQ(v, 0xFFFFFFFFu) << "no device";
}

TEST(SimPorts, FaultInjectionAndTrace) {
    auto m = Board("chip = none\n");
    sim::CPortSpace& io = m->Ports();
    io.StartTrace();
    uint32_t v = 0;
    io.FailNth(2);
    EXPECT_TRUE(io.Write(0xEB, 1, 1));
    EXPECT_FALSE(io.Write(0xEB, 2, 1)) << "second access";
    EXPECT_TRUE(io.Write(0xEB, 3, 1));
    io.FailPort(0x2E);
    EXPECT_FALSE(io.Read(0x2E, 1, v));
    EXPECT_FALSE(io.Read(0x2E, 1, v));
    EXPECT_TRUE(io.Read(0x2F, 1, v));
    io.ClearFaults();
    EXPECT_TRUE(io.Read(0x2E, 1, v));
    EXPECT_EQ(io.FaultsInjected(), 3u);
    std::thread([&] { io.Write(0xEB, 9, 1); }).join();
    const auto trace = io.Trace();
    ASSERT_EQ(trace.size(), 5u) << "failed accesses never reach the bus";
    EXPECT_EQ(trace[0].value, 1u);
    EXPECT_TRUE(trace[0].write);
    EXPECT_EQ(trace[1].value, 3u);
    EXPECT_FALSE(trace[2].write);
    EXPECT_EQ(trace[2].port, 0x2F);
    EXPECT_EQ(trace[0].thread, std::this_thread::get_id());
    EXPECT_NE(trace[4].thread, std::this_thread::get_id());
}

TEST(SimSuperIo, KeysAndUnresponsiveChip) {
    struct Case {
        const char* chip;
        uint16_t port;
        std::vector<uint8_t> key;
        bool enters;
    } const cases[] = {
        {"W83627HF", 0x2E, {0x87, 0x87}, true},
        {"W83627HF", 0x4E, {0x87, 0x87}, false}, // chip sits at 0x2E
        {"W83687THF", 0x2E, {0x87, 0x01, 0x55, 0x55}, false},
        {"IT8712F", 0x2E, {0x87, 0x01, 0x55, 0x55}, true},
        {"IT8712F", 0x2E, {0x87, 0x01, 0x55, 0xAA}, false},
        {"IT8705F", 0x2E, {0x87, 0x87}, false},
    };
    for (const Case& c : cases) {
        auto m = Board(std::string("chip = ") + c.chip + "\n");
        sim::CPortSpace& io = m->Ports();
        for (uint8_t k : c.key)
            io.Write(c.port, k, 1);
        io.Write(c.port, 0x20, 1);
        uint32_t v = 0;
        io.Read(static_cast<uint16_t>(c.port + 1), 1, v);
        const uint8_t expected = c.enters ? sim::FindChipModel(c.chip)->id20 : 0xFF;
        EXPECT_EQ(v, expected) << c.chip << " at " << c.port;
    }
}

TEST(SimSuperIo, HardwareMonitorAppearsAtTheConfiguredBase) {
    auto m = Board("chip = W83627HF\nhwm_base = 0xA00\n");
    ASSERT_NE(m->HwMonitor(), nullptr);
    EXPECT_EQ(m->HwMonitor()->AddressPort(), 0xA05);
    m->HwMonitor()->Poke(2, 0x50, 0x5A);
    sim::CPortSpace& io = m->Ports();
    uint32_t v = 0;
    io.Write(0xA05, 0x4E, 1);
    io.Write(0xA06, 0x82, 1);
    io.Write(0xA05, 0x50, 1);
    io.Read(0xA06, 1, v);
    EXPECT_EQ(v, 0x5Au) << "bank 2, register 0x50";
}

} // namespace
