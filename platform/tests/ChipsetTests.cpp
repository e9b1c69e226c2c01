#include "ChipsetBoardFixture.h"

#include "platform/CChipset.h"
#include "sim/PciBus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using chipset_test::Board;

namespace {

struct BridgeCase {
    const char* key;
    int code;
    const char* name;
    uint16_t vendor, device;
    uint16_t gpio, acpi, smbus1, smbus2;
};

std::ostream& operator<<(std::ostream& os, const BridgeCase& c) {
    return os << c.key;
}

// Every row of the table with a real device, with the bases its simulated
// board's BIOS set up.
const BridgeCase kBridges[] = {
    {"ich6m", 0, "Intel ICH6 Mobile", 0x8086, 0x2641, 0x0480, 0x0400, 0x0500, 0},
    {"ich6", 1, "Intel ICH6 Desktop", 0x8086, 0x2640, 0x0480, 0x0400, 0x0500, 0},
    {"ich5m", 2, "Intel ICH5 Mobile", 0x8086, 0x24DC, 0x0480, 0x0400, 0x0500, 0},
    {"ich5", 3, "Intel ICH5 Desktop", 0x8086, 0x24D0, 0x0480, 0x0400, 0x0500, 0},
    {"ich4", 4, "Intel ICH4 Desktop", 0x8086, 0x24C0, 0x0480, 0x0400, 0x0500, 0},
    {"ich4m", 5, "Intel ICH4 Mobile", 0x8086, 0x24CC, 0x0480, 0x0400, 0x0500, 0},
    {"ich3m", 6, "Intel ICH3 Mobile", 0x8086, 0x248C, 0x0480, 0x0400, 0x0500, 0},
    {"ich2", 7, "Intel ICH2 Desktop", 0x8086, 0x2440, 0x0480, 0x0400, 0x0500, 0},
    {"vt8237", 9, "VIA VT8237", 0x1106, 0x3227, 0x0800, 0x0800, 0x0C00, 0},
    {"vt8235", 10, "VIA VT8235", 0x1106, 0x3177, 0x0800, 0x0800, 0x0C00, 0},
    {"vt8233", 11, "VIA VT8233", 0x1106, 0x3147, 0x0800, 0x0800, 0x0C00, 0},
    {"vt686b", 12, "VIA VT686B", 0x1106, 0x0686, 0x0800, 0x0800, 0x0800, 0},
    {"sis962", 14, "SiS 961/962/963", 0x1039, 0x0008, 0x0800, 0x0800, 0x0C00, 0},
    {"sis964", 15, "SiS 964", 0x1039, 0x0964, 0x0800, 0x0800, 0x08E0, 0},
    {"mcp2", 17, "nVidia MCP2/MCP2a", 0x10DE, 0x0060, 0x5200, 0x5000, 0x5500, 0x5540},
    {"ck8", 18, "nVidia Crush K8", 0x10DE, 0x00D0, 0x5200, 0x5000, 0x5500, 0x5540},
};

class ChipsetIdentification : public ::testing::TestWithParam<BridgeCase> {};

TEST_P(ChipsetIdentification, NameCodeAndBases) {
    const BridgeCase& c = GetParam();
    Board b(std::string("south_bridge = ") + c.key + "\n");
    CChipset cs;
    EXPECT_EQ(cs.IsValid(), 1);
    EXPECT_EQ(cs.GetLpcDevice(), c.code);
    EXPECT_EQ(cs.GetVendorID(), c.vendor);
    EXPECT_EQ(cs.GetLpcDeviceID(), c.device);
    char name[CChipset::kNameSize];
    std::memset(name, 'x', sizeof name);
    ASSERT_EQ(cs.GetIDString(name), 1);
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(cs.GetGpioBaseAddr(), c.gpio);
    EXPECT_EQ(cs.GetAcpiBaseAddr(), c.acpi);
    EXPECT_EQ(cs.GetSmbusBaseAddr(1), c.smbus1);
    EXPECT_EQ(cs.GetSmbusBaseAddr(2), c.smbus2);
    EXPECT_EQ(cs.GetSmbusBaseAddr(0), c.smbus2) << "any selector but 1 is base 2";
}

INSTANTIATE_TEST_SUITE_P(EveryListedBridge, ChipsetIdentification, ::testing::ValuesIn(kBridges),
                         [](const auto& info) { return std::string(info.param.key); });

// The configuration cycles (0xCF8 writes) of a construction, as
// device/function/register.
struct Cycle {
    unsigned device, function, reg;
    bool operator==(const Cycle& o) const {
        return device == o.device && function == o.function && reg == o.reg;
    }
};
std::ostream& operator<<(std::ostream& os, const Cycle& c) {
    return os << c.device << "." << c.function << ":" << std::hex << c.reg;
}

std::vector<Cycle> Cycles(Board& b) {
    std::vector<Cycle> out;
    for (const sim::PortAccess& a : b.Trace())
        if (a.write && a.port == 0xCF8 && a.width == 4) {
            const Cycle c{(a.value >> 11) & 0x1F, (a.value >> 8) & 7, a.value & 0xFC};
            if (out.empty() || !(out.back() == c)) out.push_back(c);
        }
    return out;
}

TEST(ChipsetProbe, Ich5IsFoundOnTheThirdProbeAndBasesComeFromItsFunctions) {
    Board b("south_bridge = ich5\n");
    b.machine->Ports().StartTrace();
    CChipset cs;
    const std::vector<Cycle> expected = {
        {1, 0, 0x00},  {17, 0, 0x00}, {31, 0, 0x00}, // probes: AGP bridge, nothing, the ICH5
        {31, 0, 0x58}, {31, 0, 0x40}, {31, 3, 0x20}};
    EXPECT_EQ(Cycles(b), expected);
    EXPECT_EQ(cs.GetLpcDevice(), 3);
    EXPECT_EQ(cs.GetSmbusBaseAddr(2), 0);
}

TEST(ChipsetProbe, NvidiaBasesComeFromBothSmbusRegisters) {
    Board b("south_bridge = mcp2\nsmbus_base = 0x1C00\nsmbus_base2 = 0x1C40\n");
    b.machine->Ports().StartTrace();
    CChipset cs;
    const std::vector<Cycle> expected = {
        {1, 0, 0x00}, {1, 0, 0x64}, {1, 0, 0x60}, {1, 1, 0x50}, {1, 1, 0x54}};
    EXPECT_EQ(Cycles(b), expected);
    EXPECT_EQ(cs.GetSmbusBaseAddr(1), 0x1C00);
    EXPECT_EQ(cs.GetSmbusBaseAddr(2), 0x1C40);
}

TEST(ChipsetBases, Sis964DerivesItsSmbusBaseFromTheAcpiRegister) {
    Board b("south_bridge = sis964\n");
    b.Bridge().Lpc().Set16(0x74, 0x0801);
    CChipset cs;
    EXPECT_EQ(cs.GetGpioBaseAddr(), 0x0800);
    EXPECT_EQ(cs.GetAcpiBaseAddr(), 0x0800);
    EXPECT_EQ(cs.GetSmbusBaseAddr(1), 0x08E0);
    EXPECT_EQ(cs.GetSmbusBaseAddr(2), 0);
}

TEST(ChipsetBases, LowBitsOfTheBaseRegistersAreMasked) {
    Board b("south_bridge = ich4\n");
    b.Bridge().Lpc().Set16(0x40, 0x1001 | 0x000E);
    b.Bridge().SmBusFunction()->Set16(0x20, 0xE801);
    CChipset cs;
    EXPECT_EQ(cs.GetAcpiBaseAddr(), 0x1000);
    EXPECT_EQ(cs.GetSmbusBaseAddr(1), 0xE800);
}

TEST(ChipsetProbe, UnknownOrUnlistedBridgeLeavesEverythingUnset) {
    struct Case {
        const char* what;
        uint8_t device;
        uint16_t vendor, id;
    } const cases[] = {
        {"no bridge at all", 0, 0, 0},
        {"an Intel part the table does not list", 31, 0x8086, 0x2450},
        {"a VIA part the table does not list", 17, 0x1106, 0x3074},
        {"a listed id at a device that is not probed", 9, 0x8086, 0x24D0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board b("south_bridge = none\n");
        if (c.vendor) b.machine->Pci().Add(0, c.device, 0, c.vendor, c.id);
        b.machine->Ports().StartTrace();
        CChipset cs;
        EXPECT_EQ(cs.IsValid(), 0);
        EXPECT_EQ(cs.GetLpcDevice(), 20);
        EXPECT_EQ(cs.GetVendorID(), 0xFFFF);
        EXPECT_EQ(cs.GetLpcDeviceID(), 0xFFFF);
        EXPECT_EQ(cs.GetGpioBaseAddr(), 0xFFFF);
        EXPECT_EQ(cs.GetAcpiBaseAddr(), 0xFFFF);
        EXPECT_EQ(cs.GetSmbusBaseAddr(1), 0xFFFF);
        EXPECT_EQ(cs.GetSmbusBaseAddr(2), 0xFFFF);
        char name[CChipset::kNameSize] = "junk";
        EXPECT_EQ(cs.GetIDString(name), 1);
        EXPECT_STREQ(name, "");
        EXPECT_EQ(Cycles(b).size(), 5u) << "five probes, no base reads";
        b.machine->Ports().ClearTrace();
        EXPECT_EQ(cs.EnableGPIO(1), 0);
        EXPECT_EQ(cs.DisableGPIO(1), 0);
        EXPECT_EQ(cs.IsGPIOEnable(1), -1);
        EXPECT_TRUE(b.Trace().empty()) << "no register of an unknown bridge is touched";
    }
}

TEST(ChipsetProbe, FailedBaseReadLeavesTheChipsetInvalid) {
    Board b("south_bridge = ich5\n");
    // Let identification pass, then fail every later configuration cycle.
    b.machine->Ports().StartTrace();
    { CChipset probe; }
    uint64_t idAccesses = 0;
    for (const sim::PortAccess& a : b.Trace()) {
        ++idAccesses;
        if (a.write && a.port == 0xCF8 && (a.value & 0xFC) == 0x58) break;
    }
    b.machine->Ports().FailNth(idAccesses);
    CChipset cs;
    EXPECT_EQ(cs.GetLpcDevice(), 3) << "identified";
    EXPECT_EQ(cs.IsValid(), 0);
    EXPECT_EQ(cs.GetGpioBaseAddr(), 0xFFFF);
    EXPECT_EQ(cs.GetAcpiBaseAddr(), 0xFFFF) << "later steps do not run";
}

// --- Register access -------------------------------------------------------------

TEST(ChipsetRegisters, PmAccessesAreSinglePortAccessesOfTheirWidth) {
    Board b("south_bridge = ich5\n");
    CChipset cs;
    b.machine->Ports().StartTrace();
    ASSERT_EQ(cs.SetPmIoValDword(0x10, 0x11223344u), 1);
    uint16_t w = 0;
    ASSERT_EQ(cs.GetPmIoValWord(0x12, &w), 1);
    EXPECT_EQ(w, 0x1122);
    ASSERT_EQ(cs.SetPmIoValByte(0x20, 0xA5), 1);
    uint8_t v = 0;
    ASSERT_EQ(cs.GetPmIoValByte(0x20, &v), 1);
    EXPECT_EQ(v, 0xA5);
    const auto t = b.Trace();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].port, 0x410);
    EXPECT_EQ(t[0].width, 4);
    EXPECT_EQ(t[1].port, 0x412);
    EXPECT_EQ(t[1].width, 2);
    EXPECT_EQ(b.Bridge().Pm()->Peek32(0x10), 0x11223344u);
}

