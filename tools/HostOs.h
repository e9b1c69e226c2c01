// What tranqo says about the machine it runs on, where that differs from the
// library's answer: a native build runs on a host that is not Windows, so
// its operating-system fields name the host.
#pragma once

#include <string>

namespace tranqo {

// The host's system name and version ("Linux", "6.1.0-18-amd64 #1 SMP ...").
// False where the library's own answer stands: on Windows, and natively when
// QUARN_OS_VERSION installs an answer for a test.
bool HostOs(std::string& platform, std::string& version);

// Makes the terminal show the UTF-8 text tranqo writes (the degree sign).
void PrepareConsole();

} // namespace tranqo
