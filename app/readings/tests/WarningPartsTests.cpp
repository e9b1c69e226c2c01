// The pieces of the warnings that stand alone: which files can be a warning
// sound, the interval editors' steps, and the notice windows with their
// suppression settings.
#include "app/ui/Controls.h"
#include "app/ui/EventLoop.h"
#include "app/readings/LimitEditors.h"
#include "app/readings/Notices.h"
#include "app/model/Settings.h"
#include "app/ui/Sounds.h"
#include "app/readings/WarningSound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace zaza;

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(WaveImage, OnlyWholeWaveFilesAreAccepted) {
    const std::vector<uint8_t> good = WaveFile({0, 100, -100, 50});
    ASSERT_EQ(good.size(), 44u + 8u);
    // Offsets of the file WaveFile makes: RIFF size 4, fmt chunk at 12
    // (channels 22, rate 24, block 32), data chunk at 36 (size 40).
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        bool usable;
    };
    std::vector<Case> cases;
    cases.push_back({"the generated file", good, true});
    cases.push_back({"every embedded sound", WaveFile(SynthesiseWarning(7)), true});
    cases.push_back({"empty", {}, false});
    auto changed = [&](const char* what, size_t at, uint32_t v, bool usable, int bytes = 4) {
        std::vector<uint8_t> b = good;
        if (bytes == 4)
            Put32(b, at, v);
        else
            b[at] = static_cast<uint8_t>(v), b[at + 1] = static_cast<uint8_t>(v >> 8);
        cases.push_back({what, b, usable});
    };
    changed("not RIFF", 0, 0x58464952 /* RIFX */, false);
    changed("not WAVE", 8, 0x49564120 /* " AVI" */, false);
    changed("RIFF size beyond the file", 4, 1000, false);
    changed("data chunk beyond the file", 40, 0x7FFFFFF0, false);
    changed("data size wraps a 32-bit offset", 40, 0xFFFFFFF8u, false);
    changed("format chunk too small", 16, 8, false);
    changed("no channels", 22, 0, false, 2);
    changed("rate 0", 24, 0, false);
    changed("block size 0", 32, 0, false, 2);
    changed("no data chunk", 36, 0x61746164 ^ 0x20202020 /* "DATA" */, false);
    std::vector<uint8_t> trailing = good;
    trailing.insert(trailing.end(), {'J', 'U', 'N', 'K'});
    cases.push_back({"bytes after the RIFF file", trailing, true});
    std::vector<uint8_t> cut(good.begin(), good.begin() + 46);
    cases.push_back({"cut inside the data", cut, false});
    std::vector<uint8_t> header(good.begin(), good.begin() + 36);
    Put32(header, 4, 28);
    cases.push_back({"format only", header, false});

    for (const Case& c : cases)
        EXPECT_EQ(WaveImageProblem(c.image).empty(), c.usable) << c.what;
}

TEST(IntervalEditor, StepsOfATenthUpToOneSecondAndOfAHalfAbove) {
    struct Case {
        int value, direction, step;
    } cases[] = {
        {1000, +1, 500}, {1000, -1, 100},  {900, +1, 100},  {1500, -1, 500},
        {100, +1, 100},  {60000, -1, 500}, {1100, -1, 500}, {999, +1, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntervalStep(c.value, c.direction), c.step) << c.value << " " << c.direction;

    // Through a spin control: BeforeStep sets the click's own step.
    CHeadlessBackend backend;
    CForm frm(backend, "frmMain");
    CControl& upd = frm.Add(ControlKind::UpDown, "updInterval", 0);
    upd.SetRange(100, 60000);
    upd.SetIncrement(100);
    upd.SetValue(800);
    upd.BeforeStep = [&](int d) { upd.SetIncrement(IntervalStep(upd.Value(), d)); };
    const int walk[][2] = {{+1, 900},  {+1, 1000}, {+1, 1500}, {+1, 2000},
                           {-1, 1500}, {-1, 1000}, {-1, 900},  {+1, 1000}};
    for (const auto& w : walk) {
        upd.Step(w[0]);
        EXPECT_EQ(upd.Value(), w[1]);
    }
}

class NoticesTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings_.DeleteAll();
        owner_.Move(3000, 2000, 8700, 6100);
        notices_.Now = [] { return std::string("12/24/2026 5:06:07 PM"); };
    }
    void TearDown() override { settings_.DeleteAll(); }

    std::string Setting(int kind) {
        return settings_.Get(keys::kGeneral, NoticeSetting(kind), "unset");
    }
    static void Tick(CForm& notice) { notice("chkDontShow").SetChecked(1); }
    static void Ok(CForm& notice) { notice("cmdOK").DoClick(); }
    static void Escape(CForm& notice) { notice.KeyUp(kKeyEscape, 0); }

    CHeadlessBackend backend_;
    CForm owner_{backend_, "frmMain"};
    CSettings settings_{"Tranqo V5 notices test"};
    CNotices notices_{backend_, owner_, settings_};
};

