#include "SmartFanBig5.h"

#include <windows.h>

#include <vector>

std::string SmartFanBig5ToUtf8(const std::string& big5) {
    if (big5.empty()) return std::string();
    const int n = static_cast<int>(big5.size());
    const int wide = MultiByteToWideChar(950, MB_ERR_INVALID_CHARS, big5.data(), n, nullptr, 0);
    if (wide <= 0) return std::string();
    std::vector<wchar_t> w(static_cast<size_t>(wide));
    MultiByteToWideChar(950, MB_ERR_INVALID_CHARS, big5.data(), n, w.data(), wide);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, &out[0], bytes, nullptr, nullptr);
    return out;
}
