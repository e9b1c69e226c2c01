// A Zaza run on the headless backend over a simulated board of the test's
// own: the common folder in a temporary Program Files, message boxes
// recorded, the settings emptied, the loop on a manual clock.
#pragma once

#include "app/FlatBinding.h"
#include "app/modMain.h"
#include "flat/FlatObjects.h"
#include "hwaccess/HalState.h"
#include "os/Os.h"
#include "sim/SimHwMonitor.h"
#include "sim/SimMachine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace zaza {
namespace testing_support {

class CTestOs : public os::COsServices {
public:
    std::string programFiles;
    std::string documents; // shell special folder 12
    std::vector<std::string> messages;
    // 0: the system's tick count.
    uint32_t tick = 0;

    std::string SpecialFolderPath(int folder) override {
        if (folder == 12) return documents;
        return folder == kProgramFilesFolder ? programFiles : std::string();
    }
    void ShowMessage(const std::string& text, const std::string&) override {
        messages.push_back(text);
    }
    uint32_t TickCount() override { return tick ? tick : os::COsServices::TickCount(); }
};

inline std::string MakeTempDir() {
    char pattern[] = "/tmp/zaza-test-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "";
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

class ZazaTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = MakeTempDir();
        ASSERT_FALSE(dir_.empty());
        const std::string common = dir_ + "/Velto/Common/";
        ASSERT_EQ(std::system(("mkdir -p '" + common + "'").c_str()), 0);
        // The names as the suite ships them; the check's names differ in case.
        for (const char* f : {"QuarnEnv.ini", "QuarnEnvA.dll", "QuarnA.dll", "QuarnHwA.dll"})
            WriteFile(common + f, "x");
        testOs_.programFiles = dir_;
        scopedOs_ = std::make_unique<os::ScopedOs>(testOs_);
        if (const char* p = std::getenv("PATH")) path_ = p;

        CSettings().DeleteAll();
        os::Os().RegistryDeleteTree(os::RegHive::CurrentUser, kRunKey);
        quarn::ResetBindings();
        AttachBoard("default");
    }

    void TearDown() override {
        app_.reset();
        flat::Reset();
        hal::UseMachine(nullptr);
        quarn::ResetBindings();
        quarn::SetResolver(nullptr);
        CSettings().DeleteAll();
        os::Os().RegistryDeleteTree(os::RegHive::CurrentUser, kRunKey);
        setenv("PATH", path_.c_str(), 1);
        scopedOs_.reset();
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // Puts a built-in board (or profile file) in place of the driver.
    void AttachBoard(const std::string& board) {
        flat::Reset();
        std::string error;
        machine_ = sim::CSimMachine::Load(board, error);
        ASSERT_NE(machine_, nullptr) << error;
        machine_->Clock().SetManual();
        machine_->Clock().Advance(20000);
        hal::UseMachine(machine_.get());
        flat::Reset();
    }

    // A fresh run: the previous one's window and loop are gone.
    CZazaApp& NewApp() {
        app_.reset();
        loop_ = std::make_unique<CEventLoop>(clock_);
        app_ = std::make_unique<CZazaApp>(backend_, *loop_, shell_, dir_ + "/" + kTraceMarkerFile);
        return *app_;
    }

    std::string CommonFile(const char* name) const { return dir_ + "/Velto/Common/" + name; }
    std::string Dir() const { return dir_; }

    // The board's drive of fan 0-2 (0 to 1) as its registers set it now.
    double Drive(int fan) {
        machine_->Clock().Advance(100);
        machine_->HwMonitor()->Step();
        return machine_->HwMonitor()->FanDrive(fan);
    }

    std::string dir_;
    std::string path_;
    CTestOs testOs_;
    std::unique_ptr<os::ScopedOs> scopedOs_;
    std::unique_ptr<sim::CSimMachine> machine_;
    CHeadlessBackend backend_;
    CManualClock clock_;
    std::unique_ptr<CEventLoop> loop_ = std::make_unique<CEventLoop>(clock_);
    IAppShell shell_;
    std::unique_ptr<CZazaApp> app_;
};

} // namespace testing_support
} // namespace zaza
