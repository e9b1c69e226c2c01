#include "app/readings/WarningSound.h"

#include "app/ui/Controls.h"
#include "app/model/Product.h"
#include "app/model/Settings.h"
#include "app/ui/Sounds.h"
#include "app/shell/AppShell.h"
#include "os/Os.h"

#include <fstream>

namespace zaza {

namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

bool Tag(const std::vector<uint8_t>& b, size_t at, const char* tag) {
    for (int i = 0; i < 4; ++i)
        if (b[at + i] != static_cast<uint8_t>(tag[i])) return false;
    return true;
}

constexpr const char* kEmbeddedPrefix = "WAVE_WARNING";

} // namespace

std::string WaveImageProblem(const std::vector<uint8_t>& image) {
    if (image.size() < 12 || !Tag(image, 0, "RIFF") || !Tag(image, 8, "WAVE"))
        return "it is not a WAVE sound file";
    // The RIFF size may claim less than the file holds, never more.
    const uint64_t riffEnd = 8ull + Le32(image, 4);
    const size_t end = riffEnd < image.size() ? static_cast<size_t>(riffEnd) : image.size();
    if (riffEnd > image.size()) return "the file is cut short";
    bool format = false, data = false;
    size_t at = 12;
    while (at + 8 <= end) {
        const uint64_t size = Le32(image, at + 4);
        const uint64_t body = at + 8ull;
        if (body + size > end) return "the file is cut short";
        if (Tag(image, at, "fmt ")) {
            if (size < 16) return "its format description is damaged";
            const uint16_t channels = Le16(image, static_cast<size_t>(body) + 2);
            const uint32_t rate = Le32(image, static_cast<size_t>(body) + 4);
            const uint16_t block = Le16(image, static_cast<size_t>(body) + 12);
            if (channels == 0 || rate == 0 || block == 0)
                return "its format description is damaged";
            format = true;
        } else if (Tag(image, at, "data")) {
            if (!format) return "its format description is missing";
            data = true;
        }
        at = static_cast<size_t>(body + size + (size & 1)); // chunks are word-aligned
    }
    if (!format) return "its format description is missing";
    if (!data) return "it holds no sound";
    return std::string();
}

bool ReadSoundFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string& why) {
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    if (!f) {
        why = "it cannot be read";
        return false;
    }
    const std::streamoff size = f.tellg();
    if (size < 0) {
        why = "it cannot be read";
        return false;
    }
    if (static_cast<uint64_t>(size) > maxBytes) {
        why = "it is larger than " + std::to_string(maxBytes >> 20) + " MB";
        return false;
    }
    std::vector<uint8_t> b(static_cast<size_t>(size));
    f.seekg(0);
    if (size > 0 && !f.read(reinterpret_cast<char*>(b.data()), size)) {
        why = "it cannot be read";
        return false;
    }
    bytes.swap(b);
    return true;
}

CWarningSound::CWarningSound(CForm& frm, CSettings& settings, IAppShell& shell)
    : frm_(frm), settings_(settings), shell_(shell) {}

CWarningSound::~CWarningSound() {
    // The system must not go on reading the image this object frees.
    if (started_) shell_.StopSound();
}

void CWarningSound::Attach() {
    if (CControl* list = frm_.Find("cboSelectWave"))
        list->Click = [this] { cboSelectWave_Click(); };
}

void CWarningSound::WarningSound_Play(bool on) {
    if (on && !image_.empty()) {
        shell_.PlaySoundImage(image_, kWarningSoundFlags);
        started_ = true;
    } else {
        shell_.StopSound();
        started_ = false;
    }
}

void CWarningSound::Replace(std::vector<uint8_t> image, const std::string& path) {
    if (started_) {
        shell_.StopSound();
        started_ = false;
    }
    image_.swap(image);
    imagePath_ = path;
}

bool CWarningSound::LoadEmbedded(int k) {
    std::vector<uint8_t> image =
        shell_.LoadResourceBytes(kEmbeddedPrefix + std::to_string(k), "WAVE");
    if (image.empty()) return false;
    Replace(std::move(image), std::string());
    return true;
}

bool CWarningSound::LoadFile(const std::string& path) {
    std::vector<uint8_t> image;
    std::string why;
    if (ReadSoundFile(path, kMaxSoundFileBytes, image, why)) why = WaveImageProblem(image);
    if (!why.empty()) {
        os::Os().ShowMessage("The file \"" + path + "\" cannot be used as the warning sound: " +
                                 why + ".\r\nThe warning sound stays as it was.",
                             kProductName);
        return false;
    }
    Replace(std::move(image), path);
    return true;
}

void CWarningSound::FallBack(CControl& list) {
    // Back to the entry whose sound is loaded, or else to the one before
    // "Customize...", which loads its own.
    list.SetListIndex(current_ >= 0 && current_ < kCustomSound ? current_ : kCustomSound - 1);
}

void CWarningSound::cboSelectWave_Click() {
    CControl* list = frm_.Find("cboSelectWave");
    if (!list) return;
    const int index = list->ListIndex();
    if (index < 0 || index >= kSoundChoices) return;
    if (index < kCustomSound) {
        if (!LoadEmbedded(index + 1)) return;
        if (!settings_.Get(keys::kGeneral, keys::kWavePath).empty())
            settings_.Delete(keys::kGeneral, keys::kWavePath);
    } else {
        std::string path = settings_.Get(keys::kGeneral, keys::kWavePath);
        if (path.empty() || !os::Os().FileExists(path)) {
            const FileDialogRequest request{kWaveDialogTitle, kWaveDialogFilter,
                                            os::Os().SpecialFolderPath(kDocumentsFolder)};
            path.clear();
            if (!shell_.OpenFileDialog(frm_, request, path) || path.empty()) {
                list->SetListIndex(kCustomSound - 1);
                return;
            }
        }
        if (!LoadFile(path)) {
            FallBack(*list);
            return;
        }
        settings_.Save(keys::kGeneral, keys::kWavePath, path);
    }
    current_ = index;
    settings_.SaveInt(keys::kGeneral, keys::kWaveFile, index + 1);
}

} // namespace zaza
