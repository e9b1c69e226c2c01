// The warning sound: the chosen recording held in memory as a whole WAVE
// file, played looping while any reading is outside its limits, and the
// choice of it in the sound list cboSelectWave (seven embedded sounds or a
// WAVE file of the user's own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zaza {

class CControl;
class CForm;
class CSettings;
class IAppShell;

// The sound list's entries; the last one asks for a file of the user's own.
constexpr int kSoundChoices = 8;
constexpr int kCustomSound = 7; // list index of "Customize..."
// The dialog for a sound file of the user's own.
constexpr const char* kWaveDialogTitle = "Select WAVE File...";
constexpr const char* kWaveDialogFilter = "Wave File (*.WAV)|*.Wav";
constexpr int kDocumentsFolder = 12; // shell special folder: the user's documents
// The looping play of the warning: asynchronous, from memory, looping, a
// sound already playing left alone.
constexpr unsigned kWarningSoundFlags = 0x1D;
// A sound file is read whole into memory; a larger one is refused.
constexpr size_t kMaxSoundFileBytes = 32u << 20;

// Why a file cannot be a warning sound; empty for a usable WAVE image: a
// RIFF "WAVE" file whose chunks lie inside it, with a format chunk (at least
// 16 bytes, a channel count, rate and block size above 0) and a data chunk.
std::string WaveImageProblem(const std::vector<uint8_t>& image);
// Reads a whole file of at most maxBytes; false with the reason otherwise.
bool ReadSoundFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string& why);

class CWarningSound {
public:
    // The form holds cboSelectWave; all three must outlive the object.
    CWarningSound(CForm& frm, CSettings& settings, IAppShell& shell);
    ~CWarningSound();
    CWarningSound(const CWarningSound&) = delete;
    CWarningSound& operator=(const CWarningSound&) = delete;

    // Installs the sound list's Click (before the settings select an entry).
    void Attach();

    // On: plays the current sound looping unless one is playing already;
    // off: stops any sound.
    void WarningSound_Play(bool on);
    // The sound list's choice: loads the entry's sound and saves the choice.
    void cboSelectWave_Click();

    const std::vector<uint8_t>& Image() const { return image_; }
    // The file the current sound came from; empty for an embedded one.
    const std::string& ImagePath() const { return imagePath_; }

private:
    // Makes the image the current sound; a sound playing from the old
    // image is stopped first (it plays from that memory).
    void Replace(std::vector<uint8_t> image, const std::string& path);
    bool LoadEmbedded(int k);
    // Reads and checks a file; tells the user and returns false when it
    // cannot be used.
    bool LoadFile(const std::string& path);
    // Moves the list back to an entry that loads without asking.
    void FallBack(CControl& list);

    CForm& frm_;
    CSettings& settings_;
    IAppShell& shell_;
    std::vector<uint8_t> image_;
    std::string imagePath_;
    int current_ = -1; // the list entry whose sound is loaded
    bool started_ = false;
};

} // namespace zaza
