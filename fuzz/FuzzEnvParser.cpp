// The board database parser on arbitrary bytes, 8-bit and UTF-16. Message
// boxes go nowhere (each text at most once per parse); the board model and the CPU brand are fixed texts, so a
// run costs no BIOS reads and the seeds can name a section that fits.
#include "environment/CEnvParser.h"
#include "fuzz/FuzzTargets.h"
#include "os/Os.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Messages go nowhere; each parse shows a text at most once.
class QuietOs : public os::COsServices {
public:
    void ShowMessage(const std::string& text, const std::string& caption) override {
        const std::string key = caption + '\n' + text;
        for (const std::string& k : shown_)
            FuzzCheck(k != key, "a message shown twice in one parse");
        shown_.push_back(key);
    }

private:
    std::vector<std::string> shown_;
};

// The model of the seeds' own section.
int FixedModel(char* buffer, int size) {
    std::snprintf(buffer, static_cast<size_t>(size), "%s", "865PE-NEO");
    return 1;
}
int FixedBrand(char* buffer, int size) {
    std::snprintf(buffer, static_cast<size_t>(size), "%s", "Intel(R) Pentium(R) 4 CPU 2.80GHz");
    return 1;
}

struct FixedSources {
    FixedSources() {
        CEnvParser::SetModelNameSource(FixedModel);
        CEnvParser::SetCpuBrandSource(FixedBrand);
    }
};

template <class Char> bool Terminated(const Char (&labels)[kEnvLabelSize]) {
    for (Char c : labels)
        if (c == 0) return true;
    return false;
}

// Every label of the record ends within its room.
template <class Record> void CheckLabels(const Record& r) {
    for (const auto& l : r.FanLabel)
        FuzzCheck(Terminated(l), "fan label without its NUL");
    for (const auto& l : r.TempLabel)
        FuzzCheck(Terminated(l), "temperature label without its NUL");
    for (const auto& l : r.VinLabel)
        FuzzCheck(Terminated(l), "voltage label without its NUL");
}

uint32_t Length(size_t size) {
    return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

} // namespace

int FuzzEnvParser(const uint8_t* data, size_t size) {
    static FixedSources sources;
    QuietOs quiet;
    os::ScopedOs scope(quiet);
    CEnvParser parser;
    FuzzCheck(parser.StartText(reinterpret_cast<const char*>(data), Length(size)) == 1,
              "a text in memory always parses to a record");
    FuzzCheck(parser.ReadEnvData() != nullptr, "no record after StartText");
    CheckLabels(*parser.ReadEnvData());
    FuzzCheck(parser.CpuItemCount <= kEnvCpuItemMax, "CPU list beyond its room");
    for (uint32_t i = 0; i < parser.CpuItemCount; ++i)
        for (const auto& name : parser.CpuItems[i]->Names)
            FuzzCheck(std::memchr(name, 0, sizeof name) != nullptr, "CPU name without its NUL");
    parser.GetCpuD4VoltageByIni();
    return 0;
}

int FuzzEnvParserW(const uint8_t* data, size_t size) {
    static FixedSources sources;
    QuietOs quiet;
    os::ScopedOs scope(quiet);
    std::vector<char16_t> wide(size / 2);
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    CEnvParserW parser;
    FuzzCheck(parser.StartText(wide.data(), Length(wide.size())) == 1,
              "a text in memory always parses to a record");
    FuzzCheck(parser.ReadEnvData() != nullptr, "no record after StartText");
    CheckLabels(*parser.ReadEnvData());
    return 0;
}