TEST(ChipsetRegisters, GpioWideAccessesAreBytesLowestFirst) {
    Board b("south_bridge = ich5\n");
    CChipset cs;
    b.machine->Ports().StartTrace();
    ASSERT_EQ(cs.SetGPIOValWord(0x10, 0xBEEF), 1);
    auto t = b.Trace();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].port, 0x490);
    EXPECT_EQ(t[0].value, 0xEFu);
    EXPECT_EQ(t[1].port, 0x491);
    EXPECT_EQ(t[1].value, 0xBEu);
    EXPECT_EQ(t[1].width, 1);

    ASSERT_EQ(cs.SetGPIOValDword(0x20, 0x04030201u), 1);
    uint32_t d = 0;
    ASSERT_EQ(cs.GetGPIOValDword(0x20, &d), 1);
    EXPECT_EQ(d, 0x04030201u);
    uint16_t w = 0;
    ASSERT_EQ(cs.GetGPIOValWord(0x21, &w), 1);
    EXPECT_EQ(w, 0x0302);

    b.machine->Ports().FailPort(0x4A2);
    d = 0xFFFFFFFF;
    EXPECT_EQ(cs.GetGPIOValDword(0x20, &d), 0);
    EXPECT_EQ(d, 0u) << "a failed byte leaves the output zeroed";
    b.machine->Ports().ClearTrace();
    EXPECT_EQ(cs.SetGPIOValDword(0x20, 0), 0);
    EXPECT_EQ(b.TraceOf(0x4A3, 1).size(), 0u) << "nothing after the failed byte";
}

