#include "environment/CVeltoMotherboard.h"

#include "environment/MotherboardCore.h"
#include "hwaccess/BusLock.h"
#include "hwaccess/Hal.h"
#include "os/Os.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using mbcore::ChipCode;
using mbcore::CopyLabel;
using mbcore::CreateChip;
using Readings = mbcore::Readings<_ENVIRONMENTDATA_>;

// Fan inputs each chip can drive.
struct ControllableRow {
    uint32_t chipId;
    uint32_t first, last;
};
constexpr ControllableRow kControllable[] = {
    {0x0021, 0x10104, 0x10105}, {0x0060, 0x10303, 0x10304}, {0x0080, 0x10204, 0x10205},
    {0x0090, 0x10404, 0x10406}, {0x8541, 0x10504, 0x10506}, {0x8705, 0x10604, 0x10606},
    {0x8712, 0x10704, 0x10706},
};

// BIOS identification text: 80 bytes at 0xFE0C1, read one byte at a time.
constexpr uint32_t kBiosText = 0xFE0C1;
constexpr int kBiosLength = 80;
constexpr int kModelLimit = 77;

bool ReadBios(uint8_t (&text)[kBiosLength]) {
    for (int i = 0; i < kBiosLength; ++i)
        if (!HalGetMemoryValByte(kBiosText + static_cast<uint32_t>(i), &text[i])) return false;
    return true;
}

// Where the model ends: the first p below 77 with space, 'R', any, '.'.
int ModelEnd(const uint8_t (&text)[kBiosLength]) {
    for (int p = 0; p < kModelLimit; ++p)
        if (text[p] == ' ' && text[p + 1] == 'R' && text[p + 3] == '.') return p;
    return kModelLimit;
}

// Copies text[from, to) with its NUL when it fits; else clears the buffer.
int CopyField(char* buffer, int size, const uint8_t* text, int from, int to) {
    if (!buffer || size <= 0) return 0;
    std::memset(buffer, 0, static_cast<size_t>(size));
    const int n = std::max(0, to - from);
    if (n + 1 > size) return 0;
    std::memcpy(buffer, text + from, static_cast<size_t>(n));
    return 1;
}

int NextSpace(const uint8_t (&text)[kBiosLength], int from) {
    int i = from;
    while (i < kBiosLength && text[i] != ' ')
        ++i;
    return i;
}

} // namespace

int CVeltoMotherboard::GetModelName(char* buffer, int size) {
    uint8_t text[kBiosLength];
    if (!buffer || size <= 0 || !ReadBios(text)) return 0;
    return CopyField(buffer, size, text, 0, ModelEnd(text));
}

int CVeltoMotherboard::GetModelVersion(char* buffer, int size) {
    uint8_t text[kBiosLength];
    if (!buffer || size <= 0 || !ReadBios(text)) return 0;
    const int from = std::min(ModelEnd(text) + 1, kBiosLength);
    return CopyField(buffer, size, text, from, NextSpace(text, from));
}

int CVeltoMotherboard::GetModelDate(char* buffer, int size) {
    uint8_t text[kBiosLength];
    if (!buffer || size <= 0 || !ReadBios(text)) return 0;
    const int versionEnd = NextSpace(text, std::min(ModelEnd(text) + 1, kBiosLength));
    const int from = std::min(versionEnd + 1, kBiosLength);
    return CopyField(buffer, size, text, from, NextSpace(text, from));
}

int CVeltoMotherboard::IsVeltoModel() {
    uint8_t text[kBiosLength];
    if (!ReadBios(text)) return 0;
    char s[kBiosLength + 1];
    std::memcpy(s, text, kBiosLength);
    s[kBiosLength] = '\0';
    return std::strstr(s, "Velto") ? 1 : 0;
}

void CVeltoMotherboard::DatabasePath(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    std::string path;
    if (!os::Os().GetEnvironment("QUARN_ENV_DATABASE", path) || path.empty()) {
        std::string module = os::Os().LoadedModulePath("QuarnA.dll");
        if (module.empty()) module = os::Os().ExecutablePath();
        const size_t cut = module.find_last_of("\\/");
        path =
            (cut == std::string::npos ? std::string() : module.substr(0, cut + 1)) + "QuarnEnv.ini";
    }
    std::memset(buffer, 0, static_cast<size_t>(size));
    if (path.size() + 1 <= static_cast<size_t>(size)) std::memcpy(buffer, path.data(), path.size());
}

CVeltoMotherboard::CVeltoMotherboard()
    : m_parser(nullptr), m_fanChip(nullptr), m_tempChip(nullptr), m_vinChip(nullptr), m_smartFan{} {
    char path[260];
    DatabasePath(path, sizeof path);
    Construct(path);
}

