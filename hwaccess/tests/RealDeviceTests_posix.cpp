// The real device under Linux, against stand-in files: what each of the six
// requests reads and writes at which offset, and every refusal. No test
// opens a real device file: the test runs set QUARN_DEVICE_ROOT for every
// test, and each test here points it at a folder of its own.
#include "driver/DriverRequests.h"
#include "hwaccess/BusLock.h"
#include "hwaccess/Hal.h"
#include "hwaccess/HalState.h"
#include "hwaccess/RealDevice.h"
#include "os/Os.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string EnvOr(const char* name) {
    std::string v;
    return os::Os().GetEnvironment(name, v) ? v : std::string("\x01unset");
}

void Restore(const char* name, const std::string& v) {
    if (v == "\x01unset")
        ::unsetenv(name);
    else
        ::setenv(name, v.c_str(), 1);
}

// A stand-in folder: dev/port (64 KiB), dev/mem (1 MiB + a page), the MSR
// device of CPU 0 (sparse, indexes as offsets) and proc/ioports.
class StandIn : public ::testing::Test {
public:
    void SetUp() override {
        char pattern[] = "/tmp/quarn-standin-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        for (const char* d : {"/dev", "/dev/cpu", "/dev/cpu/0", "/proc", "/run", "/run/lock"})
            ::mkdir((root_ + d).c_str(), 0700);
        Fill("/dev/port", 0x10000, [](size_t i) { return static_cast<uint8_t>(i ^ 0x5A); });
        Fill("/dev/mem", 0x101000, [](size_t i) { return static_cast<uint8_t>(i * 7); });
        Fill("/dev/cpu/0/msr", 0, nullptr);
        WriteAt("/dev/cpu/0/msr", 0x17, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
        IoPorts("0000-001f : dma1\n0cf8-0cff : PCI conf1\n");
        savedDevice_ = EnvOr("QUARN_DEVICE");
        savedRoot_ = EnvOr("QUARN_DEVICE_ROOT");
        savedBoard_ = EnvOr("QUARN_SIM_BOARD");
        ::unsetenv("QUARN_SIM_BOARD");
        ::setenv("QUARN_DEVICE_ROOT", root_.c_str(), 1);
    }
    void TearDown() override {
        Restore("QUARN_DEVICE", savedDevice_);
        Restore("QUARN_DEVICE_ROOT", savedRoot_);
        Restore("QUARN_SIM_BOARD", savedBoard_);
        hal::StartUp();
        std::system(("rm -rf '" + root_ + "'").c_str());
    }

    template <typename F> void Fill(const char* name, size_t size, F byte) {
        std::ofstream out(root_ + name, std::ios::binary);
        for (size_t i = 0; i < size; ++i)
            out.put(static_cast<char>(byte(i)));
    }
    void Fill(const char* name, size_t, std::nullptr_t) {
        std::ofstream out(root_ + name, std::ios::binary);
    }
    void WriteAt(const char* name, off_t at, const std::vector<uint8_t>& bytes) {
        const int fd = ::open((root_ + name).c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
    std::vector<uint8_t> ReadAt(const char* name, off_t at, size_t n) {
        std::vector<uint8_t> bytes(n);
        const int fd = ::open((root_ + name).c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::pread(fd, bytes.data(), n, at), static_cast<ssize_t>(n));
        ::close(fd);
        return bytes;
    }
    void IoPorts(const std::string& text) {
        std::ofstream(root_ + "/proc/ioports", std::ios::binary) << text;
    }
    // Selects the real device over the stand-in folder for the Hal functions.
    void SelectReal() {
        ::setenv("QUARN_DEVICE", "real", 1);
        hal::StartUp();
    }
    hal::RealDeviceFacts Facts() const {
        hal::RealDeviceFacts f;
        f.standInSet = true;
        f.standIn = root_;
        f.euid = 0;
        return f;
    }

    std::string root_;
    std::string savedDevice_, savedRoot_, savedBoard_;
};

TEST_F(StandIn, TestRunsNameAStandInFolder) {
    // Set for every test by CTest; without it a test could reach real files.
    ASSERT_NE(savedRoot_, "\x01unset") << "run the tests through ctest, which sets "
                                          "QUARN_DEVICE_ROOT";
    hal::RealDeviceFacts f;
    f.standInSet = true;
    f.standIn = savedRoot_;
    hal::RealDevicePaths paths;
    std::string why;
    ASSERT_TRUE(hal::RealDevicePathsFor(f, paths, why)) << why;
    EXPECT_NE(paths.Port(), "/dev/port");
}

TEST_F(StandIn, PortRequestsReadAndWriteTheByteAtThePortsOffset) {
    SelectReal();
    ASSERT_EQ(hal::RealDeviceError(), "");
    uint8_t b = 0;
    ASSERT_EQ(HalGetIoPortValByte(0x2F, &b), 1);
    EXPECT_EQ(b, 0x2F ^ 0x5A);
    ASSERT_EQ(HalSetIoPortValByte(0x2E, 0x87), 1);
    EXPECT_EQ(ReadAt("/dev/port", 0x2E, 1)[0], 0x87);
    ASSERT_EQ(HalGetIoPortValByte(0xFFFF, &b), 1);
    EXPECT_EQ(b, 0xFF ^ 0x5A);
    // The array form: one byte request per port.
    uint8_t four[4] = {};
    ASSERT_EQ(HalGetIoPortValArray(0x4E, four, 4), 1);
    EXPECT_EQ(four[3], 0x51 ^ 0x5A);
}

TEST_F(StandIn, WidePortRequestsFailAndTouchNothing) {
    SelectReal();
    const auto before = ReadAt("/dev/port", 0xCF8, 8);
    uint32_t d = 0xEEEEEEEE;
    EXPECT_EQ(HalGetIoPortValDword(0xCFC, &d), 0);
    EXPECT_EQ(d, 0u);
    uint16_t w = 0xEEEE;
    EXPECT_EQ(HalGetIoPortValWord(0x2E, &w), 0);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(HalSetIoPortValDword(0xCF8, 0x8000F840u), 0);
    EXPECT_EQ(HalSetIoPortValWord(0xCF8, 0x1234), 0);
    EXPECT_EQ(ReadAt("/dev/port", 0xCF8, 8), before);
    // Not a refusal of the device: the readings that need it fail alone.
    EXPECT_EQ(hal::RealDeviceError(), "");
}

TEST_F(StandIn, MemoryRequestsReachThePhysicalOffset) {
    SelectReal();
    // The BIOS text begins at odd addresses; an access may cross a page.
    struct Case {
        uint32_t address;
        unsigned width;
    } cases[] = {{0xF0000, 1}, {0xFE0C1, 2}, {0xFFFFE, 4}, {0x100FFF, 1}, {0xF0FFF, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        uint32_t want = 0;
        for (unsigned i = 0; i < c.width; ++i)
            want |= static_cast<uint32_t>(static_cast<uint8_t>((c.address + i) * 7)) << (8 * i);
        uint32_t got = 0;
        if (c.width == 1) {
            uint8_t v = 0;
            ASSERT_EQ(HalGetMemoryValByte(c.address, &v), 1);
            got = v;
        } else if (c.width == 2) {
            uint16_t v = 0;
            ASSERT_EQ(HalGetMemoryValWord(c.address, &v), 1);
            got = v;
        } else {
            ASSERT_EQ(HalGetMemoryValDword(c.address, &got), 1);
        }
        EXPECT_EQ(got, want);
    }
    ASSERT_EQ(HalSetMemoryValDword(0xF1001, 0xA1B2C3D4u), 1);
    EXPECT_EQ(ReadAt("/dev/mem", 0xF1000, 6),
              (std::vector<uint8_t>{0x00, 0xD4, 0xC3, 0xB2, 0xA1, 0x23}));
}

TEST_F(StandIn, MsrRequestsUseTheIndexAsOffset) {
    SelectReal();
    uint32_t low = 0, high = 0;
    ASSERT_EQ(HalGetCpuMSR(0x17, &low, &high), 1);
    EXPECT_EQ(low, 0x44332211u);
    EXPECT_EQ(high, 0x88776655u);
    ASSERT_EQ(HalSetCpuMSR(0x199, 0x00000C22u, 0x1u), 1);
    EXPECT_EQ(ReadAt("/dev/cpu/0/msr", 0x199, 8),
              (std::vector<uint8_t>{0x22, 0x0C, 0, 0, 1, 0, 0, 0}));
    // An index past the end of the device: the read fails, nothing is left.
    low = high = 0xEE;
    EXPECT_EQ(HalGetCpuMSR(0xC0010042u, &low, &high), 0);
    EXPECT_EQ(low, 0u);
    EXPECT_EQ(high, 0u);
}

TEST_F(StandIn, MapAndUnmapRequestsKeepTheReplyLayout) {
    std::string error;
    hal::RealDevicePaths paths;
    paths.root = root_;
    auto channel = hal::CRealDeviceChannel::Open(paths, error);
    ASSERT_TRUE(channel) << error;
    driver::MapRequest map{0, 0xF0123, 2, 0};
    ASSERT_TRUE(channel->Control(driver::IOCTL_MAP_PHYSICAL_MEMORY, &map, 16, 16));
    EXPECT_NE(map.handle, 0u);
    EXPECT_EQ(map.physical, 0xF0000u);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(map.linear));
    EXPECT_EQ(p[0x123], static_cast<uint8_t>(0xF0123 * 7));
    // Unmap names the handle and an address inside the mapping.
    driver::UnmapRequest wrong{map.handle, 0, 0, map.linear - 1};
    EXPECT_FALSE(channel->Control(driver::IOCTL_UNMAP_PHYSICAL_MEMORY, &wrong, 16, 0));
    driver::UnmapRequest unmap{map.handle, 0, 0, map.linear + 0x123};
    EXPECT_TRUE(channel->Control(driver::IOCTL_UNMAP_PHYSICAL_MEMORY, &unmap, 16, 0));
    EXPECT_FALSE(channel->Control(driver::IOCTL_UNMAP_PHYSICAL_MEMORY, &unmap, 16, 0));
    // A range past 4 GiB, a zero length and short buffers are refused.
    driver::MapRequest high{0, 0xFFFFFFFEu, 4, 0};
    EXPECT_FALSE(channel->Control(driver::IOCTL_MAP_PHYSICAL_MEMORY, &high, 16, 16));
    driver::MapRequest none{0, 0xF0000, 0, 0};
    EXPECT_FALSE(channel->Control(driver::IOCTL_MAP_PHYSICAL_MEMORY, &none, 16, 16));
    EXPECT_FALSE(channel->Control(driver::IOCTL_MAP_PHYSICAL_MEMORY, &map, 12, 16));
    driver::PortRequest port{0x2E, 0, 0, 1};
    EXPECT_FALSE(channel->Control(driver::IOCTL_READ_PORT, &port, 8, 8));
    EXPECT_FALSE(channel->Control(0x80802218u, &port, 12, 12));
}

TEST_F(StandIn, RefusalsBeforeAnyPortIsTouched) {
    struct Case {
        const char* name;
        void (*arrange)(StandIn&, hal::RealDeviceFacts&);
        const char* says;
    } cases[] = {
        {"not root", [](StandIn&, hal::RealDeviceFacts& f) { f.euid = 1000; }, "needs root"},
        {"stand-in empty", [](StandIn&, hal::RealDeviceFacts& f) { f.standIn = ""; },
         "names the real device files"},
        {"stand-in is /", [](StandIn&, hal::RealDeviceFacts& f) { f.standIn = "/"; },
         "names the real device files"},
        {"stand-in resolves to /",
         [](StandIn&, hal::RealDeviceFacts& f) { f.standIn = "/tmp/../"; },
         "names the real device files"},
        {"no port device",
         [](StandIn& s, hal::RealDeviceFacts&) { ::unlink((s.root_ + "/dev/port").c_str()); },
         "/dev/port is missing"},
        {"no memory device",
         [](StandIn& s, hal::RealDeviceFacts&) { ::unlink((s.root_ + "/dev/mem").c_str()); },
         "/dev/mem is missing"},
        {"no MSR device",
         [](StandIn& s, hal::RealDeviceFacts&) { ::unlink((s.root_ + "/dev/cpu/0/msr").c_str()); },
         "modprobe msr"},
        {"stand-in leads to a device",
         [](StandIn& s, hal::RealDeviceFacts&) {
             ::unlink((s.root_ + "/dev/mem").c_str());
             ASSERT_EQ(::symlink("/dev/null", (s.root_ + "/dev/mem").c_str()), 0);
         },
         "/dev/mem is not a regular file"},
        {"no lock folder",
         [](StandIn& s, hal::RealDeviceFacts&) { ::rmdir((s.root_ + "/run/lock").c_str()); },
         "/run/lock is missing"},
        {"it87 loaded",
         [](StandIn& s, hal::RealDeviceFacts&) {
             s.IoPorts("0000-001f : dma1\n0290-0297 : it87\n");
         },
         "\"it87\" holds the hardware monitor at 0x0290-0x0297; unload it first (sudo "
         "modprobe -r it87)"},
        {"w83627hf nested",
         [](StandIn& s, hal::RealDeviceFacts&) {
             s.IoPorts("0290-029f : pnp 00:08\n  0295-0296 : w83627hf\n");
         },
         "modprobe -r w83627hf"},
        {"w83627ehf loaded",
         [](StandIn& s, hal::RealDeviceFacts&) { s.IoPorts("0a10-0a17 : w83627ehf\n"); },
         "modprobe -r w83627ehf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        hal::RealDeviceFacts f = Facts();
        c.arrange(*this, f);
        const std::string why = hal::RealDeviceRefusal(f);
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
    // The same through the device selection: no handle, the reason kept, and
    // no port written.
    IoPorts("0290-0297 : it87\n");
    SelectReal();
    EXPECT_EQ(GetDriverHandle(), QUARN_INVALID_HANDLE);
    EXPECT_NE(hal::RealDeviceError().find("it87"), std::string::npos);
    EXPECT_EQ(HalSetIoPortValByte(0x2E, 0x87), 0);
    EXPECT_EQ(ReadAt("/dev/port", 0x2E, 1)[0], 0x2E ^ 0x5A);
}

TEST_F(StandIn, ClearStandInFolderPasses) {
    EXPECT_EQ(hal::RealDeviceRefusal(Facts()), "");
}

TEST_F(StandIn, AMonitorRangeHeldByAnotherDriverIsNotUsed) {
    SelectReal();
    ASSERT_EQ(hal::RealDeviceError(), "");
    uint8_t b = 0;
    ASSERT_EQ(HalGetIoPortValByte(0x2E, &b), 1);
    // After start-up another driver took the range detection found.
    IoPorts("0290-0297 : acpi_monitor\n");
    EXPECT_NE(hal::RealMonitorRangeRefusal(0x290, 8).find("acpi_monitor"), std::string::npos);
    EXPECT_EQ(hal::RealMonitorRangeRefusal(0x298, 8), "");
    EXPECT_EQ(HalSetIoPortValByte(0x295, 0x40), 0);
    EXPECT_EQ(HalGetIoPortValByte(0x296, &b), 0);
    EXPECT_EQ(ReadAt("/dev/port", 0x295, 1)[0], 0x95 ^ 0x5A);
    EXPECT_NE(hal::RealDeviceError().find("0x0290-0x0297 are held by"), std::string::npos);
    // A free block is checked once and used.
    ASSERT_EQ(HalSetIoPortValByte(0x2A5, 0x40), 1);
    EXPECT_EQ(ReadAt("/dev/port", 0x2A5, 1)[0], 0x40);
}

TEST_F(StandIn, BusLocksAreLockFilesSharedWithOtherPrograms) {
    SelectReal();
    ASSERT_EQ(hal::RealDeviceError(), "");
    const uint64_t before = CBusGuard::SystemAcquisitions();
    {
        CBusGuard bus(Bus::SuperIo);
        ASSERT_TRUE(bus.Held());
        CBusGuard nested(Bus::SuperIo);
        EXPECT_TRUE(nested.Held());
    }
    EXPECT_EQ(CBusGuard::SystemAcquisitions(), before + 1);
    // Another program holds the Super I/O lock file: the guard waits its
    // time and is not held; the other buses stay free.
    const int other = ::open((root_ + "/run/lock/tranqo-superio.lock").c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    {
        CBusGuard bus(Bus::SuperIo, 30);
        EXPECT_FALSE(bus.Held());
        CBusGuard pci(Bus::Pci, 30);
        EXPECT_TRUE(pci.Held());
    }
    ::flock(other, LOCK_UN);
    ::close(other);
    CBusGuard bus(Bus::SuperIo, 30);
    EXPECT_TRUE(bus.Held());
}

TEST_F(StandIn, BackOnTheSimulatedBoardNoLockFileIsTaken) {
    SelectReal();
    ::unsetenv("QUARN_DEVICE");
    hal::StartUp();
    EXPECT_FALSE(hal::RealDeviceInUse());
    const int other = ::open((root_ + "/run/lock/tranqo-superio.lock").c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    CBusGuard bus(Bus::SuperIo, 30);
    EXPECT_TRUE(bus.Held());
    ::close(other);
}

TEST(IoPorts, ParsesRegionsAndSkipsTheRest) {
    const auto claims = hal::ParseIoPorts("0000-0cf7 : PCI Bus 0000:00\n"
                                          "  0290-0297 : it87\n"
                                          "garbage line\n"
                                          "zz-0010 : bad\n"
                                          "0300-02ff : reversed\n"
                                          "e000-efff : PCI Bus 0000:01\r\n");
    ASSERT_EQ(claims.size(), 3u);
    EXPECT_EQ(claims[0].owner, "PCI Bus 0000:00");
    EXPECT_EQ(claims[1].first, 0x290u);
    EXPECT_EQ(claims[1].last, 0x297u);
    EXPECT_EQ(claims[1].owner, "it87");
    EXPECT_EQ(claims[2].owner, "PCI Bus 0000:01");
    EXPECT_TRUE(hal::IsMonitorDriver("w83627hf"));
    EXPECT_FALSE(hal::IsMonitorDriver("it87xx"));
}

} // namespace
