#include "environment/CVeltoMotherboardW.h"

#include "environment/CVeltoMotherboard.h"
#include "environment/MotherboardCore.h"
#include "hwaccess/BusLock.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

using Readings = mbcore::Readings<_ENVIRONMENTDATAW_>;

// Runs one of the 8-bit BIOS text operations and hands its bytes on as
// UTF-16 characters, one for one, so that what fits and what is cleared
// stays the same: the operation either leaves its buffer alone (BIOS not
// readable) or clears all of it before copying. The text is at most 80
// bytes, so a scratch buffer of more than that answers as the caller's
// would, however large.
constexpr int kBiosScratch = 128;

int WidenBiosText(int (*op)(char*, int), char16_t* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    const int scratch = std::min(size, kBiosScratch);
    std::vector<char> text(static_cast<size_t>(scratch), '\x01');
    const int r = op(text.data(), scratch);
    if (r == 1 || text.back() == '\0') {
        std::fill(buffer, buffer + size, u'\0');
        for (int i = 0; i < scratch; ++i)
            buffer[i] =
                static_cast<char16_t>(static_cast<unsigned char>(text[static_cast<size_t>(i)]));
    }
    return r;
}

} // namespace

int CVeltoMotherboardW::GetModelName(char16_t* buffer, int size) {
    return WidenBiosText(&CVeltoMotherboard::GetModelName, buffer, size);
}

int CVeltoMotherboardW::GetModelVersion(char16_t* buffer, int size) {
    return WidenBiosText(&CVeltoMotherboard::GetModelVersion, buffer, size);
}

int CVeltoMotherboardW::GetModelDate(char16_t* buffer, int size) {
    return WidenBiosText(&CVeltoMotherboard::GetModelDate, buffer, size);
}

int CVeltoMotherboardW::IsVeltoModel() {
    return CVeltoMotherboard::IsVeltoModel();
}

void CVeltoMotherboardW::DatabasePath(char16_t* buffer, int size) {
    if (!buffer || size <= 0) return;
    std::u16string path;
    if (!DatabaseOverride(path) || path.empty()) {
        path = ModuleFileName();
        const size_t cut = path.find_last_of(u"\\/");
        path.erase(cut == std::u16string::npos ? 0 : cut + 1);
        path += u"QuarnEnv.ini";
    }
    std::fill(buffer, buffer + size, u'\0');
    if (path.size() + 1 <= static_cast<size_t>(size)) std::copy(path.begin(), path.end(), buffer);
}

CVeltoMotherboardW::CVeltoMotherboardW()
    : m_parser(nullptr), m_fanChip(nullptr), m_tempChip(nullptr), m_vinChip(nullptr) {
    char16_t path[260];
    DatabasePath(path, 260);
    Construct(path);
}

CVeltoMotherboardW::CVeltoMotherboardW(const char16_t* databasePath)
    : m_parser(nullptr), m_fanChip(nullptr), m_tempChip(nullptr), m_vinChip(nullptr) {
    Construct(databasePath);
}

void CVeltoMotherboardW::Construct(const char16_t* databasePath) {
    m_parser = new CEnvParserW();
    m_parser->Start(databasePath);
    if (const _ENVIRONMENTDATAW_* r = Record()) {
        m_fanChip = mbcore::CreateChip(r->FanChip);
        m_tempChip = mbcore::CreateChip(r->TempChip);
        m_vinChip = mbcore::CreateChip(r->VinChip);
    }
    InitHardware();
}

CVeltoMotherboardW::~CVeltoMotherboardW() {
    delete m_fanChip;
    delete m_tempChip;
    delete m_vinChip;
    m_fanChip = m_tempChip = m_vinChip = nullptr;
    delete m_parser;
    m_parser = nullptr;
}

const _ENVIRONMENTDATAW_* CVeltoMotherboardW::Record() const {
    return m_parser ? m_parser->ReadEnvData() : nullptr;
}

