// Values planted in the settings key before a start, on the simulated
// default board: whatever is stored, the fans must do only what the window's
// own controls could have made them do. Each case runs Zaza twice on a fresh
// board, once with the planted value and once with what it must count as (the
// value missing, the same number stored as text, no calibration), and the
// chip's fan drive registers must follow the same course in both runs.
// Fan slot 0 is the CPU fan on the chip's FAN2 (3500 rpm), slot 1 the system
// fan on FAN1 (2600 rpm), slot 2 the power fan on FAN3 (2000 rpm).
#include "app/startup/tests/StartupFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zaza;
using zaza::testing_support::ZazaTest;

constexpr int kChipFanOfSlot[3] = {1, 0, 2};
// The board's fans: full speed, and the duty (of 255) they stall below and
// start from.
constexpr int kFullRpm[3] = {3500, 2600, 2000};
constexpr int kStallDuty[3] = {51, 64, 77};
constexpr int kStartDuty[3] = {90, 102, 115};
constexpr int kSeconds = 24;

std::string Dword(uint32_t v) {
    std::string d(4, '\0');
    for (int i = 0; i < 4; ++i)
        d[i] = static_cast<char>((v >> (8 * i)) & 0xff);
    return d;
}

void Raw(const std::string& section, const std::string& key, uint32_t type,
         const std::string& data) {
    ASSERT_EQ(os::Os().RegistrySet(os::RegHive::CurrentUser,
                                   CSettings().RootKey() + "\\" + section, key, type, data),
              os::kOk);
}

// A sweep as the calibration run stores it: 0 below the stall duty, then
// rising linearly to the full speed.
void SaveSweep(CSettings& s, int n) {
    for (int d = 0; d <= 255; ++d)
        s.SaveInt(keys::PwmTableSection(n + 1), keys::PwmTableKey(d),
                  d < kStallDuty[n] ? 0 : kFullRpm[n] * d / 255);
}

using Plant = std::function<void(CSettings&)>;

struct Case {
    const char* what;
    Plant planted;   // stored on top of the calibrated base
    Plant reference; // what the planted value must count as
};

void Delete(CSettings& s, const char* key) { s.Delete(keys::kFan, key); }

const Case kCases[] = {
    {"FAN1_SimpleSpeed = -2500", [](CSettings& s) { s.Save("FAN", "FAN1_SimpleSpeed", "-2500"); },
     [](CSettings& s) { Delete(s, "FAN1_SimpleSpeed"); }},
    {"FAN2_SimpleSpeed = 1e20", [](CSettings& s) { s.Save("FAN", "FAN2_SimpleSpeed", "1e20"); },
     [](CSettings& s) { Delete(s, "FAN2_SimpleSpeed"); }},
    {"FAN1_SimpleSpeed as a DWORD",
     [](CSettings&) { Raw("FAN", "FAN1_SimpleSpeed", os::kRegDword, Dword(1500)); },
     [](CSettings& s) { s.Save("FAN", "FAN1_SimpleSpeed", "1500"); }},
    {"FAN3_ManualTemp4 = 1e9 in Manual mode",
     [](CSettings& s) {
         s.Save("FAN", "FAN3_FanMode", "3");
         s.Save("FAN", "FAN3_ManualTemp4", "1e9");
     },
     [](CSettings& s) { s.Save("FAN", "FAN3_FanMode", "3"); }},
    {"FAN3 thresholds out of order in Manual mode",
     [](CSettings& s) {
         s.Save("FAN", "FAN3_FanMode", "3");
         s.Save("FAN", "FAN3_ManualTemp4", "60"); // above the next one up
     },
     [](CSettings& s) { s.Save("FAN", "FAN3_FanMode", "3"); }},
    {"FAN1 PWM Table all 99999",
     [](CSettings& s) {
         for (int d = 0; d <= 255; ++d)
             s.SaveInt(keys::PwmTableSection(1), keys::PwmTableKey(d), 99999);
     },
     [](CSettings& s) { Delete(s, "FAN1_Calibrated"); }},
    {"FAN2 PWM Table falling in the middle",
     [](CSettings& s) {
         for (int d = 120; d <= 200; ++d)
             s.SaveInt(keys::PwmTableSection(2), keys::PwmTableKey(d), 300);
     },
     [](CSettings& s) { Delete(s, "FAN2_Calibrated"); }},
    {"FAN1 PWM Table with a duty missing",
     [](CSettings& s) { s.Delete(keys::PwmTableSection(1), keys::PwmTableKey(200)); },
     [](CSettings& s) { Delete(s, "FAN1_Calibrated"); }},
    {"FAN2_StartUpPWM missing", [](CSettings& s) { Delete(s, "FAN2_StartUpPWM"); },
     [](CSettings& s) { Delete(s, "FAN2_Calibrated"); }},
    {"Model Name as a DWORD",
     [](CSettings&) { Raw("General", "Model Name", os::kRegDword, Dword(865)); },
     [](CSettings&) {}},
    {"FAN2_Calibrated as a DWORD 1",
     [](CSettings&) { Raw("FAN", "FAN2_Calibrated", os::kRegDword, Dword(1)); },
     [](CSettings&) {}},
    {"FAN1_FanMode = 7", [](CSettings& s) { s.Save("FAN", "FAN1_FanMode", "7"); },
     [](CSettings& s) { Delete(s, "FAN1_FanMode"); }},
    {"FAN1_EnableControl = 5", [](CSettings& s) { s.Save("FAN", "FAN1_EnableControl", "5"); },
     [](CSettings& s) { Delete(s, "FAN1_EnableControl"); }},
};

