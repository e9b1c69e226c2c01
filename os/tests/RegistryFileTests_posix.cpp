#include "os/Os.h"
#include "os/RegistryFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using os::CFileRegistry;
using os::RegHive;

class RegistryFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = ::testing::TempDir() + "quarn-registry-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::remove(path_.c_str());
    }
    void TearDown() override {
        std::remove(path_.c_str());
        std::remove((path_ + ".lock").c_str());
    }
    std::string path_;
};

TEST_F(RegistryFileTest, ValuesSurviveInTheFileForAnotherReader) {
    const std::string odd = std::string("tab\there\nline\\back\0nul", 23);
    {
        CFileRegistry writer(path_);
        ASSERT_EQ(writer.Set(RegHive::CurrentUser, "Software\\A\\General", "Model Name", os::kRegSz,
                             "VB-1"),
                  os::kOk);
        ASSERT_EQ(writer.Set(RegHive::CurrentUser, "Software\\A\\General", "Odd", os::kRegSz, odd),
                  os::kOk);
    }
    CFileRegistry reader(path_);
    uint32_t type = 0;
    std::string data;
    ASSERT_EQ(reader.Get(RegHive::CurrentUser, "SOFTWARE\\a\\general", "model name", &type, data),
              os::kOk);
    EXPECT_EQ(type, os::kRegSz);
    EXPECT_EQ(data, "VB-1");
    ASSERT_EQ(reader.Get(RegHive::CurrentUser, "Software\\A\\General", "Odd", nullptr, data),
              os::kOk);
    EXPECT_EQ(data, odd);
    EXPECT_EQ(reader.Get(RegHive::LocalMachine, "Software\\A\\General", "Odd", nullptr, data),
              os::kErrFileNotFound);
    EXPECT_EQ(reader.Get(RegHive::CurrentUser, "Software\\A\\General", "None", nullptr, data),
              os::kErrFileNotFound);
}

TEST_F(RegistryFileTest, DeleteTreeTakesTheKeyAndEverythingBelowOnly) {
    CFileRegistry r(path_);
    r.Set(RegHive::CurrentUser, "S\\App\\General", "a", os::kRegSz, "1");
    r.Set(RegHive::CurrentUser, "S\\App\\FAN1 PWM Table", "000", os::kRegSz, "0");
    r.Set(RegHive::CurrentUser, "S\\AppOther\\General", "a", os::kRegSz, "2");
    ASSERT_EQ(r.DeleteTree(RegHive::CurrentUser, "s\\app"), os::kOk);
    std::string data;
    EXPECT_EQ(r.Get(RegHive::CurrentUser, "S\\App\\General", "a", nullptr, data),
              os::kErrFileNotFound);
    EXPECT_EQ(r.Get(RegHive::CurrentUser, "S\\App\\FAN1 PWM Table", "000", nullptr, data),
              os::kErrFileNotFound);
    ASSERT_EQ(r.Get(RegHive::CurrentUser, "S\\AppOther\\General", "a", nullptr, data), os::kOk);
    EXPECT_EQ(data, "2");
    EXPECT_EQ(r.DeleteTree(RegHive::CurrentUser, "S\\App"), os::kErrFileNotFound);
}

// Deleting a value that is not there leaves the file as it was.
TEST_F(RegistryFileTest, DeleteValueTakesOneValueAndLeavesTheFileAloneWithoutIt) {
    CFileRegistry r(path_);
    r.Set(RegHive::CurrentUser, "S\\Run", "Tranqo", os::kRegSz, "C:\\Z.EXE");
    r.Set(RegHive::CurrentUser, "S\\Run", "Other", os::kRegSz, "kept");
    ASSERT_EQ(r.DeleteValue(RegHive::CurrentUser, "s\\run", "tranqo"), os::kOk);
    std::string data;
    EXPECT_EQ(r.Get(RegHive::CurrentUser, "S\\Run", "Tranqo", nullptr, data), os::kErrFileNotFound);
    ASSERT_EQ(r.Get(RegHive::CurrentUser, "S\\Run", "Other", nullptr, data), os::kOk);
    auto bytes = [this] {
        std::FILE* f = std::fopen(path_.c_str(), "rb");
        std::string out;
        if (!f) return out;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        std::fclose(f);
        return out;
    };
    const std::string before = bytes();
    EXPECT_EQ(r.DeleteValue(RegHive::CurrentUser, "S\\Run", "Tranqo"), os::kErrFileNotFound);
    EXPECT_EQ(r.DeleteValue(RegHive::CurrentUser, "S\\Nowhere", "Other"), os::kErrFileNotFound);
    EXPECT_EQ(bytes(), before);
}

// The value is gone for a second reader of the file too.
TEST_F(RegistryFileTest, DeleteValueKeepsTheKeyAndItsOtherValues) {
    CFileRegistry r(path_);
    r.Set(RegHive::CurrentUser, "S\\App\\General", "WavePath", os::kRegSz, "a.wav");
    r.Set(RegHive::CurrentUser, "S\\App\\General", "WaveFile", os::kRegSz, "8");
    ASSERT_EQ(r.DeleteValue(RegHive::CurrentUser, "s\\app\\GENERAL", "wavepath"), os::kOk);
    std::string data;
    CFileRegistry reader(path_);
    EXPECT_EQ(reader.Get(RegHive::CurrentUser, "S\\App\\General", "WavePath", nullptr, data),
              os::kErrFileNotFound);
    ASSERT_EQ(reader.Get(RegHive::CurrentUser, "S\\App\\General", "WaveFile", nullptr, data),
              os::kOk);
    EXPECT_EQ(data, "8");
    EXPECT_EQ(r.DeleteValue(RegHive::CurrentUser, "S\\App\\General", "WavePath"),
              os::kErrFileNotFound);
    EXPECT_EQ(r.DeleteValue(RegHive::CurrentUser, "S\\None", "x"), os::kErrFileNotFound);
}

TEST_F(RegistryFileTest, EnvironmentVariableRoutesThePlatformRegistryToTheFile) {
    ::setenv("QUARN_REGISTRY_FILE", path_.c_str(), 1);
    EXPECT_EQ(os::Os().RegistrySet(RegHive::CurrentUser, "S\\Env", "v", os::kRegSz, "file"),
              os::kOk);
    ::unsetenv("QUARN_REGISTRY_FILE");
    std::string data;
    // The memory registry never saw it; the file has it.
    EXPECT_EQ(os::Os().RegistryGet(RegHive::CurrentUser, "S\\Env", "v", nullptr, data),
              os::kErrFileNotFound);
    ASSERT_EQ(CFileRegistry(path_).Get(RegHive::CurrentUser, "S\\Env", "v", nullptr, data),
              os::kOk);
    EXPECT_EQ(data, "file");
}

} // namespace
