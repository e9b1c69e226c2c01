// The UTF-16 database path natively: the OS layer's UTF-8 texts in UTF-16.
#include "environment/CVeltoMotherboardW.h"

#include "os/Os.h"
#include "platform/WideText.h"

#include <vector>

namespace {

std::u16string Utf16(const std::string& text) {
    std::vector<char16_t> wide(text.size() + 1, u'\0');
    if (!WidenSystemText(text.c_str(), wide.data(), static_cast<int>(wide.size())))
        return std::u16string();
    return std::u16string(wide.data());
}

} // namespace

bool CVeltoMotherboardW::DatabaseOverride(std::u16string& path) {
    std::string value;
    if (!os::Os().GetEnvironment("QUARN_ENV_DATABASE_W", value)) return false;
    path = Utf16(value);
    return true;
}

std::u16string CVeltoMotherboardW::ModuleFileName() {
    std::string module = os::Os().LoadedModulePath("QuarnA.dll");
    if (module.empty()) module = os::Os().ExecutablePath();
    return Utf16(module);
}
