// Windows: "QuarnA" is loaded by its module name alone, through the
// process's search path, when the first function is bound, and stays loaded
// for the life of the process (its objects live as long as it does).
#include "app/board/FlatBinding.h"

#include <windows.h>

namespace zaza {
namespace quarn {

namespace {

std::string ErrorText(const char* what, DWORD code) {
    return std::string(what) + " (error " + std::to_string(code) + ")";
}

class CModuleResolver : public IFlatResolver {
public:
    FlatProc Resolve(const char* name, std::string& why) override {
        if (!module_) {
            module_ = LoadLibraryA("QuarnA");
            if (!module_) {
                why = ErrorText("the library cannot be loaded", GetLastError());
                return nullptr;
            }
        }
        FARPROC p = GetProcAddress(module_, name);
        if (!p) {
            why = ErrorText("the function is not in the library", GetLastError());
            return nullptr;
        }
        // Through the generic function pointer type, which converts to and
        // from every function pointer type.
        return reinterpret_cast<FlatProc>(reinterpret_cast<void (*)()>(p));
    }

private:
    HMODULE module_ = nullptr;
};

} // namespace

IFlatResolver& PlatformResolver() {
    static CModuleResolver resolver;
    return resolver;
}

} // namespace quarn
} // namespace zaza
