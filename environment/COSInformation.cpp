// Operating-system information from the version record, the system's default
// language and the user name, all taken through the OS layer.
#include "environment/COSInformation.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct PlatformRow {
    uint32_t number;
    const char* text;
};

constexpr uint32_t kEndNumber = 0xFFFFFFFFu;

constexpr PlatformRow kPlatforms[] = {
    {COSInformation::kWin32s, "Windows 3.1 with Win32s"},
    {COSInformation::kWindows95, "Microsoft Windows 95"},
    {COSInformation::kWindows98, "Microsoft Windows 98"},
    {COSInformation::kWindows98SE, "Microsoft Windows 98 SE"},
    {COSInformation::kWindowsME, "Microsoft Windows ME"},
    {COSInformation::kWindowsNT351, "Microsoft Windows NT 3.51"},
    {COSInformation::kWindowsNT4, "Microsoft Windows NT 4.0"},
    {COSInformation::kWindows2000, "Microsoft Windows 2000"},
    {COSInformation::kWindowsXP, "Microsoft Windows XP"},
    {COSInformation::kDotNetServer, "Microsoft .NET Server"},
    {kEndNumber, ""},
};

struct LanguageRow {
    uint16_t langId;
    uint32_t number;
    const char* name;
};

constexpr uint16_t kEndLangId = 0xFFFF;

// Searched in order; the first row whose identifier matches wins. The end row
// never matches.
constexpr LanguageRow kLanguages[] = {
    {0x0000, 106, ""},
    {0x0400, 107, ""},
    {0x0401, 1, "Arabic (Saudi Arabia)"},
    {0x0801, 2, "Arabic (Iraq)"},
    {0x0C01, 3, "Arabic (Egypt)"},
    {0x1001, 4, "Arabic (Libya)"},
    {0x1401, 5, "Arabic (Algeria)"},
    {0x1801, 6, "Arabic (Morocco)"},
    {0x1C01, 7, "Arabic (Tunisia)"},
    {0x2001, 8, "Arabic (Oman)"},
    {0x2401, 9, "Arabic (Yemen)"},
    {0x2801, 10, "Arabic (Syria)"},
    {0x2C01, 11, "Arabic (Jordan)"},
    {0x3001, 12, "Arabic (Lebanon)"},
    {0x3401, 13, "Arabic (Kuwait)"},
    {0x3801, 14, "Arabic (Uae)"},
    {0x3C01, 15, "Arabic (Bahrain)"},
    {0x4001, 16, "Arabic (Qatar)"},
    {0x0402, 17, "Bulgarian"},
    {0x0403, 18, "Catalan"},
    {0x0404, 19, "Chinese (Taiwan)"},
    {0x0804, 20, "Chinese (PRC)"},
    {0x0C04, 21, "Chinese (Hong Kong)"},
    {0x1004, 22, "Chinese (Singapore)"},
    {0x0405, 23, "Czech"},
    {0x0406, 24, "Danish"},
    {0x0407, 25, "German"},
    {0x0807, 26, "German (Swiss)"},
    {0x0C07, 27, "German (Austrian)"},
    {0x1007, 28, "German (Luxembourg)"},
    {0x1407, 29, "German (Liechtenstein)"},
    {0x0408, 30, "Greek"},
    {0x0409, 31, "English (US)"},
    {0x0809, 32, "English (Unitedkingdom)"},
    {0x0C09, 33, "English (Australin)"},
    {0x1009, 34, "English (Canadian)"},
    {0x1409, 35, "English (Newzealand)"},
    {0x1809, 36, "English (Ireland)"},
    {0x1C09, 37, "English (South Africa)"},
    {0x2009, 38, "English (Jamaica)"},
    {0x2409, 39, "English (Caribbean)"},
    {0x2809, 40, "English (Belize)"},
    {0x2C09, 41, "English (Trinidad)"},
    {0x040A, 42, "Spanish (Traditional Sort)"},
    {0x080A, 43, "Spanish (Mexican)"},
    {0x0C0A, 44, "Spanish (Modern Sort)"},
    {0x100A, 45, "Spanish (Guatemala)"},
    {0x140A, 46, "Spanish (Costarica)"},
    {0x180A, 47, "Spanish (Panama)"},
    {0x1C0A, 48, "Spanish (Dominicanre Public)"},
    {0x200A, 49, "Spanish (Venezuela)"},
    {0x240A, 50, "Spanish (Colombia)"},
    {0x280A, 51, "Spanish (Peru)"},
    {0x2C0A, 52, "Spanish (Argentina)"},
    {0x300A, 53, "Spanish (Ecuador)"},
    {0x340A, 54, "Spanish (Chile)"},
    {0x380A, 55, "Spanish (Uruguay)"},
    {0x3C0A, 56, "Spanish (Paraguay)"},
    {0x400A, 57, "Spanish (Bolivia)"},
    {0x440A, 58, "Spanish (Eisalvador)"},
    {0x480A, 59, "Spanish (Honduras)"},
    {0x4C0A, 60, "Spanish (Nicaragua)"},
    {0x500A, 61, "Spanish (Puertorico)"},
    {0x040B, 62, "Finnish"},
    {0x040C, 63, "French"},
    {0x080C, 64, "French (Belgian)"},
    {0x0C0C, 65, "French (Canadian)"},
    {0x100C, 66, "French (Swiss)"},
    {0x140C, 67, "French (Luxembourg)"},
    {0x040D, 68, "Hebrew"},
    {0x040E, 69, "Hungarian"},
    {0x040F, 70, "Icelandic"},
    {0x0410, 71, "Italian"},
    {0x0810, 72, "Italian (Swiss)"},
    {0x0411, 73, "Japanese"},
    {0x0412, 74, "Korean"},
    {0x0812, 75, "Korean (Johab)"},
    {0x0413, 76, "Dutch"},
    {0x0813, 77, "Dutch (Belgian)"},
    {0x0414, 78, "Norwegian (Bokmal)"},
    {0x0814, 79, "Norwegian (Nynorsk)"},
    {0x0415, 80, "Polish"},
    {0x0416, 81, "Portuguese (Brazilian)"},
    {0x0816, 82, "Portuguese"},
    {0x0418, 83, "Romanian"},
    {0x0419, 84, "Russian"},
    {0x041A, 85, "Croatian"},
    {0x081A, 86, "Serbian (Latin)"},
    {0x0C1A, 87, "Serbian (Cyrillic)"},
    {0x041B, 88, "Slovak"},
    {0x041C, 89, "Albanian"},
    {0x041D, 90, "Swedish"},
    {0x081D, 91, "Swedish (Finland)"},
    {0x041E, 92, "Thai"},
    {0x041F, 93, "Turkish"},
    {0x0421, 94, "Indonesian"},
    {0x0422, 95, "Ukrainian"},
    {0x0423, 96, "Belarusian"},
    {0x0424, 97, "Slovenian"},
    {0x0425, 98, "Estonian"},
    {0x0426, 99, "Latvian"},
    {0x0427, 100, "Lithuanian"},
    {0x0429, 101, "Farsi"},
    {0x042A, 102, "Vietnamese"},
    {0x042D, 103, "Basque"},
    {0x0436, 104, "Afrikaans"},
    {0x0438, 105, "Faeroese"},
    {kEndLangId, 0, ""},
};

