// Every port access of an SMBus transfer and of the chipset probe fails in
// turn, on a fresh board each time, on every bridge family: the call ends
// (every wait is bounded), it reports a failure rather than wrong data, no
// byte of a bus device changes that the transfer was not sending, and the
// host is usable again for the next transfer.
#include "ChipsetBoardFixture.h"

#include "platform/CChipset.h"
#include "platform/CSmBus.h"
#include "sim/SimSmBus.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <numeric>
#include <string>

using chipset_test::Board;

namespace {

const char* const kBridges[] = {"ich5",   "ich2",   "vt8237", "vt8233",
                                "sis962", "sis964", "mcp2",   "ck8"};

std::string Profile(const char* bridge) {
    return std::string("south_bridge = ") + bridge + "\nsmbus_eeproms = 0xA0 0xA4\n";
}

sim::CSimEeprom& Eeprom(Board& b, uint8_t address) {
    return static_cast<sim::CSimEeprom&>(*b.Bridge().Bus().Find(address));
}

constexpr uint8_t kDelayPort = 0xEB;

// One transfer of each kind: what it does, and the bytes of the two
// EEPROMs it may change (write offset and length on the module at 0xA4).
struct Transfer {
    const char* name;
    std::function<int(CSmBus&, uint8_t* out)> run;
    uint8_t writeAt;
    int writeLength; // 0: a read
    int readLength;  // bytes of out that a successful read fills
    int readFrom;    // offset of the module at 0xA0 they come from
    uint8_t value;   // first byte written
    int blockLength; // 0: a byte transfer
};

const std::array<uint8_t, 256> kSpd = sim::CSimEeprom::DdrModuleSpd();

const Transfer kTransfers[] = {
    {"ByteRead", [](CSmBus& s, uint8_t* out) { return s.ByteRead(0xA0, 0x02, out, 1); }, 0, 0, 1, 2,
     0, 0},
    {"ByteWrite", [](CSmBus& s, uint8_t*) { return s.ByteWrite(0xA4, 0x90, 0x5A, 1); }, 0x90, 1, 0,
     0, 0x5A, 0},
    {"BlockRead", [](CSmBus& s, uint8_t* out) { return s.BlockRead(0xA0, 0x08, out, 8, 1); }, 0, 0,
     8, 8, 0, 8},
    {"BlockWrite",
     [](CSmBus& s, uint8_t*) {
         uint8_t data[8];
         std::iota(data, data + 8, 0x30);
         return s.BlockWrite(0xA4, 0x80, data, 8, 1);
     },
     0x80, 8, 0, 0, 0x30, 8},
};

class SmBusTransferFaults : public ::testing::TestWithParam<const char*> {};

TEST_P(SmBusTransferFaults, EveryFailedAccessEndsTheTransferWithoutHarm) {
    const char* bridge = GetParam();
    const bool piix = bridge[0] == 'i' || bridge[0] == 'v'; // Intel and VIA hosts
    for (const Transfer& t : kTransfers) {
        SCOPED_TRACE(t.name);
        // The untroubled transfer, access by access: the n-th access of a
        // troubled one is the same until it fails.
        std::vector<sim::PortAccess> trace;
        {
            Board b(Profile(bridge));
            CSmBus bus;
            uint8_t out[16] = {};
            b.machine->Ports().StartTrace();
            ASSERT_EQ(t.run(bus, out), 1);
            trace = b.Trace();
        }
        const uint64_t total = trace.size();
        ASSERT_GT(total, 0u);
        // Inside a long poll (the same status read and clear again and
        // again) one failed poll is like the next: the first and the last
        // two of each run fail, the middle of the run is passed over.
        auto same = [&](uint64_t i, uint64_t j) {
            const sim::PortAccess &a = trace[i - 1], &b = trace[j - 1];
            return a.port == b.port && a.write == b.write && a.value == b.value;
        };
        std::vector<uint16_t> ports;
        for (const sim::PortAccess& a : trace)
            ports.push_back(a.port);
        int failed = 0, falseReads = 0, leftBusy = 0, injected = 0;
        for (uint64_t n = 1; n <= total; ++n) {
            if (n > 2 && n + 2 <= total && same(n, n - 2) && same(n, n + 2)) continue;
            ++injected;
            SCOPED_TRACE(::testing::Message() << bridge << ": access " << n << " of " << total);
            Board b(Profile(bridge));
            CSmBus bus;
            b.machine->Ports().FailNth(n);
            uint8_t out[16];
            std::fill(out, out + 16, 0xEE);
            const int r = t.run(bus, out);
            b.machine->Ports().ClearFaults();
            ASSERT_TRUE(r == 0 || r == 1) << r;
            failed += r == 0;
            // The Intel and VIA byte transfers end with 0 at a failed
            // access of the host; the block transfers and the SiS and
            // nVidia byte transfers go on and fail only when a wait runs
            // out, so they may report a transfer that went wrong.
            const bool delay = ports[n - 1] == kDelayPort;
            if (piix && t.blockLength == 0 && !delay) {
                EXPECT_EQ(r, 0) << "port 0x" << std::hex << ports[n - 1];
            }
            EXPECT_TRUE(std::all_of(out + t.readLength, out + 16, [](uint8_t v) {
                return v == 0xEE;
            })) << "nothing written past the block";
            if (r == 1 && t.readLength) {
                const bool right = std::equal(out, out + t.readLength, kSpd.begin() + t.readFrom);
                if (piix && t.blockLength == 0) {
                    EXPECT_TRUE(right) << "a success reads true bytes";
                }
                falseReads += !right;
            }
            // The EEPROMs: the other module untouched, the written module
            // only where the transfer writes, and only with its bytes.
            EXPECT_EQ(Eeprom(b, 0xA0).Bytes(), kSpd);
            const auto& written = Eeprom(b, 0xA4).Bytes();
            for (int i = 0; i < 256; ++i) {
                const bool mine = i >= t.writeAt && i < t.writeAt + t.writeLength;
                const uint8_t wanted = static_cast<uint8_t>(t.value + (i - t.writeAt));
                EXPECT_TRUE(written[i] == kSpd[i] || (mine && written[i] == wanted))
                    << std::hex << "byte 0x" << i << " of 0xA4 holds 0x" << +written[i];
            }
            // The host takes the next transfers. An ICH block read whose
            // last-byte command was lost leaves the host in the block, busy
            // for byte transfers until the next block transfer's kill.
            uint8_t v = 0;
            if (bus.ByteRead(0xA0, 0x3F, &v, 1) != 1) {
                EXPECT_TRUE(bridge[0] == 'i' && t.blockLength && t.readLength)
                    << "the host is usable afterwards";
                uint8_t block[4];
                EXPECT_EQ(bus.BlockRead(0xA0, 0x00, block, 4, 1), 1);
                EXPECT_EQ(bus.ByteRead(0xA0, 0x3F, &v, 1), 1) << "the host is usable again";
                ++leftBusy;
            }
            EXPECT_EQ(v, kSpd[0x3F]);
            if (::testing::Test::HasFailure()) return;
        }
        RecordProperty(std::string(t.name) + "_faults", injected);
        RecordProperty(std::string(t.name) + "_failed", failed);
        RecordProperty(std::string(t.name) + "_false_reads", falseReads);
        RecordProperty(std::string(t.name) + "_left_busy", leftBusy);
    }
}

INSTANTIATE_TEST_SUITE_P(Bridges, SmBusTransferFaults, ::testing::ValuesIn(kBridges));

// What the probe found: identity and bases.
struct Probe {
    int valid, code;
    uint16_t vendor, device, gpio, acpi, smbus1, smbus2;
    std::string name;
    explicit Probe(const CChipset& cs)
        : valid(cs.IsValid()), code(cs.GetLpcDevice()), vendor(cs.GetVendorID()),
          device(cs.GetLpcDeviceID()), gpio(cs.GetGpioBaseAddr()), acpi(cs.GetAcpiBaseAddr()),
          smbus1(cs.GetSmbusBaseAddr(1)), smbus2(cs.GetSmbusBaseAddr(2)) {
        char text[CChipset::kNameSize] = {};
        cs.GetIDString(text);
        name = text;
    }
};

class ChipsetProbeFaults : public ::testing::TestWithParam<const char*> {};

TEST_P(ChipsetProbeFaults, AFailedAccessNeverYieldsAWrongBaseOrIdentity) {
    const char* bridge = GetParam();
    uint64_t total = 0;
    std::unique_ptr<Probe> ref;
    {
        Board b(Profile(bridge));
        const uint64_t before = b.machine->Ports().AccessCount();
        CChipset cs;
        total = b.machine->Ports().AccessCount() - before;
        ref = std::make_unique<Probe>(cs);
    }
    ASSERT_EQ(ref->valid, 1);
    ASSERT_GT(total, 0u);
    int invalid = 0;
    for (uint64_t n = 1; n <= total; ++n) {
        SCOPED_TRACE(::testing::Message() << bridge << ": access " << n << " of " << total);
        Board b(Profile(bridge));
        b.machine->Ports().FailNth(n);
        CChipset cs;
        EXPECT_EQ(b.machine->Ports().FaultsInjected(), 1u);
        const Probe got(cs);
        // Found is found right; what was not found keeps its initial value
        // (code 20, all ones, an empty name), and then the chipset is not
        // valid.
        const bool identified = got.code == ref->code;
        if (identified) {
            EXPECT_EQ(got.vendor, ref->vendor);
            EXPECT_EQ(got.device, ref->device);
            EXPECT_EQ(got.name, ref->name);
        } else {
            EXPECT_EQ(got.code, 20);
            EXPECT_EQ(got.vendor, 0xFFFF);
            EXPECT_EQ(got.device, 0xFFFF);
            EXPECT_EQ(got.name, "");
        }
        const uint16_t bases[][2] = {{got.gpio, ref->gpio},
                                     {got.acpi, ref->acpi},
                                     {got.smbus1, ref->smbus1},
                                     {got.smbus2, ref->smbus2}};
        bool allBases = true;
        for (const auto& pair : bases) {
            EXPECT_TRUE(pair[0] == pair[1] || pair[0] == 0xFFFF)
                << std::hex << "base 0x" << pair[0] << ", not 0x" << pair[1];
            allBases = allBases && pair[0] == pair[1];
        }
        if (got.valid) {
            EXPECT_TRUE(identified && allBases) << "valid only with every value read";
        } else {
            ++invalid;
        }
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(invalid, 0) << "some failed accesses matter to the probe";
    RecordProperty("faults", static_cast<int>(total));
    RecordProperty("invalid", invalid);
}

INSTANTIATE_TEST_SUITE_P(Bridges, ChipsetProbeFaults, ::testing::ValuesIn(kBridges));

} // namespace
