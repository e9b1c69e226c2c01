#include "os/Os.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace os {

namespace {
std::atomic<COsServices*> g_override{nullptr};
std::atomic<MessageOutput> g_messageOutput{MessageOutput::Box};
} // namespace

void SetMessageOutput(MessageOutput output) {
    g_messageOutput.store(output, std::memory_order_release);
}

MessageOutput GetMessageOutput() {
    return g_messageOutput.load(std::memory_order_acquire);
}

void WriteMessageLine(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

COsServices& Os() {
    static COsServices platform;
    COsServices* o = g_override.load(std::memory_order_acquire);
    return o ? *o : platform;
}

void SetOs(COsServices* replacement) { g_override.store(replacement, std::memory_order_release); }

ScopedOs::ScopedOs(COsServices& replacement) : previous_(g_override.load()) {
    SetOs(&replacement);
}

ScopedOs::~ScopedOs() { SetOs(previous_); }

std::tm LocalTimeOf(std::time_t t) {
    std::tm parts{};
#ifdef _WIN32
    localtime_s(&parts, &t);
#else
    localtime_r(&t, &parts);
#endif
    return parts;
}

// Accepts a Windows name ("win95", "win98", "win98se", "winme", "nt4",
// "win2k", "winxp") or "major.minor.build.platform".
bool ParseVersionSetting(const std::string& text, OsVersionInfo& out) {
    struct Named {
        const char* name;
        uint32_t major, minor, build, platform;
        const char* csd;
    };
    static const Named kNamed[] = {
        {"win95", 4, 0, 950, kPlatformWindows, ""},
        {"win98", 4, 10, 1998, kPlatformWindows, ""},
        {"win98se", 4, 10, 2222, kPlatformWindows, " A "},
        {"winme", 4, 90, 3000, kPlatformWindows, ""},
        {"nt4", 4, 0, 1381, kPlatformNT, "Service Pack 6"},
        {"win2k", 5, 0, 2195, kPlatformNT, "Service Pack 4"},
        {"winxp", 5, 1, 2600, kPlatformNT, "Service Pack 2"},
    };
    std::memset(&out, 0, sizeof out);
    out.dwOSVersionInfoSize = sizeof out;
    for (const Named& n : kNamed) {
        if (text == n.name) {
            out.dwMajorVersion = n.major;
            out.dwMinorVersion = n.minor;
            out.dwBuildNumber = n.build;
            out.dwPlatformId = n.platform;
            std::snprintf(out.szCSDVersion, sizeof out.szCSDVersion, "%s", n.csd);
            return true;
        }
    }
    unsigned major = 0, minor = 0, build = 0, platform = 0;
    int used = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u%n", &major, &minor, &build, &platform, &used) ==
            4 &&
        static_cast<size_t>(used) == text.size() && platform <= kPlatformNT) {
        out.dwMajorVersion = major;
        out.dwMinorVersion = minor;
        out.dwBuildNumber = build;
        out.dwPlatformId = platform;
        return true;
    }
    return false;
}

void AppendMessageLog(const std::string& path, const std::string& caption,
                      const std::string& text) {
    if (FILE* f = std::fopen(path.c_str(), "ab")) {
        std::fprintf(f, "%s: %s\n", caption.c_str(), text.c_str());
        std::fclose(f);
    }
}

} // namespace os
