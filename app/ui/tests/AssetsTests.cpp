#include "app/ui/Assets.h"
#include "app/ui/ImageFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace {

using namespace zaza;

// A GIF reader of its own (textbook LZW), to read back what the writer made.
struct Gif {
    int width = 0, height = 0, loops = -1;
    std::vector<int> delays;
    std::vector<std::vector<Pixel>> frames;
};

bool ReadGif(const std::vector<uint8_t>& b, Gif& g) {
    size_t at = 0;
    auto u8 = [&]() -> int { return at < b.size() ? b[at++] : -1; };
    auto u16 = [&]() {
        const int lo = u8();
        return lo | u8() << 8;
    };
    if (b.size() < 13 || std::string(b.begin(), b.begin() + 6) != "GIF89a") return false;
    at = 6;
    g.width = u16();
    g.height = u16();
    const int flags = u8();
    u8();
    u8();
    std::vector<Pixel> palette;
    if (flags & 0x80)
        for (int i = 0; i < (2 << (flags & 7)); ++i) {
            const int r = u8(), gg = u8(), bl = u8();
            palette.push_back(static_cast<Pixel>(r | gg << 8 | bl << 16));
        }
    for (;;) {
        const int kind = u8();
        if (kind == 0x3B) return true;
        if (kind == 0x21) {
            const int label = u8();
            std::vector<uint8_t> data;
            for (int n = u8(); n > 0; n = u8())
                for (int i = 0; i < n; ++i)
                    data.push_back(static_cast<uint8_t>(u8()));
            if (label == 0xF9 && data.size() >= 3) g.delays.push_back(data[1] | data[2] << 8);
            if (label == 0xFF && data.size() >= 14) g.loops = data[12] | data[13] << 8;
            continue;
        }
        if (kind != 0x2C) return false;
        u16();
        u16();
        const int w = u16(), h = u16();
        u8();
        const int minCode = u8();
        std::vector<uint8_t> data;
        for (int n = u8(); n > 0; n = u8())
            for (int i = 0; i < n; ++i)
                data.push_back(static_cast<uint8_t>(u8()));
        // Decode.
        const int clear = 1 << minCode, end = clear + 1;
        std::vector<std::vector<uint8_t>> dict;
        auto reset = [&] {
            dict.assign(static_cast<size_t>(end + 1), {});
            for (int i = 0; i < clear; ++i)
                dict[static_cast<size_t>(i)] = {static_cast<uint8_t>(i)};
        };
        reset();
        int bits = minCode + 1;
        size_t bitPos = 0;
        std::vector<uint8_t> pixels, prev;
        for (;;) {
            int code = 0;
            for (int i = 0; i < bits; ++i, ++bitPos) {
                if (bitPos / 8 >= data.size()) return false;
                code |= (data[bitPos / 8] >> (bitPos % 8) & 1) << i;
            }
            if (code == clear) {
                reset();
                bits = minCode + 1;
                prev.clear();
                continue;
            }
            if (code == end) break;
            std::vector<uint8_t> entry;
            if (code < static_cast<int>(dict.size()))
                entry = dict[static_cast<size_t>(code)];
            else if (code == static_cast<int>(dict.size()) && !prev.empty()) {
                entry = prev;
                entry.push_back(prev[0]);
            } else
                return false;
            pixels.insert(pixels.end(), entry.begin(), entry.end());
            if (!prev.empty()) {
                prev.push_back(entry[0]);
                dict.push_back(prev);
                if (dict.size() == (1u << bits) && bits < 12) ++bits;
            }
            prev = entry;
        }
        if (static_cast<int>(pixels.size()) != w * h) return false;
        std::vector<Pixel> frame;
        for (uint8_t p : pixels)
            frame.push_back(palette.at(p));
        g.frames.push_back(frame);
    }
}

TEST(Assets, EveryPictureDrawsAtItsSizeWithSomethingToSee) {
    std::set<std::string> names(PictureNames().begin(), PictureNames().end());
    for (const char* must :
         {"PIC_GRID", "FACE_HOT", "FACE_MID", "FACE_COOL", "PIC_THEMO_S", "PIC_FAN_S", "PIC_VOLT_S",
          "PIC_BALL_00", "PIC_BALL_20", "PIC_BALL_21"})
        EXPECT_TRUE(names.count(must)) << must;
    for (const std::string& name : PictureNames()) {
        int w = 0, h = 0;
        ASSERT_TRUE(PictureSize(name, w, h)) << name;
        CMemorySurface s(w, h);
        DrawPicture(name, s);
        std::set<Pixel> colours;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                colours.insert(s.Get(x, y));
        EXPECT_GE(colours.size(), 2u) << name;
    }
    int w, h;
    EXPECT_FALSE(PictureSize("PIC_NONE", w, h));
}