constexpr size_t kLanguageRows = sizeof kLanguages / sizeof kLanguages[0] - 1;
static_assert(kLanguageRows == 107, "language table rows");

constexpr size_t Length(const char* s) {
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

// Every name fits its 31 characters, every number names one row, and no
// identifier is listed twice (a second row could never be found by it).
constexpr bool LanguageTableIsSound() {
    for (size_t i = 0; i < kLanguageRows; ++i) {
        if (Length(kLanguages[i].name) > 31 || kLanguages[i].langId == kEndLangId) return false;
        if (kLanguages[i].number < 1 || kLanguages[i].number > kLanguageRows) return false;
        for (size_t j = i + 1; j < kLanguageRows; ++j)
            if (kLanguages[i].langId == kLanguages[j].langId ||
                kLanguages[i].number == kLanguages[j].number)
                return false;
    }
    return true;
}
static_assert(LanguageTableIsSound(), "language table");

// Copies the text with its NUL when it fits the caller's buffer.
int CopyIfFits(char* buffer, int size, const char* text, size_t length) {
    if (!buffer || size <= 0 || length + 1 > static_cast<size_t>(size)) return 0;
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return 1;
}

const PlatformRow* FindPlatform(uint32_t number) {
    for (const PlatformRow* r = kPlatforms; r->number != kEndNumber; ++r)
        if (r->number == number) return r;
    return nullptr;
}

const LanguageRow* FindLanguageById(uint16_t langId) {
    for (const LanguageRow* r = kLanguages; r->langId != kEndLangId; ++r)
        if (r->langId == langId) return r;
    return nullptr;
}

const LanguageRow* FindLanguageByNumber(uint32_t number) {
    for (const LanguageRow* r = kLanguages; r->langId != kEndLangId; ++r)
        if (r->number == number) return r;
    return nullptr;
}

// Longest user name the system call is given room for, without its NUL.
constexpr size_t kMaxUserName = 127;

} // namespace