class PlantedSettingsTest : public ZazaTest {
protected:
    // The board's model as the first start stores it.
    std::string Model() {
        NewApp();
        EXPECT_TRUE(app_->Form_Load());
        const std::string model = SettingsView{app_->Settings()}.ModelName();
        app_.reset();
        return model;
    }

    // Every fan calibrated (sweep, start-up duty), control on, Simple mode at
    // about 60 % of its full speed.
    void SaveBase(const std::string& model) {
        CSettings s;
        s.DeleteAll();
        s.Save(keys::kGeneral, keys::kModelName, model);
        for (int n = 0; n < 3; ++n) {
            s.Save("FAN", keys::FanKey(n + 1, "_Calibrated"), "1");
            s.SaveInt("FAN", keys::FanKey(n + 1, "_MinPWM"), kStallDuty[n]);
            s.SaveInt("FAN", keys::FanKey(n + 1, "_StartUpPWM"), kStartDuty[n]);
            s.Save("FAN", keys::FanKey(n + 1, "_EnableControl"), "1");
            s.Save("FAN", keys::FanKey(n + 1, "_FanMode"), "1");
            s.SaveInt("FAN", keys::FanKey(n + 1, "_SimpleSpeed"), kFullRpm[n] * 6 / 10);
            SaveSweep(s, n);
        }
    }

    // A start on a fresh board, then kSeconds of running: the chip's drive of
    // every slot after each second, and the lowest speed each fan turned at.
    std::vector<double> Course(const std::string& model, const Plant& plant,
                               std::vector<double>& slowest) {
        SaveBase(model);
        CSettings s;
        plant(s);
        AttachBoard("default");
        quarn::ResetBindings();
        NewApp();
        EXPECT_TRUE(app_->Form_Load());
        std::vector<double> course;
        slowest.assign(3, 1e9);
        for (int second = 0; second < kSeconds; ++second) {
            machine_->Clock().Advance(1000);
            machine_->HwMonitor()->Step();
            loop_->RunFor(1000);
            for (int n = 0; n < 3; ++n) {
                course.push_back(machine_->HwMonitor()->FanDrive(kChipFanOfSlot[n]));
                // The first seconds belong to the spin-down from full speed.
                if (second >= 8)
                    slowest[n] = std::min(slowest[n],
                                          machine_->HwMonitor()->FanRpm(kChipFanOfSlot[n]));
            }
        }
        app_.reset();
        return course;
    }
};

// The planted value drives the fans exactly as what it counts as; and in the
// reference run every fan keeps turning (the base settings never stop one).
TEST_F(PlantedSettingsTest, PlantedValuesDriveTheFansOnlyAsTheWindowCould) {
    const std::string model = Model();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<double> slowestPlanted, slowestReference;
        const std::vector<double> planted = Course(model, c.planted, slowestPlanted);
        const std::vector<double> reference = Course(model, c.reference, slowestReference);
        ASSERT_EQ(planted.size(), reference.size());
        for (size_t i = 0; i < planted.size(); ++i)
            EXPECT_DOUBLE_EQ(planted[i], reference[i])
                << "second " << i / 3 << ", slot " << i % 3;
        for (int n = 0; n < 3; ++n)
            EXPECT_GT(slowestReference[n], 300) << "slot " << n;
    }
}

// A name of another type belongs to no other board: every setting stays, the
// calibration tables with it, and the name is written as text again.
TEST_F(PlantedSettingsTest, ModelNameOfAnotherTypeKeepsEverySetting) {
    const std::string model = Model();
    SaveBase(model);
    Raw("General", "Model Name", os::kRegDword, Dword(865));
    AttachBoard("default");
    NewApp();
    ASSERT_TRUE(app_->Form_Load());
    const SettingsView view{app_->Settings()};
    EXPECT_EQ(view.ModelName(), model);
    for (int n = 0; n < 3; ++n) {
        EXPECT_TRUE(app_->Tables().FanInfo[n].Calibrated) << n;
        EXPECT_EQ(view.PwmTableRpm(n + 1, 255), kFullRpm[n]) << n;
        EXPECT_EQ(view.FanEnableControl(n + 1), 1) << n;
    }
}

// A stored calibration the fan could not have given counts as none: the
// fan's control is switched off (its setting rewritten) and its badge asks
// for a calibration.
TEST_F(PlantedSettingsTest, RefusedTableLeavesTheFanUncalibrated) {
    const std::string model = Model();
    SaveBase(model);
    CSettings().SaveInt(keys::PwmTableSection(2), keys::PwmTableKey(0), 99999);
    AttachBoard("default");
    NewApp();
    ASSERT_TRUE(app_->Form_Load());
    EXPECT_FALSE(app_->Tables().FanInfo[1].Calibrated);
    EXPECT_TRUE(app_->Tables().FanInfo[0].Calibrated);
    EXPECT_EQ(app_->Settings().Get("FAN", "FAN2_EnableControl"), "0");
    EXPECT_EQ(app_->frmMain()("lblCalibrated", 1).Caption(), "Not Calibrd");
    EXPECT_EQ(app_->frmMain()("chkEnableControl", 1).Checked(), 0);
}

} // namespace