CVeltoMotherboard::CVeltoMotherboard(const char* databasePath)
    : m_parser(nullptr), m_fanChip(nullptr), m_tempChip(nullptr), m_vinChip(nullptr), m_smartFan{} {
    Construct(databasePath);
}

void CVeltoMotherboard::Construct(const char* databasePath) {
    m_parser = new CEnvParser();
    m_parser->Start(databasePath);
    if (const _ENVIRONMENTDATA_* r = Record()) {
        m_fanChip = CreateChip(r->FanChip);
        m_tempChip = CreateChip(r->TempChip);
        m_vinChip = CreateChip(r->VinChip);
    }
    InitHardware();
}

CVeltoMotherboard::~CVeltoMotherboard() {
    // Workers first, while the chip objects they drive still exist.
    for (int fan = 1; fan <= 3; ++fan)
        FanSmartModeExit(fan);
    delete m_fanChip;
    delete m_tempChip;
    delete m_vinChip;
    m_fanChip = m_tempChip = m_vinChip = nullptr;
    delete m_parser;
    m_parser = nullptr;
}

const _ENVIRONMENTDATA_* CVeltoMotherboard::Record() const {
    return m_parser ? m_parser->ReadEnvData() : nullptr;
}

uint32_t CVeltoMotherboard::FanPin(int fan) const {
    const _ENVIRONMENTDATA_* r = Record();
    return r && fan >= 1 && fan <= kEnvFanCount ? r->FanPin[fan - 1] : 0;
}

void CVeltoMotherboard::InitHardware() {
    if (!m_fanChip || !Record()) return;
    // One hold for every fan's divisor and modes: no other program sees
    // half of them set. Without the bus each chip operation fails on its own.
    CBusGuard bus(Bus::SuperIo);
    Readings::InitHardware(m_fanChip, Record(), 8);
}

int CVeltoMotherboard::FineTuneFanDivisor(int pin) {
    uint8_t divisor = 0, count = 0;
    // A failed read leaves nothing to judge by (a count of 0 would halve
    // the divisor): the divisor stays as it is.
    if (m_fanChip->GetFanDivisor(pin, &divisor) != 1 || m_fanChip->GetFanCount(pin, &count) != 1)
        return 1;
    if (count == 255) {
        if (divisor < 128) m_fanChip->SetFanDivisor(pin, 2 * divisor);
    } else if (count <= 47 && divisor >= 3) {
        m_fanChip->SetFanDivisor(pin, divisor / 2);
    }
    return 1;
}

int CVeltoMotherboard::GetFanHwMonitorChip() {
    const _ENVIRONMENTDATA_* r = Record();
    return r ? ChipCode(r->FanChip) : -1;
}

int CVeltoMotherboard::GetTemperatureHwMonitorChip() {
    const _ENVIRONMENTDATA_* r = Record();
    return r ? ChipCode(r->TempChip) : -1;
}

int CVeltoMotherboard::GetVoltageHwMonitorChip() {
    const _ENVIRONMENTDATA_* r = Record();
    return r ? ChipCode(r->VinChip) : -1;
}

int CVeltoMotherboard::MaxDuty() {
    const _ENVIRONMENTDATA_* r = Record();
    return r ? mbcore::MaxDuty(r->FanChip) : 0;
}

int CVeltoMotherboard::GetFanSpeed(int fan, char* label) {
    const _ENVIRONMENTDATA_* r = Record();
    if (!m_fanChip || !r || fan < 1 || fan > kEnvFanCount) return -1;
    const int pin = static_cast<int>(r->FanPin[fan - 1]);
    if (pin == 0) {
        // A slot without a sensor: nothing to read, no bus to take.
        CopyLabel(label, r->FanLabel[fan - 1]);
        return -1;
    }
    // The five samples and the divisor tuning are one board operation: one
    // hold of the bus, so that no other program's sequences come between
    // them and the chip's bank stays selected.
    CBusGuard bus(Bus::SuperIo);
    if (!bus) {
        CopyLabel(label, r->FanLabel[fan - 1]);
        return -1;
    }
    // A median above the false-reading bound is read again, a bounded
    // number of times; the last one standing is reported as no reading.
    for (int attempt = 0; attempt <= kFalseReadingRetries; ++attempt) {
        CopyLabel(label, r->FanLabel[fan - 1]);
        int samples[5];
        int result = -1;
        for (int& s : samples) {
            int unused = 0;
            s = -1;
            result = m_fanChip->GetFanSpeed(pin, &s, &unused);
        }
        FineTuneFanDivisor(pin);
        std::sort(samples, samples + 5);
        if (result < 0) return -1;
        if (samples[2] <= kFalseReadingRpm) return samples[2];
    }
    return -1;
}