TEST(Assets, HoverBallsAndFacesDifferFromEachOther) {
    auto draw = [](const char* name) {
        int w, h;
        PictureSize(name, w, h);
        auto s = std::make_unique<CMemorySurface>(w, h);
        DrawPicture(name, *s);
        std::vector<Pixel> px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px.push_back(s->Get(x, y));
        return px;
    };
    EXPECT_NE(draw("PIC_BALL_20"), draw("PIC_BALL_21"));
    EXPECT_NE(draw("PIC_BALL_00"), draw("PIC_BALL_20"));
    EXPECT_NE(draw("FACE_HOT"), draw("FACE_MID"));
    EXPECT_NE(draw("FACE_MID"), draw("FACE_COOL"));
}

TEST(Assets, FanAnimationsReadBackFrameForFrame) {
    std::vector<std::unique_ptr<CMemorySurface>> frames;
    std::vector<const ISurface*> views;
    for (int f = 0; f < kFanFrames; ++f) {
        frames.push_back(std::make_unique<CMemorySurface>(kFanSize, kFanSize));
        DrawFanFrame(f, *frames.back());
        views.push_back(frames.back().get());
    }
    EXPECT_EQ(FanAnimationFile(1), "AniFan01.GIF");
    EXPECT_EQ(FanAnimationFile(5), "AniFan05.GIF");
    EXPECT_LT(FanAnimationDelay(1), FanAnimationDelay(5)); // 01 is the fastest
    Gif g;
    ASSERT_TRUE(ReadGif(GifFile(views, FanAnimationDelay(3)), g));
    EXPECT_EQ(g.width, kFanSize);
    EXPECT_EQ(g.loops, 0); // for ever
    ASSERT_EQ(g.frames.size(), static_cast<size_t>(kFanFrames));
    EXPECT_EQ(g.delays, std::vector<int>(kFanFrames, FanAnimationDelay(3)));
    for (int f = 0; f < kFanFrames; ++f) {
        size_t same = 0;
        for (int y = 0; y < kFanSize; ++y)
            for (int x = 0; x < kFanSize; ++x)
                same += g.frames[f][y * kFanSize + x] == frames[f]->Get(x, y);
        EXPECT_EQ(same, static_cast<size_t>(kFanSize * kFanSize)) << f;
        if (f > 0) {
            EXPECT_NE(g.frames[f], g.frames[f - 1]) << "the fan turns";
        }
    }
}

TEST(Assets, GifWriterHandlesLongRunsAndRefusesMixedSizes) {
    // Large flat areas make long codes: the code width must grow in step.
    CMemorySurface big(300, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            big.Set(x, y, static_cast<Pixel>(((x / 7 + y / 5) % 5) * 0x203040));
    Gif g;
    ASSERT_TRUE(ReadGif(GifFile({&big}, 0), g));
    ASSERT_EQ(g.frames.size(), 1u);
    for (int y = 0; y < 200; y += 13)
        for (int x = 0; x < 300; x += 11)
            ASSERT_EQ(g.frames[0][y * 300 + x], big.Get(x, y)) << x << "," << y;
    CMemorySurface small(10, 10);
    EXPECT_TRUE(GifFile({&big, &small}, 5).empty());
    EXPECT_TRUE(GifFile({}, 5).empty());
}

TEST(Assets, BmpIsBottomUpBgrWithPaddedRows) {
    CMemorySurface s(3, 2);
    s.Set(0, 0, 0x0000FF); // red, top left
    s.Set(2, 1, 0xFF0000); // blue, bottom right
    const std::vector<uint8_t> f = BmpFile(s);
    ASSERT_EQ(f.size(), 54u + 2 * 12);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[28], 24); // bits per pixel
    // Bottom row first: its last pixel is blue (B, G, R = FF, 0, 0).
    EXPECT_EQ(f[54 + 6], 0xFF);
    EXPECT_EQ(f[54 + 8], 0x00);
    // Top row second: its first pixel is red.
    EXPECT_EQ(f[54 + 12 + 0], 0x00);
    EXPECT_EQ(f[54 + 12 + 2], 0xFF);
}

} // namespace
