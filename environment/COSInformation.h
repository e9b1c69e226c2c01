// COSInformation: the running Windows as the information tab names it — the
// platform and its version, the version as text, the system's default
// language and the logged-on user. The version record and the language are
// taken once, when the object is built.
#pragma once

#include "environment/QuarnEnvApi.h"
#include "os/Os.h"

#include <cstdint>

// Version numbers and service-pack text, as GetPlatformVer reports them.
struct _OSVERSION_ {
    uint32_t dwMajorVersion;
    uint32_t dwMinorVersion;
    uint32_t dwBuildNumber;
    char szCSDVersion[128];
};

class QUARN_ENV_API COSInformation {
public:
    // Platform numbers that GetPlatformID reports and GetPlatformStr names.
    enum : uint32_t {
        kWin32s = 1,
        kWindows95 = 2,
        kWindows98 = 3,
        kWindows98SE = 4,
        kWindowsME = 5,
        kWindowsNT351 = 6,
        kWindowsNT4 = 7,
        kWindows2000 = 8,
        kWindowsXP = 9,
        kDotNetServer = 10,
        kUnknown = 0xFFFFFFFFu
    };

    COSInformation();

    // The platform number; kUnknown when the version record is not valid or
    // names no known Windows. On the 9x line this reduces the stored build
    // number to its low 12 bits for good (later version calls see that).
    uint32_t GetPlatformID();
    // 1 with the version numbers and service-pack text; 0 without a version.
    int GetPlatformVer(_OSVERSION_* out) const;
    // The text of a platform number (kUnknown: of GetPlatformID()).
    int GetPlatformStr(char* buffer, int size, uint32_t platform);
    // "major.minor.build service-pack".
    int GetPlatformVerStr(char* buffer, int size) const;
    // The language number of the system's default language, 0 when unknown.
    uint32_t GetLanguageID() const;
    // The name of a language number (0: of the system's default language).
    int GetLanguageStr(char* buffer, int size, uint32_t language) const;
    // The name of the logged-on user.
    int LoginUser(char* buffer, int size) const;
    // 1 on the NT line, else 0.
    static int IsNT();

private:
    uint32_t m_versionValid;
    os::OsVersionInfo m_version;
    uint16_t m_language;
};
