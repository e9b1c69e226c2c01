// The warning sounds, synthesised: seven short mono recordings (two sirens, a
// bird, a dog, a rooster, a sheep and a wolf) as complete RIFF WAVE files,
// embedded in the program as the WAVE resources "WAVE_WARNING1" to
// "WAVE_WARNING7" by the asset generator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zaza {

constexpr int kWarningSounds = 7;
constexpr int kSoundRate = 22050; // samples per second, 16-bit mono

// The caption of warning sound k (1 to 7) in the sound list.
const char* WarningSoundName(int k);
// The samples of warning sound k (1 to 7); empty for any other k.
std::vector<int16_t> SynthesiseWarning(int k);
// A RIFF WAVE file (PCM, 16-bit mono) of the samples.
std::vector<uint8_t> WaveFile(const std::vector<int16_t>& samples, int rate = kSoundRate);

} // namespace zaza
