#include "ChipsetBoardFixture.h"

#include "platform/CSmBus.h"
#include "sim/SimSmBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>

using chipset_test::Board;

namespace {

const std::array<uint8_t, 256> kSpd = sim::CSimEeprom::DdrModuleSpd();

// One board per vendor protocol, and the other bridges of each family.
struct HostCase {
    const char* key;
    uint16_t base; // host 1 as the simulated BIOS set it
};
std::ostream& operator<<(std::ostream& os, const HostCase& c) {
    return os << c.key;
}

const HostCase kHosts[] = {
    {"ich5", 0x0500},   {"ich2", 0x0500},   {"vt8237", 0x0C00}, {"vt8233", 0x0C00},
    {"sis962", 0x0C00}, {"sis964", 0x08E0}, {"mcp2", 0x5500},   {"ck8", 0x5500},
};

class SmBusTransfers : public ::testing::TestWithParam<HostCase> {
protected:
    SmBusTransfers()
        : board_(std::string("south_bridge = ") + GetParam().key +
                 "\nsmbus_eeproms = 0xA0 0xA4\nsmbus_silent = 0x5A\n") {}
    sim::CSimEeprom& Eeprom(uint8_t address) {
        return static_cast<sim::CSimEeprom&>(*board_.Bridge().Bus().Find(address));
    }
    Board board_;
};

TEST_P(SmBusTransfers, ByteReadAndWriteRoundTrip) {
    CSmBus bus;
    uint8_t v = 0;
    ASSERT_EQ(bus.ByteRead(0xA0, 0x02, &v, 1), 1);
    EXPECT_EQ(v, 0x07) << "memory type byte of the SPD";
    ASSERT_EQ(bus.ByteRead(0xA0, 0x3F, &v, 1), 1);
    EXPECT_EQ(v, kSpd[0x3F]);

    ASSERT_EQ(bus.ByteWrite(0xA4, 0x90, 0x5A, 1), 1);
    EXPECT_EQ(Eeprom(0xA4).Bytes()[0x90], 0x5A);
    EXPECT_EQ(Eeprom(0xA0).Bytes()[0x90], kSpd[0x90]) << "the other module is untouched";
    v = 0;
    ASSERT_EQ(bus.ByteRead(0xA4, 0x90, &v, 1), 1);
    EXPECT_EQ(v, 0x5A);
}

TEST_P(SmBusTransfers, BlockReadAndWriteRoundTrip) {
    CSmBus bus;
    for (int length : {1, 16, 32}) {
        SCOPED_TRACE(length);
        uint8_t buf[32] = {};
        ASSERT_EQ(bus.BlockRead(0xA0, 0x08, buf, length, 1), 1);
        EXPECT_TRUE(std::equal(buf, buf + length, kSpd.begin() + 8));
        EXPECT_TRUE(std::all_of(buf + length, buf + 32, [](uint8_t b) { return b == 0; }))
            << "nothing written past the length";
    }
    uint8_t data[20];
    std::iota(data, data + 20, 0x30);
    ASSERT_EQ(bus.BlockWrite(0xA0, 0x80, data, 20, 1), 1);
    EXPECT_TRUE(std::equal(data, data + 20, Eeprom(0xA0).Bytes().begin() + 0x80));
    EXPECT_EQ(Eeprom(0xA0).Bytes()[0x80 + 20], kSpd[0x80 + 20]);
    uint8_t back[20] = {};
    ASSERT_EQ(bus.BlockRead(0xA0, 0x80, back, 20, 1), 1);
    EXPECT_TRUE(std::equal(data, data + 20, back));
    // The bus is left usable for the next byte transfer.
    uint8_t v = 0;
    ASSERT_EQ(bus.ByteRead(0xA0, 0x02, &v, 1), 1);
    EXPECT_EQ(v, 0x07);
}

TEST_P(SmBusTransfers, DeviceThatNeverAcknowledgesFails) {
    CSmBus bus;
    uint8_t v = 0xEE;
    EXPECT_EQ(bus.ByteRead(0x5A, 0x00, &v, 1), 0);
    EXPECT_EQ(bus.ByteWrite(0x5A, 0x00, 1, 1), 0);
    uint8_t buf[8] = {};
    EXPECT_EQ(bus.BlockRead(0x5A, 0x00, buf, 8, 1), 0);
    EXPECT_EQ(bus.BlockRead(0x5A, 0x00, buf, 1, 1), 0);
    const uint8_t data[2] = {1, 2};
    EXPECT_EQ(bus.BlockWrite(0x5A, 0x00, data, 2, 1), 0);
    EXPECT_EQ(bus.BlockWrite(0x5A, 0x00, data, 1, 1), 0);
    v = 0;
    ASSERT_EQ(bus.ByteRead(0xA0, 0x02, &v, 1), 1) << "a refused transfer leaves the host usable";
    EXPECT_EQ(v, 0x07);
}

TEST_P(SmBusTransfers, BadBlockArgumentsTouchNoPort) {
    CSmBus bus;
    board_.machine->Ports().StartTrace();
    uint8_t buf[40] = {};
    EXPECT_EQ(bus.BlockRead(0xA0, 0, buf, 0, 1), 0);
    EXPECT_EQ(bus.BlockRead(0xA0, 0, buf, 33, 1), 0) << "larger than the host's block";
    EXPECT_EQ(bus.BlockRead(0xA0, 0, nullptr, 4, 1), 0);
    EXPECT_EQ(bus.BlockWrite(0xA0, 0, buf, -1, 1), 0);
    EXPECT_EQ(bus.BlockWrite(0xA0, 0, nullptr, 4, 1), 0);
    EXPECT_EQ(bus.ByteRead(0xA0, 0, nullptr, 1), 0);
    EXPECT_TRUE(board_.Trace().empty());
}

TEST_P(SmBusTransfers, TransactionThatNeverCompletesGivesUp) {
    board_.Bridge().SmBus()->SetFault(sim::SmBusFault::NeverComplete);
    CSmBus bus;
    uint8_t v = 0xEE;
    EXPECT_EQ(bus.ByteRead(0xA0, 0x02, &v, 1), 0);
    EXPECT_EQ(bus.ByteWrite(0xA0, 0x02, 1, 1), 0);
    uint8_t buf[4] = {};
    EXPECT_EQ(bus.BlockRead(0xA0, 0x00, buf, 4, 1), 0);
    const uint8_t data[3] = {9, 9, 9};
    EXPECT_EQ(bus.BlockWrite(0xA0, 0x00, data, 3, 1), 0);
    EXPECT_EQ(Eeprom(0xA0).Bytes()[0x02], 0x07);
}

TEST_P(SmBusTransfers, PublicOperationsUseHostOneWhateverTheSelector) {
    CSmBus bus;
    EXPECT_EQ(bus.GetSmbusBaseAddr(1), GetParam().base);
    board_.Bridge().SmBus()->ClearTransactions();
    uint8_t v = 0;
    ASSERT_EQ(bus.ByteRead(0xA0, 0x02, &v, 2), 1);
    EXPECT_EQ(v, 0x07);
    uint8_t buf[2] = {};
    ASSERT_EQ(bus.BlockRead(0xA0, 0x02, buf, 2, 7), 1);
    EXPECT_EQ(board_.Bridge().SmBus()->Transactions().size(), 2u);
    if (sim::CSimSmBusHost* second = board_.Bridge().SmBus2()) {
        EXPECT_TRUE(second->Transactions().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryHostProtocol, SmBusTransfers, ::testing::ValuesIn(kHosts),
                         [](const auto& info) { return std::string(info.param.key); });

// --- Address bytes and register protocols -----------------------------------------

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

// The trace without the I/O delay writes.
std::vector<Io> HostTrace(Board& b) {
    std::vector<Io> out;
    for (const sim::PortAccess& a : b.Trace())
        if (a.port != 0xEB) out.push_back(Io{a.port, a.value, a.write});
    return out;
}

TEST(SmBusIntel, ByteReadSendsTheReadAddressAndReturnsData0) {
    Board b("south_bridge = ich5\n");
    CSmBus bus;
    b.machine->Ports().StartTrace();
    uint8_t v = 0;
    ASSERT_EQ(bus.ByteRead(0xA0, 0x02, &v, 1), 1);
    EXPECT_EQ(v, 0x07);
    const std::vector<Io> expected = {
        {0x500, 0xFF, true},  {0x505, 0x00, true}, {0x502, 0x00, true}, // clear
        {0x500, 0x00, false},                                           // ready
        {0x504, 0xA1, true},  {0x503, 0x02, true}, {0x502, 0x48, true}, // start
        {0x500, 0x02, false},                                           // ready: done
        {0x500, 0x02, false},                                           // device answered
        {0x505, 0x07, false}, {0x500, 0xFF, true}};
    EXPECT_EQ(HostTrace(b), expected);
    const auto log = b.Bridge().SmBus()->Transactions();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].addressByte, 0xA1);
    EXPECT_TRUE(log[0].read);
}

TEST(SmBusIntel, ByteWriteClearsTheReadBit) {
    Board b("south_bridge = ich5\n");
    CSmBus bus;
    b.machine->Ports().StartTrace();
    ASSERT_EQ(bus.ByteWrite(0xA1, 0x10, 0x33, 1), 1);
    const auto host = HostTrace(b);
    const std::vector<Io> start(host.begin() + 4, host.begin() + 8);
    const std::vector<Io> expected = {
        {0x504, 0xA0, true}, {0x503, 0x10, true}, {0x505, 0x33, true}, {0x502, 0x48, true}};
    EXPECT_EQ(start, expected);
    EXPECT_EQ(b.Bridge().SmBus()->Transactions().at(0).addressByte, 0xA0);
}

TEST(SmBusIntel, EveryDelayIsDelayCountWritesToPortEB) {
    for (int count : {0, 3, 10}) {
        Board b("south_bridge = ich5\n");
        CSmBus bus;
        EXPECT_EQ(bus.GetDelayCount(), 10);
        bus.SetDelayCount(count);
        b.machine->Ports().StartTrace();
        uint8_t v = 0;
        ASSERT_EQ(bus.ByteRead(0xA0, 0x02, &v, 1), 1);
        // After the clear, two ready polls, the start and the data read.
        EXPECT_EQ(b.TraceOf(0xEB, 1).size(), 5u * count) << count;
    }
}

TEST(SmBusIntel, ConstructorEnablesTheHostFunction) {
    Board b("south_bridge = ich5\n");
    sim::CPciFunction& fn = *b.Bridge().SmBusFunction();
    {
        CChipset plain;
        EXPECT_EQ(fn.Read8(0x04) & 1, 0) << "the BIOS left the host off";
        uint8_t v = 0;
        ASSERT_EQ(HalGetIoPortValByte(0x500, &v), 1);
        EXPECT_EQ(v, 0xFF) << "an undecoded host reads all ones";
    }
    fn.Set8(0x05, 0x02);
    CSmBus bus;
    EXPECT_EQ(fn.Read16(0x04), 0x0201) << "I/O enable set, other command bits kept";
    EXPECT_EQ(fn.Read8(0x40) & 1, 1) << "host enable";
}

TEST(SmBusVia, ConstructorEnablesTheHost) {
    Board b("south_bridge = vt8235\n");
    sim::CPciFunction& lpc = b.Bridge().Lpc();
    lpc.Set8(0xD2, 0x08);
    CSmBus bus;
    EXPECT_EQ(lpc.Read8(0xD2), 0x09);
}

TEST(SmBusFaults, StuckBusyBitGivesUpAfterTheReadyPolls) {
    for (const char* key : {"ich5", "vt8237"}) {
        SCOPED_TRACE(key);
        Board b(std::string("south_bridge = ") + key + "\nsmbus_fault = busy\n");
        CSmBus bus;
        const uint16_t base = bus.GetSmbusBaseAddr(1);
        EXPECT_EQ(bus.GetReadyPolls(), 100);
        for (int write = 0; write < 2; ++write) {
            b.machine->Ports().StartTrace();
            uint8_t v = 0xEE;
            const int r = write ? bus.ByteWrite(0xA0, 2, 1, 1) : bus.ByteRead(0xA0, 2, &v, 1);
            EXPECT_EQ(r, 0);
            const auto host = b.TraceOf(base, 8);
            const auto polls = std::count_if(host.begin(), host.end(), [&](const auto& a) {
                return a.port == base && !a.write;
            });
            EXPECT_EQ(polls, 100);
            EXPECT_TRUE(std::none_of(host.begin(), host.end(), [&](const auto& a) {
                return a.port == base + 4;
            })) << "no address is sent to a busy host";
            b.machine->Ports().StopTrace();
            b.machine->Ports().ClearTrace();
        }
        bus.SetReadyPolls(7);
        b.machine->Ports().StartTrace();
        uint8_t v = 0;
        EXPECT_EQ(bus.ByteRead(0xA0, 2, &v, 1), 0);
        EXPECT_EQ(b.TraceOf(base, 1).size(), 1u + 7u) << "clear, 7 polls, nothing more";
    }
}

TEST(SmBusFaults, StuckBusyFailsSisAndNvidiaWithinTheirBounds) {
    for (const char* key : {"sis962", "mcp2"}) {
        SCOPED_TRACE(key);
        Board b(std::string("south_bridge = ") + key + "\nsmbus_fault = busy\n");
        CSmBus bus;
        uint8_t v = 0xEE;
        EXPECT_EQ(bus.ByteRead(0xA0, 2, &v, 1), 0);
        uint8_t buf[4];
        EXPECT_EQ(bus.BlockRead(0xA0, 0, buf, 4, 1), 0);
        EXPECT_EQ(b.Bridge().SmBus()->Transactions().size(), 0u);
    }
}

TEST(SmBusFaults, FailedPortAccessEndsAByteTransfer) {
    Board b("south_bridge = ich5\n");
    CSmBus bus;
    b.machine->Ports().FailPort(0x505);
    uint8_t v = 0xEE;
    EXPECT_EQ(bus.ByteRead(0xA0, 2, &v, 1), 0);
    EXPECT_TRUE(b.Bridge().SmBus()->Transactions().empty()) << "ended before the start";
}

TEST(SmBusVendors, UnknownVendorDoesNothing) {
    for (const char* profile : {"south_bridge = none\n", "south_bridge = vt686b\n"}) {
        Board b(profile);
        b.machine->Pci().Add(0, 7, 0, 0x1022, 0x7468); // a bridge the table does not know
        CSmBus bus;
        if (bus.GetVendorID() != 0x1106) {
            b.machine->Ports().StartTrace();
            uint8_t v = 0xEE, buf[4] = {};
            EXPECT_EQ(bus.ByteRead(0xA0, 0, &v, 1), 0);
            EXPECT_EQ(bus.ByteWrite(0xA0, 0, 0, 1), 0);
            EXPECT_EQ(bus.BlockRead(0xA0, 0, buf, 4, 1), 0);
            EXPECT_EQ(bus.BlockWrite(0xA0, 0, buf, 4, 1), 0);
            EXPECT_TRUE(b.Trace().empty());
        }
    }
}

TEST(SmBusSis, ByteReadIsAOneByteBlockAfterResetBursts) {
    Board b("south_bridge = sis962\n");
    CSmBus bus;
    b.noSleep.sleeps.clear();
    b.machine->Ports().StartTrace();
    uint8_t v = 0;
    ASSERT_EQ(bus.ByteRead(0xA0, 0x02, &v, 1), 1);
    EXPECT_EQ(v, 0x07);
    const auto ctl = b.TraceOf(0xC03, 1);
    ASSERT_EQ(ctl.size(), 16u + 1u + 16u) << "reset burst, start, reset burst";
    EXPECT_EQ(ctl[16].value, 0x15u);
    EXPECT_EQ(b.TraceOf(0xC00, 1).size(), 16u + 1u + 1u) << "16 clears, one poll, write back";
    EXPECT_EQ(b.TraceOf(0xC04, 1).at(0).value, 0xA1u);
    EXPECT_EQ(b.noSleep.sleeps, (std::vector<uint32_t>{3, 1}));
}

TEST(SmBusNvidia, SecondHostIsReachedThroughTheVendorFunction) {
    Board b("south_bridge = ck8\n");
    sim::CSimEeprom second;
    b.Bridge().Bus2().Attach(0xA2, &second);
    CSmBus bus;
    uint8_t v = 0;
    EXPECT_EQ(bus.ByteRead(0xA2, 0x02, &v, 2), 0) << "public operations stay on host 1";
    ASSERT_EQ(bus.ByteRead_nVidia(0xA2, 0x02, &v, 2), 1);
    EXPECT_EQ(v, 0x07);
    EXPECT_EQ(b.Bridge().SmBus2()->Transactions().size(), 1u);
    EXPECT_EQ(b.Bridge().SmBus2()->Transactions()[0].addressByte, 0xA2)
        << "the nVidia host takes the address byte as given";
}

TEST(SmBusNvidia, RefusedByteTransferIsRetriedWithinItsBound) {
    Board b("south_bridge = mcp2\nsmbus_silent = 0x5A\n");
    CSmBus bus;
    b.Bridge().SmBus()->ClearTransactions();
    uint8_t v = 0xEE;
    EXPECT_EQ(bus.ByteRead(0x5A, 0, &v, 1), 0);
    EXPECT_EQ(b.Bridge().SmBus()->Transactions().size(), 4096u);
    EXPECT_EQ(v, 0);
}

} // namespace
