// COSInformation with UTF-16 texts, for the UTF-16 library: the same
// platform, version, language and user answers, each text operation into a
// UTF-16 buffer (copied only when it fits with its NUL, counted in UTF-16
// characters; a buffer is written only when the result is 1).
#pragma once

#include "environment/COSInformation.h"
#include "environment/QuarnEnvApi.h"

#include <cstdint>

// Version numbers and service-pack text, as GetPlatformVer reports them.
struct _OSVERSIONW_ {
    uint32_t dwMajorVersion;
    uint32_t dwMinorVersion;
    uint32_t dwBuildNumber;
    char16_t szCSDVersion[128];
};

class QUARN_ENV_API COSInformationW {
public:
    COSInformationW() = default;

    // As COSInformation::GetPlatformID (also its reduction of the 9x build
    // number).
    uint32_t GetPlatformID();
    int GetPlatformVer(_OSVERSIONW_* out) const;
    int GetPlatformStr(char16_t* buffer, int size, uint32_t platform);
    int GetPlatformVerStr(char16_t* buffer, int size) const;
    uint32_t GetLanguageID() const;
    int GetLanguageStr(char16_t* buffer, int size, uint32_t language) const;
    int LoginUser(char16_t* buffer, int size) const;
    static int IsNT();

private:
    COSInformation m_info;
};
