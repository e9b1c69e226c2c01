// The board database parser of the UTF-16 library: the same reader over
// 16-bit characters, without the CPU list and the controllable flags, every
// header matched as a whole line.
#include "environment/CEnvParser.h"

#include "environment/CEnvParserCore.h"
#include "environment/CEnvParserFile.h"
#include "environment/CEnvParserSources.h"

#include <cstring>
#include <new>
#include <vector>

namespace envdb {

std::string MessageText(const char16_t* s) {
    std::string out;
    for (; *s; ++s) {
        uint32_t c = *s;
        if (c >= 0xD800 && c < 0xDC00 && s[1] >= 0xDC00 && s[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(s[1]) - 0xDC00);
            ++s;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD; // an unpaired surrogate
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace envdb

CEnvParserW::CEnvParserW() : EnvData(nullptr) {}

CEnvParserW::~CEnvParserW() {
    delete EnvData;
}

void CEnvParserW::Reset() {
    if (EnvData == nullptr) EnvData = new (std::nothrow) _ENVIRONMENTDATAW_;
    if (EnvData != nullptr) std::memset(EnvData, 0, sizeof *EnvData);
}

int CEnvParserW::Start(const char16_t* path) {
    Reset();
    if (EnvData == nullptr) return 0;
    std::vector<uint8_t> bytes;
    const envdb::FileResult read =
        path ? envdb::ReadWholeFile(path, bytes) : envdb::FileResult::CannotOpen;
    if (read == envdb::FileResult::CannotOpen) {
        envdb::ShowError("Open File failed!");
        return 0;
    }
    if (read == envdb::FileResult::CannotRead || bytes.size() / 2 > UINT32_MAX) {
        envdb::ShowError("Read File failed!");
        return 1;
    }
    // Little-endian 16-bit characters; an odd last byte is no character.
    std::vector<char16_t> text;
    try {
        text.resize(bytes.size() / 2);
    } catch (const std::bad_alloc&) {
        envdb::ShowError("Read File failed!");
        return 1;
    }
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return StartText(text.data(), static_cast<uint32_t>(text.size()));
}

int CEnvParserW::StartText(const char16_t* text, uint32_t length) {
    if (text == nullptr) length = 0;
    Reset();
    if (EnvData == nullptr) return 0;
    // A byte-order mark that editors put before UTF-16 text is no part of
    // the first line.
    if (length > 0 && text[0] == 0xFEFF) ++text, --length;

    // The text is split once; the faults of the text itself (a long line
    // anywhere in the file, a NUL character) are reported while it is split,
    // as the 8-bit parser does, each message once for the whole parse.
    envdb::ParseContext context;
    envdb::LineTable<char16_t> lines;
    if (!lines.Build(text, length, &context)) {
        context.Show("Read File failed!");
        return 1;
    }

    char model[64] = {};
    if (!envdb::ModelName(model, sizeof model)) std::memset(model, 0, sizeof model);
    model[sizeof model - 1] = 0;
    std::u16string header = u"[";
    for (const char* p = model; *p; ++p)
        header += static_cast<char16_t>(static_cast<unsigned char>(*p));
    header += u"]";

    auto exact = [&](const char16_t* h) {
        return envdb::ParseSection(EnvData, lines, h, true, &context);
    };
    if (exact(header.c_str())) return 1;
    if (!envdb::ParseGenericSections<_ENVIRONMENTDATAW_>(lines, exact))
        context.Show("QuarnEnv database parse failed!");
    return 1;
}

_ENVIRONMENTDATAW_* CEnvParserW::ReadEnvData() {
    return EnvData;
}

int CEnvParserW::Parse(const char16_t* text, uint32_t length, const char16_t* header) {
    if (EnvData == nullptr || header == nullptr || (text == nullptr && length != 0)) return 0;
    envdb::ParseContext context;
    envdb::LineTable<char16_t> lines;
    if (!lines.Build(text, length, nullptr)) return 0;
    return envdb::ParseSection(EnvData, lines, header, true, &context);
}

uint32_t CEnvParserW::GetLine(const char16_t* text, uint32_t start, uint32_t length,
                              char16_t* buffer) {
    bool overLimit = false;
    const uint32_t next = envdb::GetLine(text, start, length, buffer, &overLimit);
    if (overLimit) envdb::ShowError(envdb::kTextLongLine);
    return next;
}

int32_t CEnvParserW::TranslateEnvItem(_ENVIRONMENTDATAW_* record, const char16_t* line) {
    return record && line ? envdb::TranslateItem(record, line) : envdb::kCodeNothing;
}

int CEnvParserW::SaveTranslated(_ENVIRONMENTDATAW_* record, int32_t code) {
    return record ? envdb::SaveTranslated(record, code) : envdb::kSaveOk;
}
