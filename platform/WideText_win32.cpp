// Windows keeps 8-bit system texts in the process's code page.
#include "platform/WideText.h"

#include <windows.h>

#include <vector>

extern "C" int WidenSystemText(const char* text, char16_t* buffer, int size) {
    if (!text || !buffer || size <= 0) return 0;
    const int need = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (need <= 0 || need > size) return 0;
    std::vector<wchar_t> wide(static_cast<size_t>(need));
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), need) != need) return 0;
    for (int i = 0; i < need; ++i)
        buffer[i] = static_cast<char16_t>(wide[static_cast<size_t>(i)]);
    return 1;
}
