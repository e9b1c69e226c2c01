#include "sim/SimMachine.h"
#include "sim/SimSmBus.h"
#include "sim/SimSouthBridge.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>

namespace {

std::unique_ptr<sim::CSimMachine> Build(const std::string& text) {
    return sim::CSimMachine::FromText(text, "bridge.board");
}

TEST(SimSouthBridgeProfile, TwoLineProfileCarriesAnIch5WithAnSpdEeprom) {
    auto m = Build("chip = W83627HF\nbios = \"X R1.00 01/01/2004 Velto\"\n");
    sim::CSimSouthBridge* b = sim::FindSouthBridge(*m);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->Model().key, "ich5");
    sim::CPciFunction* lpc = m->Pci().Find(0, 31, 0);
    ASSERT_NE(lpc, nullptr);
    EXPECT_EQ(lpc->Read32(0x00), 0x24D08086u);
    EXPECT_EQ(lpc->Read16(0x40), 0x0401) << "I/O base registers carry bit 0";
    EXPECT_EQ(m->Pci().Find(0, 31, 3)->Read16(0x20), 0x0501);
    auto* eeprom = dynamic_cast<sim::CSimEeprom*>(b->Bus().Find(0xA0));
    ASSERT_NE(eeprom, nullptr);
    EXPECT_EQ(eeprom->Bytes()[2], 0x07) << "DDR SDRAM";
    EXPECT_EQ(b->Bus().Find(0xA2), nullptr);
}

TEST(SimSouthBridgeProfile, KeysChooseBridgeBasesDevicesAndFault) {
    auto m = Build("south_bridge = VT8235\nacpi_base = 0x4000\nsmbus_base = 0x4100\n"
                   "smbus_eeproms = 0xA2, 0xA6\nsmbus_silent = 0x5A\nsmbus_fault = hang\n");
    sim::CSimSouthBridge* b = sim::FindSouthBridge(*m);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(m->Pci().Find(0, 17, 0)->Read16(0x02), 0x3177);
    EXPECT_EQ(b->Pm()->BaseAddress(), 0x4000);
    EXPECT_EQ(b->SmBus()->BaseAddress(), 0x4100);
    EXPECT_EQ(b->Bus().Find(0xA0), nullptr);
    EXPECT_NE(b->Bus().Find(0xA2), nullptr);
    EXPECT_NE(b->Bus().Find(0xA6), nullptr);
    ASSERT_NE(b->Bus().Find(0x5A), nullptr);
    EXPECT_FALSE(b->Bus().Find(0x5A)->Acknowledges());
    EXPECT_EQ(b->SmBus()->Fault(), sim::SmBusFault::NeverComplete);
}

// An address list is words between blanks and commas, in any mix; "none"
// adds nothing.
TEST(SimSouthBridgeProfile, AddressListsSplitAtBlanksAndCommas) {
    const char* const lists[] = {"0xA2 0xA6", "0xA2,0xA6", "\"0xA2\t,, 0xA6,\"", "none 0xA2 0xA6"};
    for (const char* list : lists) {
        auto m = Build(std::string("smbus_eeproms = ") + list + "\n");
        sim::CSimSouthBridge* b = sim::FindSouthBridge(*m);
        ASSERT_NE(b, nullptr) << list;
        EXPECT_EQ(b->Bus().Find(0xA0), nullptr) << list;
        EXPECT_NE(b->Bus().Find(0xA2), nullptr) << list;
        EXPECT_NE(b->Bus().Find(0xA6), nullptr) << list;
    }
    auto none = Build("smbus_eeproms = none\n");
    EXPECT_EQ(sim::FindSouthBridge(*none)->Bus().Find(0xA0), nullptr);
}

