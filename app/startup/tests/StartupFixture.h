// A Zaza run on the headless backend over a simulated board of the test's
// own: the common folder in a temporary Program Files, message boxes
// recorded, the settings emptied, the loop on a manual clock.
#pragma once

#include "app/board/FlatBinding.h"
#include "app/startup/modMain.h"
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

// The loop's clock moves the board's clock along, so that fans spin up and
// temperatures settle while the window waits.
class CBoardClock : public IClock {
public:
    explicit CBoardClock(sim::CSimMachine& m) : m_(m) {}
    uint64_t Now() const override { return now_; }
    void Sleep(uint32_t ms) override {
        now_ += ms;
        m_.Clock().Advance(ms);
    }
    bool Simulated() const override { return true; }

private:
    sim::CSimMachine& m_;
    uint64_t now_ = 0;
};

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

    // A loaded run whose warning blink follows the loop's clock instead of
    // the time of day.
    CZazaApp& Loaded() {
        CZazaApp& app = NewApp();
        EXPECT_TRUE(app.Form_Load()) << (testOs_.messages.empty() ? "" : testOs_.messages[0]);
        app.Monitoring().SecondsOfDay = [this] { return clock_.Now() / 1000.0; };
        return app;
    }

    // Fan slot n calibrated with a falling sweep that rises linearly (rpm =
    // duty x slope), with control enabled in the given mode (1-3).
    void CalibrateLinear(int n, int mode, int slope = 10, int16_t startUp = 120) {
        AppTables& t = app_->Tables();
        FanInfoEntry& fan = t.FanInfo[n];
        ASSERT_TRUE(fan.Exists && fan.Controllable) << n;
        fan.Calibrated = true;
        fan.StartUpPWM = startUp;
        fan.FanMode = static_cast<int16_t>(mode);
        std::vector<int32_t>& down = t.FanTable[n].DownRPM;
        down.assign(256, 0);
        for (int d = 0; d <= 255; ++d)
            down[d] = d * slope;
        app_->frmMain()("chkEnableControl", n).SetChecked(1);
        app_->frmMain()("tabFanMode", n).SetSelectedTab(mode - 1);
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
