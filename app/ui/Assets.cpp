#include "app/ui/Assets.h"

#include <cmath>
#include <cstdio>

namespace zaza {

namespace {

constexpr double kPi = 3.14159265358979323846;

constexpr Pixel C(int r, int g, int b) {
    return static_cast<Pixel>(r) | static_cast<Pixel>(g) << 8 | static_cast<Pixel>(b) << 16;
}

// The window's background grey, behind every small picture.
constexpr Pixel kFace = C(239, 239, 239);

void Disc(ISurface& s, double cx, double cy, double r, Pixel colour) {
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            if (dx * dx + dy * dy <= r * r) s.Set(x, y, colour);
        }
}

// A ball lit from the top left: the colour darkens towards the lower right.
void Ball(ISurface& s, Pixel base, double light) {
    const double cx = s.Width() / 2.0, cy = s.Height() / 2.0, r = s.Width() / 2.0 - 0.5;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            if (dx * dx + dy * dy > r * r) continue;
            const double hx = x + 0.5 - cx * 0.7, hy = y + 0.5 - cy * 0.7;
            const double shade = std::max(0.0, 1.0 - std::sqrt(hx * hx + hy * hy) / (2 * r));
            auto ch = [&](int shift) {
                const double v =
                    ((base >> shift) & 0xFF) * (0.55 + 0.45 * shade) + 255 * light * shade * shade;
                return static_cast<int>(std::min(255.0, v));
            };
            s.Set(x, y, C(ch(0), ch(8), ch(16)));
        }
}

void Face(ISurface& s, Pixel colour, int mouth) {
    s.Fill(0, 0, s.Width(), s.Height(), kFace);
    Disc(s, 8, 8, 7.5, C(0, 0, 0));
    Disc(s, 8, 8, 6.5, colour);
    s.Fill(5, 5, 7, 7, C(0, 0, 0));
    s.Fill(10, 5, 12, 7, C(0, 0, 0));
    // mouth: 1 smile, 0 straight, -1 frown
    const Pixel ink = C(0, 0, 0);
    if (mouth == 0) {
        s.Fill(5, 11, 11, 12, ink);
        return;
    }
    const int middle = mouth > 0 ? 11 : 10, corner = mouth > 0 ? 10 : 11;
    s.Fill(6, middle, 10, middle + 1, ink);
    s.Set(5, corner, ink);
    s.Set(10, corner, ink);
}

void Gradient(ISurface& s, Pixel from, Pixel to) {
    for (int x = 0; x < s.Width(); ++x) {
        const double t = s.Width() > 1 ? static_cast<double>(x) / (s.Width() - 1) : 0;
        auto ch = [&](int shift) {
            return static_cast<int>(((from >> shift) & 0xFF) * (1 - t) +
                                    ((to >> shift) & 0xFF) * t + 0.5);
        };
        for (int y = 0; y < s.Height(); ++y) {
            // a soft highlight along the top third
            const double lift = y < s.Height() / 3 ? 1.15 : 1.0;
            auto lit = [&](int v) { return std::min(255, static_cast<int>(v * lift)); };
            s.Set(x, y, C(lit(ch(0)), lit(ch(8)), lit(ch(16))));
        }
    }
}

void Thermometer(ISurface& s) {
    s.Fill(0, 0, 16, 16, kFace);
    s.Fill(6, 1, 10, 11, C(64, 64, 64));
    s.Fill(7, 2, 9, 11, C(255, 255, 255));
    s.Fill(7, 6, 9, 12, C(220, 0, 0));
    Disc(s, 8, 12.5, 3.5, C(64, 64, 64));
    Disc(s, 8, 12.5, 2.5, C(220, 0, 0));
}

