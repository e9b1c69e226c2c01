#include "tools/HostOs.h"

#include <windows.h>

namespace tranqo {

bool HostOs(std::string&, std::string&) {
    return false;
}

void PrepareConsole() {
    SetConsoleOutputCP(CP_UTF8);
}

} // namespace tranqo
