#include "app/ui/Sounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace zaza;

// Pitch of a stretch of samples, from its rising zero crossings.
double Pitch(const std::vector<int16_t>& s, double from, double to) {
    const size_t a = static_cast<size_t>(from * kSoundRate);
    const size_t b = static_cast<size_t>(to * kSoundRate);
    int rising = 0;
    for (size_t i = a + 1; i < b && i < s.size(); ++i)
        rising += s[i - 1] < 0 && s[i] >= 0;
    return rising / (to - from);
}

TEST(WarningSounds, EachIsAShortLoudSoundThatStartsAndEndsSilent) {
    for (int k = 1; k <= kWarningSounds; ++k) {
        const std::vector<int16_t> s = SynthesiseWarning(k);
        const double seconds = static_cast<double>(s.size()) / kSoundRate;
        EXPECT_GE(seconds, 0.9) << k;
        EXPECT_LE(seconds, 2.5) << k;
        int peak = 0;
        double energy = 0;
        for (int16_t v : s) {
            peak = std::max(peak, std::abs(static_cast<int>(v)));
            energy += static_cast<double>(v) * v;
        }
        EXPECT_GE(peak, 20000) << k;
        EXPECT_LE(peak, 32767) << k;
        EXPECT_GT(std::sqrt(energy / s.size()), 2000) << k;
        EXPECT_EQ(s.front(), 0) << k; // no click when it loops
        EXPECT_EQ(s.back(), 0) << k;
        EXPECT_EQ(s, SynthesiseWarning(k)) << "the same file every build";
    }
    EXPECT_TRUE(SynthesiseWarning(0).empty());
    EXPECT_TRUE(SynthesiseWarning(8).empty());
    EXPECT_STREQ(WarningSoundName(1), "Siren1");
    EXPECT_STREQ(WarningSoundName(7), "Wolf");
}

TEST(WarningSounds, SirensMoveTheirPitchAndTheWolfGlides) {
    const auto wail = SynthesiseWarning(1);
    EXPECT_NEAR(Pitch(wail, 0.0, 0.1), 620, 60);
    EXPECT_NEAR(Pitch(wail, 0.45, 0.55), 1300, 80);
    const auto twoTone = SynthesiseWarning(2);
    EXPECT_NEAR(Pitch(twoTone, 0.05, 0.35), 660, 20);
    EXPECT_NEAR(Pitch(twoTone, 0.45, 0.75), 880, 20);
    const auto wolf = SynthesiseWarning(7);
    EXPECT_LT(Pitch(wolf, 0.1, 0.3), Pitch(wolf, 0.8, 1.2) - 150);
    EXPECT_GT(Pitch(wolf, 0.8, 1.2), Pitch(wolf, 1.9, 2.1) + 100);
}

TEST(WarningSounds, WaveFileIsPcmMonoRiff) {
    const std::vector<int16_t> s{0, 1000, -1000, 0};
    const std::vector<uint8_t> f = WaveFile(s);
    ASSERT_EQ(f.size(), 44u + 8u);
    EXPECT_EQ(std::memcmp(f.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(f.data() + 8, "WAVEfmt ", 8), 0);
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(f[at] | f[at + 1] << 8 | f[at + 2] << 16 | f[at + 3] << 24);
    };
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(f[at] | f[at + 1] << 8); };
    EXPECT_EQ(u32(4), f.size() - 8);
    EXPECT_EQ(u16(20), 1); // PCM
    EXPECT_EQ(u16(22), 1); // mono
    EXPECT_EQ(u32(24), 22050u);
    EXPECT_EQ(u32(28), 44100u);
    EXPECT_EQ(u16(34), 16); // bits
    EXPECT_EQ(std::memcmp(f.data() + 36, "data", 4), 0);
    EXPECT_EQ(u32(40), 8u);
    EXPECT_EQ(static_cast<int16_t>(u16(46)), 1000);
    EXPECT_EQ(static_cast<int16_t>(u16(48)), -1000);
}

} // namespace
