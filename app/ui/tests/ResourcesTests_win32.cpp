#include "app/ui/Assets.h"
#include "app/ui/Sounds.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace zaza;

// The generated resource script puts every sound and picture into the program.
TEST(EmbeddedResources, WarningSoundsAreWaveResourcesOfTheSynthesisedFiles) {
    for (int k = 1; k <= kWarningSounds; ++k) {
        const std::string name = "WAVE_WARNING" + std::to_string(k);
        HRSRC r = FindResourceA(nullptr, name.c_str(), "WAVE");
        ASSERT_NE(r, nullptr) << name;
        const std::vector<uint8_t> expected = WaveFile(SynthesiseWarning(k));
        ASSERT_EQ(SizeofResource(nullptr, r), expected.size()) << name;
        const void* data = LockResource(LoadResource(nullptr, r));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::memcmp(data, expected.data(), expected.size()), 0) << name;
    }
    EXPECT_EQ(FindResourceA(nullptr, "WAVE_WARNING8", "WAVE"), nullptr);
}

TEST(EmbeddedResources, PicturesAreBitmapsOfTheirSize) {
    for (const std::string& name : PictureNames()) {
        HBITMAP b = static_cast<HBITMAP>(
            LoadImageA(GetModuleHandleA(nullptr), name.c_str(), IMAGE_BITMAP, 0, 0, 0));
        ASSERT_NE(b, nullptr) << name;
        BITMAP info;
        ASSERT_EQ(GetObjectA(b, sizeof info, &info), static_cast<int>(sizeof info));
        int w = 0, h = 0;
        PictureSize(name, w, h);
        EXPECT_EQ(info.bmWidth, w) << name;
        EXPECT_EQ(info.bmHeight, h) << name;
        DeleteObject(b);
    }
}

} // namespace
