// The 8-bit board database parser.
#include "environment/CEnvParser.h"

#include "environment/CEnvParserCore.h"
#include "environment/CEnvParserFile.h"
#include "environment/CEnvParserSources.h"
#include "platform/Cpuid.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// The accepted core voltages of the CPU list, in 0.025 V steps.
struct VoltageText {
    const char* text;
    double volts;
};
constexpr VoltageText kVoltages[] = {
    {"1.3000", 1.3},   {"1.3250", 1.325}, {"1.3500", 1.35},  {"1.3750", 1.375}, {"1.4000", 1.4},
    {"1.4250", 1.425}, {"1.4500", 1.45},  {"1.4750", 1.475}, {"1.5000", 1.5},   {"1.5250", 1.525},
    {"1.5500", 1.55},  {"1.5750", 1.575}, {"1.6000", 1.6},   {"1.6250", 1.625}, {"1.6500", 1.65},
    {"1.6750", 1.675}, {"1.7000", 1.7},   {"1.7250", 1.725}, {"1.7500", 1.75},  {"1.7750", 1.775},
    {"1.8000", 1.8},
};
static_assert(sizeof kVoltages / sizeof kVoltages[0] == 21, "21 voltage steps");

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One cleaned line "voltage,signature=name,name,..." into a zeroed item.
// False for a line without ',' or without '=' after it.
bool ReadCpuLine(const char* line, _CPUVOLTAGEITEM_& item) {
    const char* comma = std::strchr(line, ',');
    if (comma == nullptr) return false;
    const char* equals = std::strchr(comma + 1, '=');
    if (equals == nullptr) return false;

    // The voltage texts are digits and a point: a match is the same six
    // characters before the comma.
    const size_t voltageLength = static_cast<size_t>(comma - line);
    for (const VoltageText& v : kVoltages)
        if (voltageLength == std::strlen(v.text) && std::memcmp(line, v.text, voltageLength) == 0)
            item.Voltage = v.volts;

    // Hexadecimal as %X reads it: an optional 0x, then digits up to the first
    // other character.
    const char* p = comma + 1;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigit(p[2]) >= 0) p += 2;
    uint32_t signature = 0;
    for (; p < equals && HexDigit(*p) >= 0; ++p)
        signature = signature << 4 | static_cast<uint32_t>(HexDigit(*p));
    item.Signature = static_cast<uint16_t>(signature);

    const char* name = equals + 1;
    for (int slot = 0; slot < kEnvCpuNameCount; ++slot) {
        const char* end = std::strchr(name, ',');
        const size_t n = end ? static_cast<size_t>(end - name) : std::strlen(name);
        const size_t kept = n < kEnvCpuNameSize - 1 ? n : kEnvCpuNameSize - 1;
        std::memcpy(item.Names[slot], name, kept);
        item.Names[slot][kept] = 0;
        if (end == nullptr) break;
        name = end + 1;
    }
    return true;
}

} // namespace

CEnvParser::CEnvParser() : EnvData(nullptr), CpuItemCount(0), CpuItems{} {}

CEnvParser::~CEnvParser() {
    for (_CPUVOLTAGEITEM_*& item : CpuItems) {
        delete item;
        item = nullptr;
    }
    delete EnvData;
}

void CEnvParser::SetModelNameSource(TextSource source) {
    envdb::SetModelNameSource(source);
}
void CEnvParser::SetCpuBrandSource(TextSource source) {
    envdb::SetCpuBrandSource(source);
}
void CEnvParser::SetChipIdSource(ChipIdSource source) {
    envdb::SetChipIdSource(source);
}

void CEnvParser::Reset() {
    if (EnvData == nullptr) EnvData = new (std::nothrow) _ENVIRONMENTDATA_;
    if (EnvData != nullptr) std::memset(EnvData, 0, sizeof *EnvData);
    for (_CPUVOLTAGEITEM_*& item : CpuItems) {
        delete item;
        item = nullptr;
    }
    CpuItemCount = 0;
}

int CEnvParser::Start(const char* path) {
    Reset();
    if (EnvData == nullptr) return 0;
    std::vector<uint8_t> bytes;
    const envdb::FileResult read =
        path ? envdb::ReadWholeFile(path, bytes) : envdb::FileResult::CannotOpen;
    if (read == envdb::FileResult::CannotOpen) {
        envdb::ShowError("Open File failed!");
        return 0;
    }
    if (read == envdb::FileResult::CannotRead || bytes.size() > UINT32_MAX) {
        envdb::ShowError("Read File failed!");
        return 1;
    }
    return StartText(reinterpret_cast<const char*>(bytes.data()),
                     static_cast<uint32_t>(bytes.size()));
}

