// Prints what COSInformation reports on the running Windows, one "key=value"
// line each, for the Wine scenario script to compare.
#include "environment/COSInformation.h"

#include <cstdio>

int main() {
    COSInformation info;
    char text[256];
    // The version text first, before the platform query may change it.
    std::printf("verstr-before=%s\n", info.GetPlatformVerStr(text, sizeof text) ? text : "(none)");
    std::printf("platform=%u\n", info.GetPlatformID());
    std::printf("platformstr=%s\n",
                info.GetPlatformStr(text, sizeof text, COSInformation::kUnknown) ? text : "(none)");
    std::printf("verstr=%s\n", info.GetPlatformVerStr(text, sizeof text) ? text : "(none)");
    _OSVERSION_ v{};
    if (info.GetPlatformVer(&v))
        std::printf("ver=%u|%u|%u|%s\n", v.dwMajorVersion, v.dwMinorVersion, v.dwBuildNumber,
                    v.szCSDVersion);
    else
        std::printf("ver=(none)\n");
    std::printf("language=%u\n", info.GetLanguageID());
    std::printf("languagestr=%s\n", info.GetLanguageStr(text, sizeof text, 0) ? text : "(none)");
    std::printf("user=%s\n", info.LoginUser(text, sizeof text) ? text : "(none)");
    std::printf("isnt=%d\n", COSInformation::IsNT());
    return 0;
}
