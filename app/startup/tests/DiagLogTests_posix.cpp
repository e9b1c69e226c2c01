#include "app/startup/tests/StartupFixture.h"

namespace {

using namespace zaza;
using zaza::testing_support::ReadFile;
using zaza::testing_support::WriteFile;
using zaza::testing_support::ZazaTest;

// The text parts of the log file's lines (up to the padding or the time).
std::vector<std::string> LoggedTexts(const std::string& file) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < file.size()) {
        size_t end = file.find("\r\n", start);
        if (end == std::string::npos) end = file.size();
        std::string line = file.substr(start, end - start);
        const size_t cut = line.find_first_of(std::string("\x14\t", 2));
        out.push_back(cut == std::string::npos ? line : line.substr(0, cut));
        start = end + 2;
    }
    return out;
}

bool Contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

TEST_F(ZazaTest, TheMarkerFileSwitchesDebugModeOnAndBecomesTheLog) {
    const std::string marker = Dir() + "/" + kTraceMarkerFile;
    WriteFile(marker, "old contents of the marker file\r\n");
    CZazaApp& app = NewApp();
    ASSERT_TRUE(app.Form_Load());
    EXPECT_TRUE(app.DebugMode());
    app.End_Proc();

    const std::vector<std::string> texts = LoggedTexts(ReadFile(marker));
    ASSERT_GE(texts.size(), 10u);
    EXPECT_EQ(texts[0], "Running at Debug Mode!!");
    EXPECT_EQ(texts[1], "frmMain.Form_Load.Start");
    EXPECT_EQ(texts[2], "    Tranqo V5.Check Library.Start");
    EXPECT_EQ(texts[3], "    Tranqo V5.Check Library.End");
    EXPECT_EQ(texts[4], "    Tranqo V5.Check Driver.Start");
    EXPECT_EQ(texts[5].find("        Library Version: "), 0u) << texts[5];
    for (const char* expected :
         {"    Tranqo V5.Check ModelName.Start", "        Tranqo V5.OldRegistryData.Killed",
          "    frmMain.Dimension.Initialized", "    frmMain.TrayIcon_Create.Start",
          "    SuperIO = Winbond W83627THF", "    frmMain.LoadSettingFromReg.Start",
          "frmMain.Form_Load.End", "    frmMain.End_Proc.Start",
          "    frmMain.TrayIcon_Remove.Start", "        frmMain.ResetFanSpeed.Start",
          "        frmMain.ResetFanSpeed.End"})
        EXPECT_TRUE(Contains(texts, expected)) << expected;
    EXPECT_EQ(ReadFile(marker).find("old contents"), std::string::npos);

    // The diagnostic window stands to the right of the main window.
    CForm& frm = app.frmMain();
    CForm& dbg = app.frmDebug();
    EXPECT_EQ(dbg.Left(), frm.Left() + frm.Width());
    EXPECT_EQ(dbg.Top(), frm.Top());
    EXPECT_EQ(dbg.Height(), frm.Height());
}

TEST_F(ZazaTest, WithoutTheMarkerNothingIsLogged) {
    CZazaApp& app = NewApp();
    ASSERT_TRUE(app.Form_Load());
    EXPECT_FALSE(app.DebugMode());
    EXPECT_TRUE(app.frmDebug()("lvwDebug").Rows().empty());
}

// Three right-button presses in a row on the background open the
// diagnostic window; a left press in between starts the count again.
TEST_F(ZazaTest, ThreeRightPressesInARowOpenTheDiagnosticWindow) {
    CZazaApp& app = NewApp();
    ASSERT_TRUE(app.Form_Load());
    CForm& frm = app.frmMain();
    MouseEvent right, left;
    right.button = kRightButton;
    left.button = kLeftButton;
    frm.MouseDown(right);
    frm.MouseDown(right);
    frm.MouseDown(left);
    frm.MouseDown(right);
    frm.MouseDown(right);
    EXPECT_FALSE(app.frmDebug().Visible());
    frm.MouseDown(right);
    EXPECT_TRUE(app.frmDebug().Visible());
    EXPECT_EQ(app.frmDebug().Left(), frm.Left() + frm.Width());
    // Closing it only hides it; the program runs on.
    app.frmDebug().Close();
    EXPECT_FALSE(app.frmDebug().Visible());
    EXPECT_FALSE(app.Closing());
}

} // namespace
