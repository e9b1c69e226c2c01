// The UTF-16 database path on Windows, through the wide-character calls so
// that no character of the folder is lost to the 8-bit code page.
#include "environment/CVeltoMotherboardW.h"

#include <windows.h>

#include <vector>

namespace {

std::u16string FromWide(const wchar_t* text) {
    std::u16string out;
    for (; *text; ++text)
        out += static_cast<char16_t>(*text);
    return out;
}

std::u16string ModuleName(HMODULE module) {
    // Grown until the name fits: a name cut at the buffer's end would name
    // another folder.
    for (DWORD size = MAX_PATH;; size *= 2) {
        std::vector<wchar_t> name(size, L'\0');
        const DWORD n = GetModuleFileNameW(module, name.data(), size);
        if (n == 0) return std::u16string();
        if (n < size) return FromWide(name.data());
        if (size >= 32768) return std::u16string();
    }
}

} // namespace

bool CVeltoMotherboardW::DatabaseOverride(std::u16string& path) {
    const wchar_t* name = L"QUARN_ENV_DATABASE_W";
    const DWORD need = GetEnvironmentVariableW(name, nullptr, 0);
    if (need == 0) return false;
    std::vector<wchar_t> value(need + 1, L'\0');
    if (GetEnvironmentVariableW(name, value.data(), need + 1) >= need + 1) return false;
    path = FromWide(value.data());
    return true;
}

std::u16string CVeltoMotherboardW::ModuleFileName() {
    if (HMODULE flat = GetModuleHandleW(L"QuarnA.dll")) {
        const std::u16string name = ModuleName(flat);
        if (!name.empty()) return name;
    }
    return ModuleName(nullptr);
}