void Lightning(ISurface& s) {
    s.Fill(0, 0, 16, 16, kFace);
    const int pts[][2] = {{10, 0}, {4, 8}, {8, 8}, {5, 15}, {12, 6}, {8, 6}, {10, 0}};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // inside the bolt polygon (even-odd rule)
            bool in = false;
            for (int i = 0, j = 6; i < 7; j = i++) {
                const double xi = pts[i][0], yi = pts[i][1], xj = pts[j][0], yj = pts[j][1];
                if ((yi > y + 0.5) != (yj > y + 0.5) &&
                    x + 0.5 < (xj - xi) * (y + 0.5 - yi) / (yj - yi) + xi)
                    in = !in;
            }
            if (in) s.Set(x, y, C(240, 200, 0));
        }
}

// A fan of four blades turned by the given angle, on the window grey.
void Fan(ISurface& s, double angle) {
    const double c = s.Width() / 2.0, r = s.Width() / 2.0 - 1;
    s.Fill(0, 0, s.Width(), s.Height(), kFace);
    Disc(s, c, c, r, C(96, 96, 96));
    Disc(s, c, c, r - 2, C(40, 44, 52));
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            const double dx = x + 0.5 - c, dy = y + 0.5 - c;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d > r - 3 || d < r * 0.22) continue;
            // A blade is a swept sector: wider at the rim.
            double a = std::atan2(dy, dx) - angle - d / r * 0.9;
            a = std::fmod(a + 8 * kPi, kPi / 2);
            if (a < kPi / 2 * (0.30 + 0.25 * d / r))
                s.Set(x, y, d > r * 0.8 ? C(150, 190, 235) : C(110, 160, 220));
        }
    Disc(s, c, c, r * 0.22, C(200, 200, 200));
    Disc(s, c, c, r * 0.10, C(120, 120, 120));
}

struct PictureEntry {
    const char* name;
    int width, height;
    void (*draw)(ISurface&);
};

void DrawGrid(ISurface& s) {
    s.Fill(0, 0, s.Width(), s.Height(), kGridBack);
    for (int x = kGridStep - 1; x < s.Width(); x += kGridStep)
        s.Line(x, 0, x, s.Height(), kGridLine);
    for (int y = kGridStep - 1; y < s.Height(); y += kGridStep)
        s.Line(0, y, s.Width(), y, kGridLine);
}

// Title buttons: About (blue), Hide (amber), Exit (red); hover brighter.
template <int Index, int Hover> void DrawBallN(ISurface& s) {
    static const Pixel colours[3] = {C(40, 90, 200), C(230, 160, 20), C(210, 40, 40)};
    s.Fill(0, 0, s.Width(), s.Height(), kFace);
    Ball(s, colours[Index], Hover ? 0.55 : 0.25);
    if (Hover) {
        // the button's sign shows while the pointer is on it
        const int m = s.Width() / 2;
        const Pixel ink = C(255, 255, 255);
        if (Index == 0) {
            s.Fill(m - 1, m - 3, m + 1, m - 1, ink);
            s.Fill(m - 1, m, m + 1, m + 4, ink);
        } else if (Index == 1) {
            s.Fill(m - 3, m + 1, m + 3, m + 3, ink);
        } else {
            s.Line(m - 3, m - 3, m + 3, m + 3, ink);
            s.Line(m + 2, m - 3, m - 4, m + 3, ink);
        }
    }
}

