#include "app/shell/AppShell.h"

#include "app/ui/Sounds.h"

namespace zaza {

namespace {

constexpr const char* kEmbeddedPrefix = "WAVE_WARNING";

IAppLifetime* g_lifetime = nullptr;

} // namespace

// The headless shell's resources: the sounds the asset generator embeds in
// the program, made the same way.
std::vector<uint8_t> IAppShell::LoadResourceBytes(const std::string& name,
                                                  const std::string& type) {
    auto given = resources.find(type + "/" + name);
    if (given != resources.end()) return std::vector<uint8_t>(given->second.begin(), given->second.end());
    if (type != "WAVE" || name.compare(0, 12, kEmbeddedPrefix) != 0 || name.size() != 13) return {};
    const int k = name[12] - '0';
    if (k < 1 || k > kWarningSounds) return {};
    return WaveFile(SynthesiseWarning(k));
}

IAppLifetime* CurrentLifetime() {
    return g_lifetime;
}

void SetCurrentLifetime(IAppLifetime* lifetime) {
    g_lifetime = lifetime;
}

} // namespace zaza
