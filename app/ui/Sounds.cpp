#include "app/ui/Sounds.h"

#include <algorithm>
#include <cmath>

namespace zaza {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = kSoundRate;

// A deterministic noise source, so that every build makes the same files.
class CNoise {
public:
    double Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
    }

private:
    uint32_t state_ = 0x2545F491u;
};

// A signal built by adding parts into a buffer of doubles, -1..1.
class CTrack {
public:
    explicit CTrack(double seconds) : s_(static_cast<size_t>(seconds * kRate), 0.0) {}
    size_t Size() const { return s_.size(); }
    double& operator[](size_t i) { return s_[i]; }

    // An oscillator whose frequency (Hz) and level follow functions of the
    // time t (seconds since the part's start), with harmonics of the given
    // relative levels, added from start for the given length.
    template <typename Freq, typename Level>
    void Tone(double start, double length, Freq freq, Level level,
              const std::vector<double>& harmonics = {1.0}) {
        double phase = 0;
        const size_t a = static_cast<size_t>(start * kRate);
        const size_t n = static_cast<size_t>(length * kRate);
        for (size_t i = 0; i < n && a + i < s_.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            phase += 2 * kPi * freq(t) / kRate;
            double v = 0;
            for (size_t h = 0; h < harmonics.size(); ++h)
                v += harmonics[h] * std::sin(phase * static_cast<double>(h + 1));
            s_[a + i] += level(t) * v;
        }
    }

    // Band-limited noise (a simple low-pass of white noise).
    template <typename Level>
    void Noise(double start, double length, double smoothing, Level level) {
        CNoise noise;
        double y = 0;
        const size_t a = static_cast<size_t>(start * kRate);
        const size_t n = static_cast<size_t>(length * kRate);
        for (size_t i = 0; i < n && a + i < s_.size(); ++i) {
            y += (noise.Next() - y) * smoothing;
            s_[a + i] += level(static_cast<double>(i) / kRate) * y;
        }
    }

    // Scales to the given peak and fades both ends in 10 ms, so that playing
    // the sound in a loop never clicks.
    std::vector<int16_t> Finish(double peak = 0.8) {
        double m = 1e-9;
        for (double v : s_)
            m = std::max(m, std::fabs(v));
        const size_t fade = static_cast<size_t>(0.010 * kRate);
        std::vector<int16_t> out(s_.size());
        for (size_t i = 0; i < s_.size(); ++i) {
            double g = peak / m;
            if (i < fade) g *= static_cast<double>(i) / fade;
            if (s_.size() - 1 - i < fade) g *= static_cast<double>(s_.size() - 1 - i) / fade;
            out[i] = static_cast<int16_t>(std::lround(std::clamp(s_[i] * g, -1.0, 1.0) * 32767));
        }
        return out;
    }

private:
    std::vector<double> s_;
};

// A smooth rise and fall over a syllable of the given length.
double Envelope(double t, double length, double attack, double release) {
    if (t < 0 || t > length) return 0;
    if (t < attack) return t / attack;
    if (t > length - release) return std::max(0.0, (length - t) / release);
    return 1;
}

std::vector<int16_t> Siren1() {
    // A wailing siren: the pitch swings slowly between 600 and 1300 Hz.
    CTrack tr(2.0);
    tr.Tone(
        0, 2.0, [](double t) { return 950 - 350 * std::cos(2 * kPi * t / 1.0); },
        [](double) { return 1.0; }, {1.0, 0.35, 0.15});
    return tr.Finish();
}

std::vector<int16_t> Siren2() {
    // A two-tone siren: 660 and 880 Hz alternating every 0.4 s.
    CTrack tr(1.6);
    for (int i = 0; i < 4; ++i) {
        const double f = i % 2 ? 880 : 660;
        tr.Tone(
            i * 0.4, 0.4, [f](double) { return f; },
            [](double t) { return Envelope(t, 0.4, 0.005, 0.005); }, {1.0, 0.0, 0.33, 0.0, 0.2});
    }
    return tr.Finish();
}

std::vector<int16_t> Bird() {
    // A song bird: quick rising chirps, then a falling trill.
    CTrack tr(1.3);
    for (int i = 0; i < 4; ++i)
        tr.Tone(
            0.05 + i * 0.16, 0.09, [](double t) { return 2600 + 24000 * t; },
            [](double t) { return Envelope(t, 0.09, 0.01, 0.03); }, {1.0, 0.1});
    tr.Tone(
        0.75, 0.5, [](double t) { return 4200 - 1600 * t + 500 * std::sin(2 * kPi * 28 * t); },
        [](double t) {
            return Envelope(t, 0.5, 0.02, 0.15) * (0.6 + 0.4 * std::sin(2 * kPi * 28 * t));
        },
        {1.0, 0.15});
    return tr.Finish(0.7);
}