void DrawFaceHot(ISurface& s) {
    Face(s, C(240, 60, 40), -1);
}
void DrawFaceMid(ISurface& s) {
    Face(s, C(250, 210, 40), 0);
}
void DrawFaceCool(ISurface& s) {
    Face(s, C(80, 170, 250), 1);
}
void DrawTempBar(ISurface& s) {
    Gradient(s, C(40, 120, 230), C(230, 40, 30));
}
void DrawFanBar(ISurface& s) {
    Gradient(s, C(30, 150, 60), C(90, 220, 110));
}
void DrawFanBarOrange(ISurface& s) {
    Gradient(s, C(230, 120, 20), C(255, 180, 60));
}
void DrawTempIndex(ISurface& s) {
    // a downward pointer above the bar
    s.Fill(0, 0, s.Width(), s.Height(), kFace);
    for (int y = 0; y < s.Height(); ++y)
        s.Fill(y / 2, y, s.Width() - y / 2, y + 1, C(40, 40, 40));
}
void DrawTempLimit(ISurface& s) {
    s.Fill(0, 0, s.Width(), s.Height(), C(200, 0, 0));
    s.Line(0, 0, 0, s.Height(), C(120, 0, 0));
}
void DrawFanSmall(ISurface& s) {
    Fan(s, 0.3);
}
void DrawCheck0(ISurface& s) {
    s.Fill(0, 0, 13, 13, C(128, 128, 128));
    s.Fill(1, 1, 12, 12, C(255, 255, 255));
}
void DrawCheck1(ISurface& s) {
    DrawCheck0(s);
    for (int i = 0; i < 3; ++i) {
        s.Line(3, 5 + i, 5, 7 + i, C(0, 0, 128));
        s.Line(5, 7 + i, 10, 2 + i, C(0, 0, 128));
    }
}
void DrawStopped(ISurface& s) {
    Fan(s, 0);
    for (int i = -1; i <= 1; ++i) {
        s.Line(6, 6 + i, s.Width() - 6, s.Height() - 6 + i, C(220, 0, 0));
        s.Line(s.Width() - 6, 6 + i, 6, s.Height() - 6 + i, C(220, 0, 0));
    }
}

const PictureEntry kPictures[] = {
    {"PIC_GRID", kGridWidth, kGridHeight, DrawGrid},
    {"PIC_BALL_00", 13, 13, DrawBallN<0, 0>},
    {"PIC_BALL_01", 13, 13, DrawBallN<0, 1>},
    {"PIC_BALL_10", 13, 13, DrawBallN<1, 0>},
    {"PIC_BALL_11", 13, 13, DrawBallN<1, 1>},
    {"PIC_BALL_20", 13, 13, DrawBallN<2, 0>},
    {"PIC_BALL_21", 13, 13, DrawBallN<2, 1>},
    {"FACE_HOT", 16, 16, DrawFaceHot},
    {"FACE_MID", 16, 16, DrawFaceMid},
    {"FACE_COOL", 16, 16, DrawFaceCool},
    {"PIC_TEMPBAR", 200, 8, DrawTempBar},
    {"PIC_FANBAR", 200, 8, DrawFanBar},
    {"PIC_FANBAR_ORA", 200, 8, DrawFanBarOrange},
    {"PIC_TEMPINDEX", 9, 6, DrawTempIndex},
    {"PIC_TEMPLIMIT", 2, 12, DrawTempLimit},
    {"PIC_THEMO_S", 16, 16, Thermometer},
    {"PIC_FAN_S", 16, 16, DrawFanSmall},
    {"PIC_VOLT_S", 16, 16, Lightning},
    {"PIC_CHECK_0", 13, 13, DrawCheck0},
    {"PIC_CHECK_1", 13, 13, DrawCheck1},
    {"PIC_FAN_STOPPED", kFanSize, kFanSize, DrawStopped},
};

const PictureEntry* Find(const std::string& name) {
    for (const PictureEntry& p : kPictures)
        if (name == p.name) return &p;
    return nullptr;
}

} // namespace

const std::vector<std::string>& PictureNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const PictureEntry& p : kPictures)
            n.push_back(p.name);
        return n;
    }();
    return names;
}

bool PictureSize(const std::string& name, int& width, int& height) {
    const PictureEntry* p = Find(name);
    if (!p) return false;
    width = p->width;
    height = p->height;
    return true;
}

void DrawPicture(const std::string& name, ISurface& s) {
    if (const PictureEntry* p = Find(name)) p->draw(s);
}

std::string FanAnimationFile(int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "AniFan%02d.GIF", n);
    return buf;
}

int FanAnimationDelay(int n) {
    static const int delays[kFanAnimations] = {2, 4, 7, 11, 18};
    return n >= 1 && n <= kFanAnimations ? delays[n - 1] : 10;
}

void DrawFanFrame(int frame, ISurface& s) {
    // Eight frames turn the four-bladed fan by a quarter: one blade's spacing.
    Fan(s, kPi / 2 * frame / kFanFrames);
}

} // namespace zaza
