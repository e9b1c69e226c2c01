// Loads QuarnHwA.dll by name, as its users do, and drives a simulated board
// through the exported functions found by their undecorated names.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>

namespace {

// GetProcAddress's result as the function type it really has.
template <class F> F Bind(HMODULE dll, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

TEST(QuarnHwADll, ExportsTheFamilyByUndecoratedName) {
    ASSERT_TRUE(SetEnvironmentVariableA("QUARN_SIM_BOARD", "it8712f"));
    HMODULE dll = LoadLibraryA("QuarnHwA.dll");
    ASSERT_NE(dll, nullptr);
    const char* const names[] = {
        "GetDriverHandle",
        "HalGetIoPortValByte",
        "HalGetIoPortValWord",
        "HalGetIoPortValDword",
        "HalSetIoPortValByte",
        "HalSetIoPortValWord",
        "HalSetIoPortValDword",
        "HalGetIoPortValArray",
        "HalSetIoPortValArray",
        "HalGetMemoryValByte",
        "HalGetMemoryValWord",
        "HalGetMemoryValDword",
        "HalSetMemoryValByte",
        "HalSetMemoryValWord",
        "HalSetMemoryValDword",
        "HalGetMemoryValArray",
        "HalSetMemoryValArray",
        "HalGetPciConfigurationValByte",
        "HalGetPciConfigurationValWord",
        "HalGetPciConfigurationValDword",
        "HalGetPciConfigurationValArray",
        "HalSetPciConfigurationValByte",
        "HalSetPciConfigurationValWord",
        "HalSetPciConfigurationValDword",
        "HalSetPciConfigurationValArray",
        "HalGetCpuMSR",
        "HalSetCpuMSR",
    };
    for (const char* name : names)
        EXPECT_NE(GetProcAddress(dll, name), nullptr) << name;

    using GetHandle = void* (*)();
    using SetByte = int (*)(uint16_t, uint8_t);
    using GetByte = int (*)(uint16_t, uint8_t*);
    using GetMem = int (*)(uint32_t, uint8_t*);
    auto getHandle = Bind<GetHandle>(dll, "GetDriverHandle");
    auto setByte = Bind<SetByte>(dll, "HalSetIoPortValByte");
    auto getByte = Bind<GetByte>(dll, "HalGetIoPortValByte");
    auto getMem = Bind<GetMem>(dll, "HalGetMemoryValByte");
    ASSERT_TRUE(getHandle && setByte && getByte && getMem);

    HANDLE h = getHandle();
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_NE(h, nullptr);
    CloseHandle(h);

    // The ITE key at 0x4E, then the chip's identification.
    for (uint8_t k : {0x87, 0x01, 0x55, 0xAA})
        ASSERT_EQ(setByte(0x4E, k), 1);
    uint8_t high = 0, low = 0;
    ASSERT_EQ(setByte(0x4E, 0x20), 1);
    ASSERT_EQ(getByte(0x4F, &high), 1);
    ASSERT_EQ(setByte(0x4E, 0x21), 1);
    ASSERT_EQ(getByte(0x4F, &low), 1);
    EXPECT_EQ(high << 8 | low, 0x8712);

    uint8_t first = 0;
    ASSERT_EQ(getMem(0xFE0C1, &first), 1);
    EXPECT_EQ(first, 'N') << "the BIOS text of the it8712f board";
    FreeLibrary(dll);
}

TEST(QuarnHwADll, UnknownBoardLeavesTheLibraryNotReady) {
    ASSERT_TRUE(SetEnvironmentVariableA("QUARN_SIM_BOARD", "no-such-board"));
    HMODULE dll = LoadLibraryA("QuarnHwA.dll");
    ASSERT_NE(dll, nullptr);
    auto getHandle = Bind<void* (*)()>(dll, "GetDriverHandle");
    auto getByte = Bind<int (*)(uint16_t, uint8_t*)>(dll, "HalGetIoPortValByte");
    EXPECT_EQ(getHandle(), INVALID_HANDLE_VALUE);
    uint8_t v = 7;
    EXPECT_EQ(getByte(0x2E, &v), 0);
    EXPECT_EQ(v, 0);
    FreeLibrary(dll);
}

} // namespace