TEST_F(NoticesTest, EachKindShowsItsTextInAWindowOwnedByTheMainWindow) {
    const std::string texts[kNoticeKinds] = {
        "Tranqo detects that all fans are not calibrated.\r\nFor the best result of fan speed "
        "control, the calibration procedure is strongly recommended.",
        "Tranqo detects that some items are reaching to the temperature limitation at "
        "12/24/2026 5:06:07 PM\r\nTranqo will start fans to the full-speed to protect your "
        "system.",
        "Your fan speed control setting is out of the proper range. The actual fan speed will be "
        "inconsistent with the target fan speed.",
        "Attention!\r\nYou're setting the Fan Speed to stop, which may possibly result in the "
        "risk of speedy system temperature rising."};
    for (int kind = 0; kind < kNoticeKinds; ++kind) {
        CForm* n = notices_.ShowNotice(kind);
        ASSERT_NE(n, nullptr) << kind;
        EXPECT_EQ(n->Name(), "frmMessage");
        EXPECT_EQ(n->Caption(), "Notice");
        EXPECT_EQ(n->Owner(), &owner_);
        EXPECT_TRUE(n->Visible());
        EXPECT_EQ((*n)("lblMessage").Caption(), texts[kind]);
        EXPECT_EQ((*n)("lblMessage").Tag(), std::to_string(kind));
        EXPECT_EQ((*n)("chkDontShow").Caption(), "Don't show this message again.");
        EXPECT_EQ((*n)("chkDontShow").Checked(), 0);
        EXPECT_EQ((*n)("cmdOK").Caption(), "OK");
        // Over the middle of the main window.
        EXPECT_NEAR(n->Left() + n->Width() / 2, owner_.Left() + owner_.Width() / 2, 15);
    }
    EXPECT_EQ(NoticeDateTime(2026, 1, 2, 0, 5, 9), "1/2/2026 12:05:09 AM");
    EXPECT_EQ(NoticeDateTime(2026, 12, 31, 12, 0, 0), "12/31/2026 12:00:00 PM");
    EXPECT_EQ(NoticeDateTime(2026, 7, 4, 23, 59, 58), "7/4/2026 11:59:58 PM");
}

TEST_F(NoticesTest, OkSavesTheTickedBoxEscAndCloseNeverSave) {
    struct Case {
        const char* what;
        bool tick;
        void (*close)(CForm&);
        const char* saved;
    } cases[] = {
        {"OK with the box", true, Ok, "1"},
        {"OK without the box", false, Ok, "unset"},
        {"Esc with the box", true, Escape, "unset"},
        {"the window's close button", true, [](CForm& f) { f.Close(); }, "unset"},
    };
    for (const Case& c : cases) {
        for (int kind = 0; kind < kNoticeKinds; ++kind) {
            settings_.DeleteAll();
            CForm* n = notices_.ShowNotice(kind);
            ASSERT_NE(n, nullptr) << c.what;
            if (c.tick) Tick(*n);
            c.close(*n);
            EXPECT_FALSE(n->Visible()) << c.what;
            EXPECT_TRUE(notices_.Open(kind).empty()) << c.what;
            EXPECT_EQ(Setting(kind), c.saved) << c.what << " kind " << kind;
        }
    }
}

