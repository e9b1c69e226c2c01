// Each UTF-16 text operation runs its 8-bit twin and hands the text on.
#include "platform/CCpuW.h"

#include "platform/WideText.h"

int CCpuW::GetCpuInternalStr(char16_t* buffer, int size) {
    return widetext::Widened(buffer, size,
                             [this](char* b, int s) { return GetCpuInternalStr(b, s); });
}

int CCpuW::GetCpuVendorStr(char16_t* buffer, int size) {
    return widetext::Widened(buffer, size,
                             [this](char* b, int s) { return GetCpuVendorStr(b, s); });
}

int CCpuW::GetCpuTypeStr(char16_t* buffer, int size) {
    return widetext::Widened(buffer, size, [this](char* b, int s) { return GetCpuTypeStr(b, s); });
}

int CCpuW::GetCpuCodeName(char16_t* buffer, int size) {
    return widetext::Widened(buffer, size, [this](char* b, int s) { return GetCpuCodeName(b, s); });
}

int CCpuW::GetCpuBrandName(char16_t* buffer, int size) {
    return widetext::Widened(buffer, size,
                             [this](char* b, int s) { return GetCpuBrandName(b, s); });
}

int CCpuW::GetCpuBrandNameIntel(char16_t* buffer, int size) {
    return widetext::Widened(buffer, size,
                             [](char* b, int s) { return CCpu::GetCpuBrandNameIntel(b, s); });
}

int CCpuW::GetCpuBrandNameCyrix(char16_t* buffer, int size) {
    return widetext::Widened(buffer, size,
                             [](char* b, int s) { return CCpu::GetCpuBrandNameCyrix(b, s); });
}

int CCpuW::GetCpuString(char16_t* buffer, int size) {
    return widetext::Widened(buffer, size, [this](char* b, int s) { return GetCpuString(b, s); });
}