TEST(SimSouthBridgeProfile, BadValuesNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* says;
    } const cases[] = {
        {"south_bridge = ich9\n", "bridge.board:1: south_bridge"},
        {"acpi_base = 0x408\n", "multiple of 16"},
        {"smbus_eeproms = 0xA1\n", "even 8-bit SMBus address"},
        {"smbus_eeproms = 0xA0\nsmbus_silent = 0xA0\n", "two devices"},
        {"smbus_fault = sometimes\n", "none, busy or hang"},
        {"south_bridge = vt8237\ngpio_base = 0x900\n", "ACPI block"},
        {"south_bridge = ich5\nsmbus_base2 = 0x900\n", "second SMBus host"},
        {"south_bridge = sis964\nsmbus_base = 0x900\n", "no SMBus base register"},
        {"south_bridge = vt686b\nsmbus_fault = busy\n", "no simulated SMBus host"},
        {"south_bridge = ich5\nondie_vga = 1\n", "on-die graphics"},
        {"south_bridge = none\nsmbus_fault = busy\n", "smbus_fault"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_THROW(
            {
                try {
                    Build(c.text);
                } catch (const sim::ProfileError& e) {
                    error = e.what();
                    throw;
                }
            },
            sim::ProfileError)
            << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(SimSouthBridgeProfile, EveryModelBuildsWithItsIdAtItsDevice) {
    for (const sim::SouthBridgeModel& model : sim::SouthBridgeModels()) {
        SCOPED_TRACE(model.key);
        auto m = Build(std::string("south_bridge = ") + model.key + "\n");
        sim::CPciFunction* lpc = m->Pci().Find(0, model.pciDevice, 0);
        ASSERT_NE(lpc, nullptr);
        EXPECT_EQ(lpc->Read16(0x00), model.vendor);
        EXPECT_EQ(lpc->Read16(0x02), model.device);
        sim::CSimSouthBridge* b = sim::FindSouthBridge(*m);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(b->Pm(), nullptr);
        EXPECT_EQ(b->SmBus() == nullptr, model.family == sim::BridgeFamily::Vt686b);
    }
}

// Configuration cycles through mechanism 1, as the driver sends them.
void ConfigWrite16(sim::CSimMachine& m, uint8_t device, uint8_t function, uint8_t reg,
                   uint16_t value) {
    for (int i = 0; i < 2; ++i) {
        const uint8_t r = static_cast<uint8_t>(reg + i);
        m.Ports().Write(0xCF8, 0x80000000u | device << 11 | function << 8 | (r & 0xFC), 4);
        m.Ports().Write(static_cast<uint16_t>(0xCFC + (r & 3)), (value >> (8 * i)) & 0xFF, 1);
    }
}

uint8_t In8(sim::CSimMachine& m, uint16_t port) {
    uint32_t v = 0;
    m.Ports().Read(port, 1, v);
    return static_cast<uint8_t>(v);
}

TEST(SimSouthBridgeBars, RewritingABaseRegisterMovesTheBlock) {
    auto m = Build("south_bridge = sis964\n");
    sim::CSimSouthBridge& b = *sim::FindSouthBridge(*m);
    b.Pm()->Poke(0x10, 0x5C);
    ASSERT_EQ(In8(*m, 0x0810), 0x5C);
    ConfigWrite16(*m, 2, 0, 0x74, 0x1201);
    EXPECT_EQ(In8(*m, 0x0810), 0xFF) << "nothing left at the old base";
    EXPECT_EQ(In8(*m, 0x1210), 0x5C);
    EXPECT_EQ(b.SmBus()->BaseAddress(), 0x12E0) << "the SMBus host moves along at +0xE0";
    ConfigWrite16(*m, 2, 0, 0x74, 0x0000);
    EXPECT_EQ(In8(*m, 0x1210), 0xFF) << "a zero base decodes nothing";
}

TEST(SimSouthBridgeBars, IchHostAnswersOnlyWhenDecodeAndHostAreEnabled) {
    auto m = Build("south_bridge = ich4\n");
    EXPECT_EQ(In8(*m, 0x0500), 0xFF);
    sim::CPciFunction& fn = *m->Pci().Find(0, 31, 3);
    fn.Set8(0x04, 0x01);
    EXPECT_EQ(In8(*m, 0x0500), 0xFF) << "I/O decode alone is not enough";
    fn.Set8(0x40, 0x01);
    EXPECT_EQ(In8(*m, 0x0500), 0x00);
}

TEST(SimSouthBridgeBlocks, IchStatusLatchesInputsAndClearsOnWrite) {
    auto m = Build("south_bridge = ich5\n");
    sim::CSimIchPm& pm = *sim::FindSouthBridge(*m)->IchPm();
    pm.SetInput(1, true);
    pm.SetInput(1, false);
    uint32_t v = 0;
    m->Ports().Read(0x042A, 2, v);
    EXPECT_EQ(v, 0x0002u) << "the edge stays latched";
    m->Ports().Write(0x042A, 0x0002, 2);
    m->Ports().Read(0x042A, 2, v);
    EXPECT_EQ(v, 0u);
    pm.SetInput(1, true);
    m->Ports().Write(0x042A, 0x0002, 2);
    m->Ports().Read(0x042A, 2, v);
    EXPECT_EQ(v, 0x0002u) << "an asserted input sets it again";
}

TEST(SimSouthBridgeDevices, SpdChecksumCoversBytesZeroTo62) {
    const auto spd = sim::CSimEeprom::DdrModuleSpd();
    const unsigned sum = std::accumulate(spd.begin(), spd.begin() + 63, 0u);
    EXPECT_EQ(spd[63], sum & 0xFF);
    EXPECT_EQ(spd[0], 0x80);
    EXPECT_EQ(spd[1], 0x08) << "256 bytes";
}

// Tests that bring their own PCI function replace the bridge's: the bus then
// answers with the replacement, the bridge no longer follows writes to that
// function's base registers, its other functions keep working, and taking the
// machine down leaves the replaced function alone (the sanitizer build sees
// a write into the freed one).
TEST(SimSouthBridgeLifetime, ReplacingTheBridgeFunctionsIsHarmless) {
    auto m = Build("south_bridge = ich5\n");
    sim::CSimSouthBridge& b = *sim::FindSouthBridge(*m);
    const uint16_t smbusBase = b.SmBus()->BaseAddress();
    ASSERT_EQ(smbusBase, 0x0500);
    sim::CPciFunction& own = m->Pci().Add(0, 31, 3, 0x8086, 0x24D3);
    EXPECT_EQ(m->Pci().Find(0, 31, 3), &own);
    m->Ports().Write(0xCF8, 0x8000FB00u, 4);
    uint32_t id = 0;
    m->Ports().Read(0xCFC, 4, id);
    EXPECT_EQ(id, 0x24D38086u) << "configuration cycles reach the replacement";
    EXPECT_EQ(own.Read16(0x20), 0) << "the replacement starts without the bridge's base";
    EXPECT_FALSE(own.onWrite) << "the bridge hooks only its own functions";

    own.SetWriteMask(0x20, 0xFF);
    own.SetWriteMask(0x21, 0xFF);
    ConfigWrite16(*m, 31, 3, 0x20, 0x0701);
    EXPECT_EQ(own.Read16(0x20), 0x0701);
    EXPECT_EQ(b.SmBus()->BaseAddress(), smbusBase) << "the bridge's host stays where it was";

    b.Pm()->Poke(0x10, 0x5C);
    ConfigWrite16(*m, 31, 0, 0x40, 0x0801);
    EXPECT_EQ(In8(*m, 0x0810), 0x5C) << "the LPC function still moves the ACPI block";
    m.reset();
}

} // namespace