TEST_F(NoticesTest, ASuppressedKindStaysClosedOthersStillOpen) {
    const char* values[] = {"1", "2", "-1", "0.5"};
    for (const char* v : values) {
        for (int kind = 0; kind < kNoticeKinds; ++kind) {
            settings_.DeleteAll();
            settings_.Save(keys::kGeneral, NoticeSetting(kind), v);
            EXPECT_EQ(notices_.ShowNotice(kind), nullptr) << v << " kind " << kind;
            const int other = (kind + 1) % kNoticeKinds;
            EXPECT_NE(notices_.ShowNotice(other), nullptr) << v << " kind " << other;
            notices_.CloseAll();
        }
    }
    settings_.Save(keys::kGeneral, NoticeSetting(0), "0");
    EXPECT_NE(notices_.ShowNotice(0), nullptr) << "0 does not suppress";
    EXPECT_EQ(notices_.ShowNotice(4), nullptr) << "no such kind";
    EXPECT_EQ(notices_.ShowNotice(-1), nullptr);
}

TEST_F(NoticesTest, OneFinalProtectionNoticeAtATimeAndItsCloseLeavesTheOthers) {
    CForm* first = notices_.ShowNotice(kNoticeFinalProtect);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(notices_.ShowNotice(kNoticeFinalProtect), nullptr);
    EXPECT_EQ(notices_.Open(kNoticeFinalProtect).size(), 1u);
    // The other kinds may stack.
    ASSERT_NE(notices_.ShowNotice(kNoticeCalibration), nullptr);
    ASSERT_NE(notices_.ShowNotice(kNoticeCalibration), nullptr);
    EXPECT_EQ(notices_.Open(kNoticeCalibration).size(), 2u);

    notices_.Close(kNoticeFinalProtect);
    EXPECT_TRUE(notices_.Open(kNoticeFinalProtect).empty());
    EXPECT_EQ(notices_.Open(kNoticeCalibration).size(), 2u);
    EXPECT_EQ(Setting(kNoticeFinalProtect), "unset");
    // Closed, a new one may open again; the user's OK closes it as well.
    CForm* again = notices_.ShowNotice(kNoticeFinalProtect);
    ASSERT_NE(again, nullptr);
    Ok(*again);
    EXPECT_NE(notices_.ShowNotice(kNoticeFinalProtect), nullptr);
}

// With the application's loop a notice comes into sight when the loop runs
// its events next: one closed by the same event never shows at all.
TEST(NoticesOnTheLoop, ANoticeClosedInTheEventThatOpenedItNeverShows) {
    struct CountingBackend : CHeadlessBackend {
        int shown = 0;
        void FormChanged(CForm& f, Prop p) override {
            if (p == Prop::Visible && f.Visible() && f.Name() == "frmMessage") ++shown;
        }
    } backend;
    CManualClock clock;
    CEventLoop loop(clock);
    CForm owner(backend, "frmMain");
    CSettings settings("Tranqo V5 notices test");
    settings.DeleteAll();
    CNotices notices(backend, owner, settings, &loop);

    CForm* brief = notices.ShowNotice(kNoticeFinalProtect);
    ASSERT_NE(brief, nullptr);
    EXPECT_FALSE(brief->Visible());
    EXPECT_EQ(notices.ShowNotice(kNoticeFinalProtect), nullptr) << "open, though not yet shown";
    notices.Close(kNoticeFinalProtect);
    loop.DoEvents();
    EXPECT_EQ(backend.shown, 0);

    CForm* kept = notices.ShowNotice(kNoticeFinalProtect);
    ASSERT_NE(kept, nullptr);
    loop.DoEvents();
    EXPECT_TRUE(kept->Visible());
    EXPECT_EQ(backend.shown, 1);
    settings.DeleteAll();
}

} // namespace