void CVeltoMotherboardW::InitHardware() {
    // One hold for every fan's divisor and modes (see CVeltoMotherboard).
    CBusGuard bus(Bus::SuperIo);
    Readings::InitHardware(m_fanChip, Record(), kInitialDivisor);
}

int CVeltoMotherboardW::GetFanHwMonitorChip() {
    const _ENVIRONMENTDATAW_* r = Record();
    return r ? mbcore::ChipCode(r->FanChip) : -1;
}

int CVeltoMotherboardW::GetTemperatureHwMonitorChip() {
    const _ENVIRONMENTDATAW_* r = Record();
    return r ? mbcore::ChipCode(r->TempChip) : -1;
}

int CVeltoMotherboardW::GetVoltageHwMonitorChip() {
    const _ENVIRONMENTDATAW_* r = Record();
    return r ? mbcore::ChipCode(r->VinChip) : -1;
}

int CVeltoMotherboardW::MaxDuty() {
    const _ENVIRONMENTDATAW_* r = Record();
    return r ? mbcore::MaxDuty(r->FanChip) : 0;
}

int CVeltoMotherboardW::GetFanSpeed(int fan, char16_t* label) {
    const _ENVIRONMENTDATAW_* r = Record();
    if (!m_fanChip || !r || fan < 1 || fan > kEnvFanCount) return -1;
    const int pin = static_cast<int>(r->FanPin[fan - 1]);
    // The divisor search and the samples are one board operation: one hold
    // of the bus.
    CBusGuard bus(Bus::SuperIo);
    if (!bus) {
        mbcore::CopyLabel(label, r->FanLabel[fan - 1]);
        return -1;
    }
    int divisor = kInitialDivisor;
    m_fanChip->SetFanDivisor(pin, divisor);
    mbcore::CopyLabel(label, r->FanLabel[fan - 1]);

    // A failed reading leaves rpm at -1 and so never counts as a reading
    // of 0 below.
    int rpm = -1, unused = 0;
    if (m_fanChip->GetFanSpeed(pin, &rpm, &unused) < 0) {
        // The counter overflowed: the fan is too slow for the divisor.
        for (int step = 0; step < kDivisorSteps; ++step) {
            divisor *= 2;
            if (divisor > kHighestDivisor) break;
            m_fanChip->SetFanDivisor(pin, divisor);
        }
    }
    for (int step = 0; step < kDivisorSteps && rpm == 0; ++step) {
        divisor /= 2;
        if (divisor < kLowestDivisor) break;
        m_fanChip->SetFanDivisor(pin, divisor);
    }

    // A failed read among the three gives no reading to compare.
    int smallest = INT_MAX;
    int result = -1;
    for (int i = 0; i < kFanSamples; ++i) {
        int sample = -1;
        result = m_fanChip->GetFanSpeed(pin, &sample, &unused);
        if (result == 1) smallest = std::min(smallest, sample);
    }
    return result < 0 || smallest == INT_MAX ? -1 : smallest;
}

int CVeltoMotherboardW::SetFanSpeed(int fan, int value) {
    return Readings::SetFanSpeed(m_fanChip, Record(), fan, value);
}

double CVeltoMotherboardW::GetTemperatureC(int index, char16_t* label) {
    return Readings::GetTemperatureC(m_tempChip, Record(), index, label);
}

double CVeltoMotherboardW::GetTemperatureF(int index, char16_t* label) {
    return GetTemperatureC(index, label) * 1.8 + 32.0;
}

double CVeltoMotherboardW::GetVoltage(int index, char16_t* label) {
    return Readings::GetVoltage(m_vinChip, Record(), index, label);
}

int CVeltoMotherboardW::SetFanMode(int fan, int mode) {
    CBusGuard bus(Bus::SuperIo);
    return Readings::SetFanMode(m_fanChip, Record(), fan, mode);
}

int CVeltoMotherboardW::GetFanMode(int fan) {
    return Readings::GetFanMode(m_fanChip, Record(), fan);
}
