#include "tools/HostOs.h"

#include <sys/utsname.h>

#include <cstdlib>

namespace tranqo {

bool HostOs(std::string& platform, std::string& version) {
    const char* installed = std::getenv("QUARN_OS_VERSION");
    if (installed && installed[0]) return false;
    utsname u{};
    if (uname(&u) != 0) return false;
    platform = u.sysname;
    version = std::string(u.release) + " " + u.version;
    return true;
}

void PrepareConsole() {}

} // namespace tranqo