// --- GPIO lines --------------------------------------------------------------------

TEST(ChipsetGpioIntel, EnableAndDisableSwitchTheLevelBit) {
    Board b("south_bridge = ich5\n");
    CChipset cs;
    sim::CSimRegisterBlock& gpio = *b.Bridge().Gpio();
    gpio.Poke(0x0C, 0x81);
    ASSERT_EQ(cs.EnableGPIO(3), 1);
    EXPECT_EQ(gpio.Peek32(0x0C), 0x89u) << "other lines kept";
    ASSERT_EQ(cs.EnableGPIO(40), 1);
    EXPECT_EQ(gpio.Peek32(0x38), 1u << 8) << "lines from 32 on in the second register";
    ASSERT_EQ(cs.DisableGPIO(3), 1);
    EXPECT_EQ(gpio.Peek32(0x0C), 0x81u);
    ASSERT_EQ(cs.DisableGPIO(40), 1);
    EXPECT_EQ(gpio.Peek32(0x38), 0u);
    b.machine->Ports().FailPort(0x48F);
    EXPECT_EQ(cs.EnableGPIO(3), 0);
}

TEST(ChipsetGpioIntel, StateComesFromTheLatchedInputAfterClearingStaleEvents) {
    struct Case {
        const char* what;
        bool inverted, asserted, staleEvent;
        int expected;
    } const cases[] = {
        {"input asserted", false, true, false, 1},
        {"input idle", false, false, false, 0},
        {"stale event of an idle input is cleared", false, false, true, 0},
        {"inverted idle input", true, false, false, 1},
        {"inverted asserted input", true, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board b("south_bridge = ich5\n");
        CChipset cs;
        sim::CSimIchPm& pm = *b.Bridge().IchPm();
        b.Bridge().Gpio()->Poke(0x2C, c.inverted ? 0x20 : 0x00);
        if (c.staleEvent) {
            pm.SetInput(5, true);
            pm.SetInput(5, false);
        }
        pm.SetInput(5, c.asserted);
        b.machine->Ports().StartTrace();
        EXPECT_EQ(cs.IsGPIOEnable(5), c.expected);
        EXPECT_EQ(b.TraceOf(0xEB, 1).size(), 4u) << "two pauses after each status access";
        EXPECT_EQ(b.TraceOf(0x42A, 1).size(), 3u) << "read, write back, read";
    }
}

TEST(ChipsetGpioIntel, FailedStatusAccessGivesMinusOne) {
    Board b("south_bridge = ich5\n");
    CChipset cs;
    b.machine->Ports().FailPort(0x42A);
    EXPECT_EQ(cs.IsGPIOEnable(5), -1);
}

TEST(ChipsetGpioSis, LineBecomesOutputAndTakesItsLevel) {
    Board b("south_bridge = sis962\n");
    CChipset cs;
    sim::CSimRegisterBlock& acpi = *b.Bridge().Pm();
    acpi.Poke16(0x68, 0xFFFF);
    acpi.Poke16(0x64, 0x0100);
    ASSERT_EQ(cs.EnableGPIO(2), 1);
    EXPECT_EQ(acpi.Peek16(0x68), 0x00FB) << "the line's bit and bits 8-15 cleared";
    EXPECT_EQ(acpi.Peek16(0x64), 0x0104);
    EXPECT_EQ(cs.IsGPIOEnable(2), 1);
    ASSERT_EQ(cs.DisableGPIO(2), 1);
    EXPECT_EQ(acpi.Peek16(0x64), 0x0000);
    EXPECT_EQ(cs.IsGPIOEnable(2), 0);
}

TEST(ChipsetGpioSis, LinesWithoutABitAreRefusedUntouched) {
    Board b("south_bridge = sis964\n");
    CChipset cs;
    b.machine->Ports().StartTrace();
    for (int line : {-1, 8, 31}) {
        EXPECT_EQ(cs.EnableGPIO(line), 0) << line;
        EXPECT_EQ(cs.DisableGPIO(line), 0) << line;
        EXPECT_EQ(cs.IsGPIOEnable(line), -1) << line;
    }
    EXPECT_TRUE(b.Trace().empty());
}

TEST(ChipsetGpioNvidia, LineRegistersTakeTheVendorBitPatterns) {
    Board b("south_bridge = ck8\n");
    CChipset cs;
    sim::CSimNvidiaGpio& gpio = *b.Bridge().NvidiaGpio();
    const uint16_t reg = 64 + 6; // line 70 lives at GPIO base + 6
    gpio.Poke(reg, 0xDA);
    ASSERT_EQ(cs.EnableGPIO(70), 1);
    EXPECT_EQ(gpio.Peek(reg), 0xD5) << "(value & 0xF5) | 0x05: driven high";
    ASSERT_EQ(cs.DisableGPIO(70), 1);
    EXPECT_EQ(gpio.Peek(reg), 0xD4) << "(value & 0xF4) | 0x04: driven low";
    // The query releases the driver and reads the pin as the board holds it.
    gpio.SetPinLevel(70, true);
    EXPECT_EQ(cs.IsGPIOEnable(70), 1);
    EXPECT_EQ(gpio.Peek(reg) & 0x0C, 0);
    gpio.SetPinLevel(70, false);
    EXPECT_EQ(cs.IsGPIOEnable(70), 0);
    b.machine->Ports().FailPort(static_cast<uint16_t>(0x5200 + 6));
    EXPECT_EQ(cs.IsGPIOEnable(70), -1);
    EXPECT_EQ(cs.EnableGPIO(70), 0);
}

TEST(ChipsetGpioVia, Vt686bReportsSuccessOtherViaPartsHaveNoSwitching) {
    {
        Board b("south_bridge = vt686b\n");
        CChipset cs;
        b.machine->Ports().StartTrace();
        EXPECT_EQ(cs.EnableGPIO(4), 1);
        EXPECT_EQ(cs.DisableGPIO(4), 1);
        EXPECT_EQ(cs.IsGPIOEnable(4), 1);
        EXPECT_TRUE(b.Trace().empty());
    }
    {
        Board b("south_bridge = vt8237\n");
        CChipset cs;
        EXPECT_EQ(cs.EnableGPIO(4), 0);
        EXPECT_EQ(cs.IsGPIOEnable(4), -1);
    }
}

TEST(ChipsetNvidiaVga, BitZeroOfDevice30Register4C) {
    for (int on : {0, 1}) {
        Board b("south_bridge = mcp2\nondie_vga = " + std::to_string(on) + "\n");
        CChipset cs;
        EXPECT_EQ(cs.IsNvidiaOndieVgaUse(), on);
    }
    Board b("south_bridge = mcp2\nondie_vga = 1\n");
    CChipset cs;
    b.machine->Ports().FailPort(0xCFC);
    EXPECT_EQ(cs.IsNvidiaOndieVgaUse(), -1);
}

} // namespace