int CVeltoMotherboard::GetFanSpeeds(int fan, int* speeds, int count) {
    const _ENVIRONMENTDATA_* r = Record();
    if (!r || !speeds || fan < 1 || fan > kEnvFanCount || count < 1 || count > kMaxFanSpeedBurst)
        return 0;
    std::fill(speeds, speeds + count, -1);
    // A slot without a sensor: nothing to read, no bus to take.
    if (!m_fanChip || r->FanPin[fan - 1] == 0) return count;
    CBusGuard bus(Bus::SuperIo);
    // Without the bus every reading would wait for it again: none is taken.
    if (!bus) return count;
    for (int k = 0; k < count; ++k)
        speeds[k] = GetFanSpeed(fan, nullptr);
    return count;
}

int CVeltoMotherboard::SetFanSpeed(int fan, int value) {
    return Readings::SetFanSpeed(m_fanChip, Record(), fan, value);
}

double CVeltoMotherboard::GetTemperatureC(int index, char* label) {
    return Readings::GetTemperatureC(m_tempChip, Record(), index, label);
}

double CVeltoMotherboard::GetTemperatureF(int index, char* label) {
    return GetTemperatureC(index, label) * 1.8 + 32.0;
}

double CVeltoMotherboard::GetVoltage(int index, char* label) {
    return Readings::GetVoltage(m_vinChip, Record(), index, label);
}

int CVeltoMotherboard::SetFanMode(int fan, int mode) {
    // A mode may take several chip operations (mode, output type): one hold.
    CBusGuard bus(Bus::SuperIo);
    return Readings::SetFanMode(m_fanChip, Record(), fan, mode);
}

int CVeltoMotherboard::RestoreFanModes() {
    if (!m_fanChip || !Record()) return 0;
    InitHardware();
    return 1;
}

int CVeltoMotherboard::GetFanMode(int fan) {
    return Readings::GetFanMode(m_fanChip, Record(), fan);
}

int CVeltoMotherboard::IsFanControllable(int fan) {
    const _ENVIRONMENTDATA_* r = Record();
    if (!r || fan < 1 || fan > kEnvFanCount) return 0;
    const uint32_t pin = r->FanPin[fan - 1];
    for (const ControllableRow& c : kControllable)
        if (c.chipId == r->FanChip && pin >= c.first && pin <= c.last) return 1;
    return 0;
}

int CVeltoMotherboard::IsFanControllableIni(int fan) {
    const _ENVIRONMENTDATA_* r = Record();
    if (!r || fan < 1 || fan > kEnvFanCount) return 0;
    return static_cast<int>(r->FanControllable[fan - 1]);
}

int CVeltoMotherboard::GetChipsetVendor() {
    switch (m_chipset.GetVendorID()) {
    case 0x8086:
        return 0x30000;
    case 0x1106:
        return 0x30001;
    case 0x1039:
        return 0x30002;
    case 0x10DE:
        return 0x30003;
    default:
        return -1;
    }
}

int CVeltoMotherboard::GetChipsetSBType() {
    const int code = m_chipset.GetLpcDevice();
    if (code >= 0 && code <= 7) return 0x40000 + code;
    switch (code) {
    case 9:
        return 0x40010;
    case 10:
        return 0x40011;
    case 11:
        return 0x40012;
    case 12:
        return 0x40013;
    case 14:
        return 0x40020;
    case 15:
        return 0x40021;
    case 17:
        return 0x40030;
    case 18:
        return 0x40031;
    default:
        return -1;
    }
}

uint16_t CVeltoMotherboard::GetGpioBaseAddr() {
    return m_chipset.GetGpioBaseAddr();
}

uint16_t CVeltoMotherboard::GetAcpiBaseAddr() {
    return m_chipset.GetAcpiBaseAddr();
}

uint16_t CVeltoMotherboard::GetSmbusBank1BaseAddr() {
    return m_chipset.GetSmbusBaseAddr(1);
}

uint16_t CVeltoMotherboard::GetSmbusBank2BaseAddr() {
    return m_chipset.GetSmbusBaseAddr(2);
}

double CVeltoMotherboard::GetCpuD4Voltage() {
    return m_parser ? m_parser->GetCpuD4VoltageByIni() : -1.0;
}

extern "C" int IsDriverReady() {
    return GetDriverHandle() != QUARN_INVALID_HANDLE ? 1 : 0;
}
