// The board database parser on arbitrary bytes, 8-bit and UTF-16. Message
// boxes go nowhere (each text at most once per parse); the board model, the
// CPU brand and the board's chip are fixed, so a run costs no BIOS reads and
// no chip detection, and the seeds can name a section that fits.
#include "environment/CEnvParser.h"
#include "fuzz/FuzzTargets.h"
#include "os/Os.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

namespace {

// The largest input the fuzzer gives the UTF-16 target (fuzz/run.sh's
// -max_len), in characters, and one for the room after it.
constexpr size_t kWideRoom = 32768 / 2 + 1;

// Messages go nowhere; each parse shows a text at most once. The texts of
// one parse are kept in strings that every input reuses (an input's parse
// takes no memory for them once earlier inputs have grown them).
class QuietOs : public os::COsServices {
public:
    QuietOs() { Shown().count = 0; }
    void ShowMessage(const std::string& text, const std::string& caption) override {
        Texts& shown = Shown();
        const size_t c = caption.size();
        for (size_t i = 0; i < shown.count; ++i) {
            const std::string& s = shown.keys[i];
            FuzzCheck(s.size() != c + 1 + text.size() || s.compare(0, c, caption) != 0 ||
                          s[c] != '\n' || s.compare(c + 1, std::string::npos, text) != 0,
                      "a message shown twice in one parse");
        }
        if (shown.count == shown.keys.size()) shown.keys.emplace_back();
        shown.keys[shown.count++].assign(caption).append(1, '\n').append(text);
    }

private:
    struct Texts {
        std::vector<std::string> keys; // caption, '\n', text
        size_t count = 0;
    };
    static Texts& Shown() {
        static Texts texts;
        return texts;
    }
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

// The chip of the default simulated board, as a parse would detect it:
// detecting it on the board for every input ran the Super I/O code each
// time, none of which is the parser's.
uint32_t FixedChip() {
    return 0x0090; // W83627THF
}

struct FixedSources {
    FixedSources() {
        CEnvParser::SetModelNameSource(FixedModel);
        CEnvParser::SetCpuBrandSource(FixedBrand);
        CEnvParser::SetChipIdSource(FixedChip);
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

// Room for an input's text as 16-bit characters: count + 1 of them, as a
// block of that size would hold. One block serves every input (an input
// takes no memory of its own); the part beyond this input's room is
// poisoned for AddressSanitizer, so a read past it is still found.
char16_t* WideText(size_t count) {
    static std::unique_ptr<char16_t[]> block;
    static size_t capacity = 0;
    if (count + 1 > capacity) {
        if (block) ASAN_UNPOISON_MEMORY_REGION(block.get(), capacity * sizeof(char16_t));
        capacity = count + 1 > kWideRoom ? count + 1 : kWideRoom;
        block.reset(new char16_t[capacity]);
    }
    ASAN_UNPOISON_MEMORY_REGION(block.get(), capacity * sizeof(char16_t));
    ASAN_POISON_MEMORY_REGION(block.get() + count + 1, (capacity - count - 1) * sizeof(char16_t));
    return block.get();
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
    // The bytes as little-endian 16-bit characters: the fuzzing host's own
    // order, so one copy makes the text (no loop of the harness's own that
    // the fuzzer would count).
    static_assert(sizeof(char16_t) == 2, "16-bit characters");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the UTF-16 fuzz target reads its bytes in the host's order"
#endif
    const size_t count = size / 2;
    char16_t* const wide = WideText(count);
    if (count > 0) std::memcpy(wide, data, 2 * count);
    CEnvParserW parser;
    FuzzCheck(parser.StartText(wide, Length(count)) == 1,
              "a text in memory always parses to a record");
    FuzzCheck(parser.ReadEnvData() != nullptr, "no record after StartText");
    CheckLabels(*parser.ReadEnvData());
    return 0;
}