std::vector<int16_t> Dog() {
    // Two barks: a harsh voiced burst whose pitch drops, with breath noise.
    CTrack tr(1.0);
    for (double start : {0.05, 0.45}) {
        tr.Tone(
            start, 0.22, [](double t) { return 520 - 900 * t; },
            [](double t) { return Envelope(t, 0.22, 0.008, 0.12); },
            {1.0, 0.8, 0.6, 0.45, 0.3, 0.2, 0.12});
        tr.Noise(start, 0.2, 0.35, [](double t) { return 0.5 * Envelope(t, 0.2, 0.004, 0.15); });
    }
    return tr.Finish();
}

std::vector<int16_t> Rooster() {
    // Cock-a-doodle-doo: three short calls and a long one that rises and falls.
    CTrack tr(1.9);
    const struct {
        double start, length, f0, f1;
    } calls[] = {{0.02, 0.18, 560, 620},
                 {0.24, 0.14, 640, 700},
                 {0.42, 0.22, 700, 820},
                 {0.70, 1.1, 820, 0}};
    const std::vector<double> voice{1.0, 0.7, 0.5, 0.35, 0.2, 0.12};
    for (const auto& c : calls) {
        if (c.f1 > 0)
            tr.Tone(
                c.start, c.length, [c](double t) { return c.f0 + (c.f1 - c.f0) * t / c.length; },
                [c](double t) { return Envelope(t, c.length, 0.02, 0.04); }, voice);
        else
            tr.Tone(
                c.start, c.length,
                [c](double t) {
                    return c.f0 + 180 * std::sin(kPi * t / c.length) - 250 * (t / c.length) +
                           12 * std::sin(2 * kPi * 7 * t);
                },
                [c](double t) { return Envelope(t, c.length, 0.04, 0.35); }, voice);
    }
    return tr.Finish();
}

std::vector<int16_t> Sheep() {
    // Baa: a nasal voice near 300 Hz with the bleat's fast wobble.
    CTrack tr(1.2);
    tr.Tone(
        0.05, 1.05, [](double t) { return 300 + 25 * std::sin(kPi * t / 1.05) - 20 * t; },
        [](double t) {
            return Envelope(t, 1.05, 0.06, 0.3) * (0.65 + 0.35 * std::sin(2 * kPi * 22 * t));
        },
        {0.6, 1.0, 0.8, 0.5, 0.35, 0.25, 0.15, 0.1});
    return tr.Finish();
}

std::vector<int16_t> Wolf() {
    // A howl: a pure tone that glides up, holds with a slight waver, and sinks.
    CTrack tr(2.2);
    tr.Tone(
        0.05, 2.1,
        [](double t) {
            const double glide = t < 0.5   ? 380 + 360 * t / 0.5
                                 : t < 1.5 ? 740
                                           : 740 - 260 * (t - 1.5) / 0.6;
            return glide + 6 * std::sin(2 * kPi * 5 * t);
        },
        [](double t) { return Envelope(t, 2.1, 0.25, 0.5); }, {1.0, 0.12, 0.05});
    return tr.Finish();
}

void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

void PutTag(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(tag[i]));
}

} // namespace

const char* WarningSoundName(int k) {
    static const char* const names[kWarningSounds] = {"Siren1",  "Siren2", "Bird", "Dog",
                                                      "Rooster", "Sheep",  "Wolf"};
    return k >= 1 && k <= kWarningSounds ? names[k - 1] : "";
}

std::vector<int16_t> SynthesiseWarning(int k) {
    switch (k) {
    case 1:
        return Siren1();
    case 2:
        return Siren2();
    case 3:
        return Bird();
    case 4:
        return Dog();
    case 5:
        return Rooster();
    case 6:
        return Sheep();
    case 7:
        return Wolf();
    default:
        return {};
    }
}

std::vector<uint8_t> WaveFile(const std::vector<int16_t>& samples, int rate) {
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> b;
    b.reserve(44 + data);
    PutTag(b, "RIFF");
    Put32(b, 36 + data);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1); // PCM
    Put16(b, 1); // mono
    Put32(b, static_cast<uint32_t>(rate));
    Put32(b, static_cast<uint32_t>(rate) * 2);
    Put16(b, 2);  // block align
    Put16(b, 16); // bits per sample
    PutTag(b, "data");
    Put32(b, data);
    for (int16_t s : samples)
        Put16(b, static_cast<uint16_t>(s));
    return b;
}

} // namespace zaza
