// The processor with UTF-16 texts, for the UTF-16 builds of the libraries:
// CCpu with each text operation also offered into a UTF-16 buffer. The
// texts are CCpu's own, with the same fitting rule (copied only when they
// fit with their NUL); a buffer is written only when the result is 1.
#pragma once

#include "platform/CCpu.h"

class QUARN_HWA_API CCpuW : public CCpu {
public:
    using CCpu::GetCpuBrandName;
    using CCpu::GetCpuBrandNameCyrix;
    using CCpu::GetCpuBrandNameIntel;
    using CCpu::GetCpuCodeName;
    using CCpu::GetCpuInternalStr;
    using CCpu::GetCpuString;
    using CCpu::GetCpuTypeStr;
    using CCpu::GetCpuVendorStr;

    int GetCpuInternalStr(char16_t* buffer, int size);
    int GetCpuVendorStr(char16_t* buffer, int size);
    int GetCpuTypeStr(char16_t* buffer, int size);
    int GetCpuCodeName(char16_t* buffer, int size);
    int GetCpuBrandName(char16_t* buffer, int size);
    static int GetCpuBrandNameIntel(char16_t* buffer, int size);
    static int GetCpuBrandNameCyrix(char16_t* buffer, int size);
    int GetCpuString(char16_t* buffer, int size);
};