COSInformation::COSInformation() : m_versionValid(0), m_version(), m_language(0) {
    m_version.dwOSVersionInfoSize = sizeof m_version;
    m_versionValid = os::Os().GetVersion(m_version) ? 1 : 0;
    m_language = os::Os().DefaultLanguageId();
}

uint32_t COSInformation::GetPlatformID() {
    if (!m_versionValid) return kUnknown;
    const uint32_t major = m_version.dwMajorVersion;
    const uint32_t minor = m_version.dwMinorVersion;
    switch (m_version.dwPlatformId) {
    case os::kPlatformWin32s:
        return kWin32s;
    case os::kPlatformWindows:
        // The 9x line keeps the version numbers in the build number's high
        // word; only the low 12 bits are the build.
        m_version.dwBuildNumber &= 0x0FFF;
        if (major != 4) return kUnknown;
        if (minor == 0) return kWindows95;
        if (minor == 10) return m_version.dwBuildNumber == 2222 ? kWindows98SE : kWindows98;
        if (minor == 90) return kWindowsME;
        return kUnknown;
    case os::kPlatformNT:
        if (major == 3) return minor == 51 ? kWindowsNT351 : kUnknown;
        if (major == 4) return kWindowsNT4;
        if (major == 5 && minor == 0) return kWindows2000;
        if (major == 5 && minor == 1) return kWindowsXP;
        return kUnknown;
    default:
        return kUnknown;
    }
}

int COSInformation::GetPlatformVer(_OSVERSION_* out) const {
    if (!m_versionValid || !out) return 0;
    out->dwMajorVersion = m_version.dwMajorVersion;
    out->dwMinorVersion = m_version.dwMinorVersion;
    out->dwBuildNumber = m_version.dwBuildNumber;
    std::memcpy(out->szCSDVersion, m_version.szCSDVersion, sizeof out->szCSDVersion);
    out->szCSDVersion[sizeof out->szCSDVersion - 1] = '\0';
    return 1;
}

int COSInformation::GetPlatformStr(char* buffer, int size, uint32_t platform) {
    if (!m_versionValid) return 0;
    if (platform == kUnknown) platform = GetPlatformID();
    const PlatformRow* row = FindPlatform(platform);
    return row ? CopyIfFits(buffer, size, row->text, Length(row->text)) : 0;
}

int COSInformation::GetPlatformVerStr(char* buffer, int size) const {
    if (!m_versionValid) return 0;
    // The service-pack text ends within its field (at its last byte at the
    // latest, as GetPlatformVer reports it), never in what follows the field.
    const size_t csdLength = strnlen(m_version.szCSDVersion, sizeof m_version.szCSDVersion - 1);
    const std::string csd(m_version.szCSDVersion, csdLength);
    char text[32 + sizeof m_version.szCSDVersion];
    const int n = std::snprintf(text, sizeof text, "%u.%u.%u %s", m_version.dwMajorVersion,
                                m_version.dwMinorVersion, m_version.dwBuildNumber, csd.c_str());
    if (n < 0 || static_cast<size_t>(n) >= sizeof text) return 0;
    return CopyIfFits(buffer, size, text, static_cast<size_t>(n));
}

uint32_t COSInformation::GetLanguageID() const {
    const LanguageRow* row = FindLanguageById(m_language);
    return row ? row->number : 0;
}

int COSInformation::GetLanguageStr(char* buffer, int size, uint32_t language) const {
    const LanguageRow* row =
        language == 0 ? FindLanguageById(m_language) : FindLanguageByNumber(language);
    return row ? CopyIfFits(buffer, size, row->name, Length(row->name)) : 0;
}

int COSInformation::LoginUser(char* buffer, int size) const {
    const std::string user = os::Os().UserName();
    if (user.empty() || user.size() > kMaxUserName) return 0;
    return CopyIfFits(buffer, size, user.c_str(), user.size());
}

int COSInformation::IsNT() {
    os::OsVersionInfo v{};
    v.dwOSVersionInfoSize = sizeof v;
    if (!os::Os().GetVersion(v)) return 0;
    return v.dwPlatformId == os::kPlatformNT ? 1 : 0;
}
