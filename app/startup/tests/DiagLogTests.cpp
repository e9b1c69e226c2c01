#include "app/startup/DiagLog.h"

#include "os/Os.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using namespace zaza;

class CTickOs : public os::COsServices {
public:
    uint32_t tick = 0;
    uint32_t TickCount() override { return tick; }
};

std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TEST(DiagLogFormat, TickCountsInGroupsOfThree) {
    const struct {
        uint64_t value;
        const char* text;
    } cases[] = {{0, "0"},
                 {7, "7"},
                 {999, "999"},
                 {1000, "1,000"},
                 {123456, "123,456"},
                 {1234567, "1,234,567"},
                 {4294967295u, "4,294,967,295"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatThousands(c.value), c.text);
}

TEST(DiagLogFormat, FileLinesPadTheTextTo60CharactersWithCode20) {
    const std::string pad(1, '\x14');
    struct Case {
        std::string text;
        size_t padding;
    };
    const Case cases[] = {
        {"frmMain.Form_Load.Start", 60 - 23},
        {"", 60},
        {std::string(59, 'a'), 1},
        {std::string(60, 'b'), 0},
        {std::string(75, 'c'), 0},
    };
    for (const Case& c : cases) {
        std::string expected = c.text;
        for (size_t i = 0; i < c.padding; ++i)
            expected += pad;
        expected += "01:02:03\t1,234\t56\r\n";
        EXPECT_EQ(LogFileLine(c.text, "01:02:03", "1,234", "56"), expected) << c.text.size();
    }
}

class DiagLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        log_.TimeOfDay = [] { return std::string("12:34:56"); };
        path_ = ::testing::TempDir() + "diaglog-test.txt";
        ASSERT_TRUE(log_.OpenFile(path_));
    }
    void TearDown() override {
        log_.CloseFile();
        std::remove(path_.c_str());
    }
    std::vector<std::string> Actions() const {
        std::vector<std::string> out;
        for (const auto& row : list_.Rows())
            out.push_back(row[0]);
        return out;
    }

    CTickOs tickOs_;
    os::ScopedOs scoped_{tickOs_};
    CHeadlessBackend backend_;
    CForm frm_{backend_, "frmDebug"};
    CControl& list_ = frm_.Add(ControlKind::ListView, "lvwDebug");
    CDiagLog log_{list_};
    std::string path_;
};

TEST_F(DiagLogTest, RowsAndLinesCarryIndentTimeTickCountAndTheGapSinceThePreviousEntry) {
    ASSERT_EQ(list_.Columns().size(), 4u);
    const char* captions[] = {"Action", "Start at", "TickCount", "ms"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list_.Columns()[i].caption, captions[i]);

    tickOs_.tick = 1234567;
    log_.Write("frmMain.Form_Load.Start", 0);
    tickOs_.tick = 1235817;
    log_.Write("Tranqo V5.Check Library.Start", 1);
    tickOs_.tick = 2000000000;
    log_.Write("Library Version: 5.0", 2);
    // The tick counter wraps after 49.7 days; the gap stays right.
    tickOs_.tick = 0x100;
    log_.Write("x", 0);

    ASSERT_EQ(list_.Rows().size(), 4u);
    EXPECT_EQ(list_.Rows()[0], (std::vector<std::string>{"frmMain.Form_Load.Start", "12:34:56",
                                                         "1,234,567", "1,234,567"}));
    EXPECT_EQ(list_.Rows()[1], (std::vector<std::string>{"    Tranqo V5.Check Library.Start",
                                                         "12:34:56", "1,235,817", "1,250"}));
    EXPECT_EQ(list_.Rows()[2][0], "        Library Version: 5.0");
    EXPECT_EQ(list_.Rows()[3][3], "2,294,967,552");
    EXPECT_EQ(list_.ScrolledTo(), 3);
    log_.CloseFile();
    EXPECT_EQ(
        Slurp(path_),
        LogFileLine("frmMain.Form_Load.Start", "12:34:56", "1,234,567", "1,234,567") +
            LogFileLine("    Tranqo V5.Check Library.Start", "12:34:56", "1,235,817", "1,250") +
            LogFileLine("        Library Version: 5.0", "12:34:56", "2,000,000,000",
                        "1,998,764,183") +
            LogFileLine("x", "12:34:56", "256", "2,294,967,552"));
}

// A finished step is set off by a blank row; a blank message is only a blank
// row (and no file line).
TEST_F(DiagLogTest, BlankRowsAfterFinishedStepsAndForBlankMessages) {
    log_.Write("frmMain.Initial_Fan.Start", 1);
    log_.Write("frmMain.Initial_Fan.End", 1);
    log_.Write("frmMain.Initial_Voltage.End", 1); // no blank between two ends
    log_.Write("VTIN0 = Vcore", 2);               // blank row first
    log_.Write("   ", 0);                         // a blank row only
    log_.Write("", 3);
    EXPECT_EQ(Actions(), (std::vector<std::string>{"    frmMain.Initial_Fan.Start",
                                                   "    frmMain.Initial_Fan.End",
                                                   "    frmMain.Initial_Voltage.End", "",
                                                   "        VTIN0 = Vcore", "", ""}));
    for (const auto& row : list_.Rows())
        EXPECT_EQ(row.size(), 4u);
    log_.CloseFile();
    const std::string text = Slurp(path_);
    size_t lines = 0;
    for (char ch : text)
        lines += ch == '\n';
    EXPECT_EQ(lines, 4u);
}

TEST_F(DiagLogTest, OpeningTheFileEmptiesIt) {
    log_.Write("before", 0);
    log_.CloseFile();
    ASSERT_TRUE(log_.OpenFile(path_));
    log_.Write("after", 0);
    log_.CloseFile();
    const std::string text = Slurp(path_);
    EXPECT_EQ(text.find("before"), std::string::npos);
    EXPECT_EQ(text.find("after"), 0u);
}

} // namespace