int CEnvParser::StartText(const char* text, uint32_t length) {
    if (text == nullptr) length = 0;
    Reset();
    if (EnvData == nullptr) return 0;

    // The text is split once; the faults of the text itself are reported
    // while it is split, each message once for the whole parse.
    envdb::ParseContext context;
    envdb::LineTable<char> lines;
    if (!lines.Build(text, length, &context)) {
        context.Show("Read File failed!");
        return 1;
    }
    ReadCpuSection(lines);

    char model[64] = {};
    if (!envdb::ModelName(model, sizeof model)) std::memset(model, 0, sizeof model);
    model[sizeof model - 1] = 0;
    const std::string header = "[" + std::string(model) + "]";
    if (envdb::ParseSection(EnvData, lines, header.c_str(), false, &context)) return 1;

    auto exact = [&](const char* h) {
        return envdb::ParseSection(EnvData, lines, h, true, &context);
    };
    if (!envdb::ParseGenericSections<_ENVIRONMENTDATA_>(lines, exact))
        context.Show("QuarnEnv database parse failed!");
    return 1;
}

_ENVIRONMENTDATA_* CEnvParser::ReadEnvData() {
    return EnvData;
}

int CEnvParser::Parse(const char* text, uint32_t length, const char* header, int mode) {
    if (EnvData == nullptr || header == nullptr || (text == nullptr && length != 0)) return 0;
    envdb::ParseContext context;
    envdb::LineTable<char> lines;
    if (!lines.Build(text, length, nullptr)) return 0;
    return envdb::ParseSection(EnvData, lines, header, mode != 0, &context);
}

int CEnvParser::ParseCpu(const char* text, uint32_t length) {
    if (text == nullptr) return 1;
    envdb::LineTable<char> lines;
    if (lines.Build(text, length, nullptr)) ReadCpuSection(lines);
    return 1;
}

void CEnvParser::ReadCpuSection(const envdb::LineTable<char>& lines) {
    bool inSection = false;
    for (size_t i = 0; i < lines.Count(); ++i) {
        const char* line = lines.Line(i);
        if (line[0] == '[' && envdb::EqualNoCase(line, "[INTELCPUD4COREVOLTAGE]")) {
            inSection = true;
            continue;
        }
        if (line[0] == '[') {
            inSection = false;
            continue;
        }
        if (!inSection || CpuItemCount >= kEnvCpuItemMax) continue;
        // Read in place first: only a line that makes an item takes room.
        _CPUVOLTAGEITEM_ read{};
        if (!ReadCpuLine(line, read)) continue;
        _CPUVOLTAGEITEM_* item = new (std::nothrow) _CPUVOLTAGEITEM_(read);
        if (item == nullptr) break;
        CpuItems[CpuItemCount++] = item;
    }
}

uint32_t CEnvParser::GetLine(const char* text, uint32_t start, uint32_t length, char* buffer) {
    bool overLimit = false;
    const uint32_t next = envdb::GetLine(text, start, length, buffer, &overLimit);
    if (overLimit) envdb::ShowError(envdb::kTextLongLine);
    return next;
}

int32_t CEnvParser::TranslateEnvItem(_ENVIRONMENTDATA_* record, const char* line) {
    return record && line ? envdb::TranslateItem(record, line) : envdb::kCodeNothing;
}

int CEnvParser::SaveTranslated(_ENVIRONMENTDATA_* record, int32_t code) {
    return record ? envdb::SaveTranslated(record, code) : envdb::kSaveOk;
}

double CEnvParser::GetCpuD4VoltageByIni() {
    // Without a CPU list nothing can match, whatever the processor says.
    if (CpuItemCount == 0) return -1.0;
    CpuidRegs leaf1{};
    CpuidRegs leaf0{};
    if (!Cpuid().Query(1, leaf1) || !Cpuid().Query(0, leaf0)) return -1.0;
    const uint16_t signature = static_cast<uint16_t>(leaf1.eax);
    char vendor[13] = {};
    std::memcpy(vendor, &leaf0.ebx, 4);
    std::memcpy(vendor + 4, &leaf0.edx, 4);
    std::memcpy(vendor + 8, &leaf0.ecx, 4);
    if (std::strcmp(vendor, "AuthenticAMD") != 0 && std::strcmp(vendor, "GenuineIntel") != 0)
        return -1.0;

    char brand[100] = {};
    if (!envdb::CpuBrand(brand, sizeof brand)) std::memset(brand, 0, sizeof brand);
    brand[sizeof brand - 1] = 0;
    for (uint32_t i = 0; i < CpuItemCount && i < kEnvCpuItemMax; ++i) {
        const _CPUVOLTAGEITEM_* item = CpuItems[i];
        if (item == nullptr || item->Signature != signature) continue;
        for (const char* name : item->Names)
            if (name[0] != 0 && std::strstr(brand, name) != nullptr) return item->Voltage;
    }
    return -1.0;
}
