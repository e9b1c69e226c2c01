#include "flat/FlatObjects.h"
#include "flat/QuarnA.h"
#include "hwaccess/HalState.h"
#include "sim/SimMachine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// The flat objects built over a board of the test's own.
class FlatTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        machine_ = sim::CSimMachine::Load("default", error);
        ASSERT_NE(machine_, nullptr) << error;
        machine_->Clock().SetManual();
        machine_->Clock().Advance(20000);
        hal::UseMachine(machine_.get());
        flat::Reset();
    }
    void TearDown() override {
        flat::Reset();
        hal::UseMachine(nullptr);
    }
    std::unique_ptr<sim::CSimMachine> machine_;
};

TEST_F(FlatTest, TextResultsOnlyWhenTheyFit) {
    char buf[100];
    std::memset(buf, 0, sizeof buf);
    ASSERT_EQ(veMbInfoGetMotherboardModelName(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "865PE-NEO");
    char tiny[4] = "xyz";
    EXPECT_EQ(veLibInfoGetLibVersion(tiny, sizeof tiny), 0);
    EXPECT_STREQ(tiny, "xyz");
    EXPECT_EQ(veLibInfoGetLibVersion(buf, 0), 0);
    EXPECT_EQ(veLibInfoGetLibVersion(nullptr, 100), 0);
    ASSERT_EQ(veLibInfoGetLibVersion(buf, sizeof buf), 1);
    EXPECT_NE(std::string(buf).find("5."), std::string::npos);
    for (auto f : {veOsInfoGetPlatformStr, veOsInfoGetPlatformVerStr, veOsInfoGetLoginUser,
                   veCpuGetCpuString, veMbInfoGetMotherboardModelVersion,
                   veMbInfoGetMotherboardModelDate, veChipsetGetIDString}) {
        std::memset(buf, 0, sizeof buf);
        EXPECT_EQ(f(buf, sizeof buf), 1);
        EXPECT_GT(std::strlen(buf), 0u);
        EXPECT_EQ(f(buf, -5), 0) << "a negative length is refused";
    }
}

TEST_F(FlatTest, ReadingsAndFanCommandsByOneBasedIndex) {
    EXPECT_EQ(veLibInfoIsDriverReady(), 1);
    EXPECT_EQ(veMbInfoGetFanHwMonitorChip(), 0x10003);
    char label[20] = {};
    const int rpm = veHwMonGetFanSpeed(1, label);
    EXPECT_STREQ(label, "CPUFan");
    EXPECT_GT(rpm, 1000);
    EXPECT_EQ(veHwMonGetFanSpeed(0, label), -1);
    const double c = veHwMonGetTemperatureC(1, label);
    EXPECT_STREQ(label, "CPUTemp");
    EXPECT_NEAR(veHwMonGetTemperatureF(1, nullptr), c * 1.8 + 32, 1.0);
    EXPECT_GT(veHwMonGetVoltage(1, label), 0.8);
    EXPECT_STREQ(label, "Vcore");
    EXPECT_EQ(veHwMonIsFanControllable(1), 1);
    EXPECT_EQ(veHwMonGetMaxDuty(), 255);
    EXPECT_EQ(veHwMonSetFanSpeed(1, -1), 0);
    EXPECT_EQ(veHwMonSetFanSpeed(1, 60), 1);
    machine_->Clock().Advance(5000);
    EXPECT_LT(veHwMonGetFanSpeed(1, nullptr), rpm * 0.7);
    EXPECT_EQ(veHwMonSetFanSpeed(1, 255), 1);
    EXPECT_EQ(veHwMonFanSmartModeEnter(1, 1, 30, 80, 2, nullptr, 2, 3), 0)
        << "no step table";
    EXPECT_EQ(veChipsetGetVendor(), 0x30000);
    uint32_t id = 0;
    ASSERT_EQ(vePciReadConfigDword(0, 31, 0, 0, &id), 1);
    EXPECT_EQ(id & 0xFFFF, 0x8086u);
}

} // namespace
