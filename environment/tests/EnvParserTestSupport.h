// Fixtures of the board database tests: a simulated board to parse on, a
// message recorder in place of the message boxes, database texts and a
// parser that opens its protected steps.
#pragma once

#include "environment/CEnvParser.h"
#include "hwaccess/HalState.h"
#include "os/Os.h"
#include "platform/Cpuid.h"
#include "sim/SimMachine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace envtest {

// Records message boxes instead of showing them.
class MessageRecorder : public os::COsServices {
public:
    struct Box {
        std::string text, caption;
    };
    void ShowMessage(const std::string& text, const std::string& caption) override {
        boxes.push_back({text, caption});
    }
    std::vector<Box> boxes;

    int Count(const std::string& text) const {
        int n = 0;
        for (const Box& b : boxes)
            n += b.text == text;
        return n;
    }
    // "caption: text" of every box, in order.
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (const Box& b : boxes)
            out.push_back(b.caption + ": " + b.text);
        return out;
    }
    // The first text shown twice, or empty.
    std::string Repeated() const {
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (boxes[i].text == boxes[j].text && boxes[i].caption == boxes[j].caption)
                    return boxes[i].caption + ": " + boxes[i].text;
        return std::string();
    }
};

// A simulated board attached for the test's life.
struct Board {
    explicit Board(const std::string& profile) {
        machine = sim::CSimMachine::FromText(profile, "parser.board");
        hal::UseMachine(machine.get());
    }
    ~Board() { hal::UseMachine(nullptr); }
    std::unique_ptr<sim::CSimMachine> machine;
};

// A board with the given monitor chip ("none" for no Super I/O) and model.
inline std::string Profile(const std::string& chip, const std::string& model = "TESTBOARD") {
    return "chip = " + chip + "\nbios = \"" + model + " R1.00 01/15/2004 Velto\"\n";
}

// Lines joined with CR LF, the last one too.
inline std::string Crlf(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& l : lines)
        out += l + "\r\n";
    return out;
}

// n item lines that store nothing but count (unknown keys).
inline std::string Padding(int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += "Reserved" + std::to_string(i) + "=1\r\n";
    return out;
}

// A section: header, items, padding up to 16 item lines in all.
inline std::string Section(const std::string& header, std::initializer_list<std::string> items,
                           int total = 16) {
    std::string out = header + "\r\n";
    int n = 0;
    for (const std::string& i : items) {
        out += i + "\r\n";
        ++n;
    }
    return out + Padding(total > n ? total - n : 0);
}

// Opens the protected steps for direct tests.
class OpenParser : public CEnvParser {
public:
    using CEnvParser::GetLine;
    using CEnvParser::Parse;
    using CEnvParser::SaveTranslated;
    using CEnvParser::TranslateEnvItem;
    int StartString(const std::string& text) {
        return StartText(text.data(), static_cast<uint32_t>(text.size()));
    }
};

// Each character of a 16-bit text in the 8-bit one: the bytes widened.
inline std::u16string Widen(const std::string& s);

// Parses any bytes as an 8-bit database and as a UTF-16 one on the attached
// board and checks what must hold for every input: each parse gives a
// record, every label and CPU name ends within its room, the CPU list keeps
// to its 32 items with voltages from the list, and no message is shown twice
// in one parse. Returns the first fault found, empty when there is none.
std::string ParseAnyBytes(const uint8_t* data, size_t size);

inline std::u16string Widen(const std::string& s) {
    std::u16string out;
    for (unsigned char c : s)
        out += static_cast<char16_t>(c);
    return out;
}

// A temporary file removed at the end of the test.
struct TempFile {
    explicit TempFile(const std::string& bytes, const char* suffix = ".ini") {
        static int counter = 0;
        path = ::testing::TempDir() + "quarnenv_" + std::to_string(++counter) + suffix;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f != nullptr) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    ~TempFile() { std::remove(path.c_str()); }
    std::string path;
};

// CPUID answers of a test processor.
class FakeCpu : public ICpuidSource {
public:
    FakeCpu(const char* vendor, uint32_t signature, const std::string& brand) {
        std::memcpy(&vendor_[0], vendor, 4);
        std::memcpy(&vendor_[1], vendor + 4, 4);
        std::memcpy(&vendor_[2], vendor + 8, 4);
        signature_ = signature;
        brand_ = brand;
        brand_.resize(48, '\0');
    }
    bool Query(uint32_t leaf, CpuidRegs& out) override {
        out = CpuidRegs{0, 0, 0, 0};
        if (leaf == 0) {
            out = CpuidRegs{1, vendor_[0], vendor_[2], vendor_[1]};
        } else if (leaf == 1) {
            out.eax = signature_;
            out.ebx = 0x00000800; // CLFLUSH line size 8: the brand leaves are there
        } else if (leaf == 0x80000000u) {
            out.eax = 0x80000004u;
        } else if (leaf >= 0x80000002u && leaf <= 0x80000004u) {
            std::memcpy(&out, brand_.data() + 16 * (leaf - 0x80000002u), 16);
        } else {
            return false;
        }
        return true;
    }

private:
    uint32_t vendor_[3] = {};
    uint32_t signature_ = 0;
    std::string brand_;
};

} // namespace envtest
