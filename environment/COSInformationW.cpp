// Each text operation runs its 8-bit twin and hands the text on in UTF-16.
#include "environment/COSInformationW.h"

#include "platform/WideText.h"

#include <cstring>

uint32_t COSInformationW::GetPlatformID() {
    return m_info.GetPlatformID();
}

int COSInformationW::GetPlatformVer(_OSVERSIONW_* out) const {
    _OSVERSION_ v;
    if (!out || !m_info.GetPlatformVer(&v)) return 0;
    v.szCSDVersion[sizeof v.szCSDVersion - 1] = '\0';
    char16_t csd[128] = {};
    WidenSystemText(v.szCSDVersion, csd, 128);
    out->dwMajorVersion = v.dwMajorVersion;
    out->dwMinorVersion = v.dwMinorVersion;
    out->dwBuildNumber = v.dwBuildNumber;
    std::memcpy(out->szCSDVersion, csd, sizeof csd);
    return 1;
}

int COSInformationW::GetPlatformStr(char16_t* buffer, int size, uint32_t platform) {
    return widetext::WidenedWhole(
        buffer, size, [&](char* b, int s) { return m_info.GetPlatformStr(b, s, platform); });
}

int COSInformationW::GetPlatformVerStr(char16_t* buffer, int size) const {
    return widetext::WidenedWhole(buffer, size,
                                  [&](char* b, int s) { return m_info.GetPlatformVerStr(b, s); });
}

uint32_t COSInformationW::GetLanguageID() const {
    return m_info.GetLanguageID();
}

int COSInformationW::GetLanguageStr(char16_t* buffer, int size, uint32_t language) const {
    return widetext::WidenedWhole(
        buffer, size, [&](char* b, int s) { return m_info.GetLanguageStr(b, s, language); });
}

int COSInformationW::LoginUser(char16_t* buffer, int size) const {
    return widetext::WidenedWhole(buffer, size,
                                  [&](char* b, int s) { return m_info.LoginUser(b, s); });
}

int COSInformationW::IsNT() {
    return COSInformation::IsNT();
}
