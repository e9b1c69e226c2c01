// The board database reader shared by the 8-bit and the UTF-16 parser: line
// splitting and cleaning, the key and value tables, the item codes and the
// section scan. Internal to the environment library.
//
// Item codes pass from TranslateItem to SaveTranslated: 0 = nothing to store,
// -1 = malformed value, otherwise the low 16 bits name the item and the high
// 16 bits carry a number (tolerance; offset in two's complement).
#pragma once

#include "environment/CEnvParserSources.h"
#include "environment/EnvironmentData.h"
#include "hwmonitor/CSuperIo.h"
#include "os/Os.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace envdb {

constexpr uint32_t kLineMax = 255; // characters of one line before its CR LF
constexpr int kChipCount = 7;

// Chip names of the database, in chip-number order (number = index + 1).
struct ChipEntry {
    const char* name;
    uint16_t id;
};
inline constexpr ChipEntry kChips[kChipCount] = {
    {"WinbondW83627HF", 0x0021},  {"WinbondW83637HF", 0x0080},  {"WinbondW83697HF", 0x0060},
    {"WinbondW83627THF", 0x0090}, {"WinbondW83687THF", 0x8541}, {"ITEIT8705F", 0x8705},
    {"ITEIT8712F", 0x8712},
};

// Index into the chip columns of the value tables, -1 for an unknown chip.
constexpr int ChipColumn(uint32_t chipId) {
    for (int i = 0; i < kChipCount; ++i)
        if (kChips[i].id == chipId) return i;
    return -1;
}

// A named value and what it stands for on each chip (0: the chip lacks it).
// offset is the value's place inside its key's range of item codes.
struct ValueEntry {
    const char* name;
    uint16_t offset;
    uint32_t id[kChipCount];
};

inline constexpr ValueEntry kFanPins[] = {
    {"FAN1", 0, {0x10104, 0x10204, 0x10303, 0x10404, 0, 0x10604, 0x10704}},
    {"FAN2", 1, {0x10105, 0x10205, 0x10304, 0x10405, 0, 0x10605, 0x10705}},
    {"FAN3", 2, {0x10106, 0x10206, 0x10305, 0x10406, 0, 0x10606, 0x10706}},
    {"SYSFAN", 5, {0, 0, 0, 0, 0x10504, 0, 0}},
    {"CPUFAN", 6, {0, 0, 0, 0, 0x10505, 0, 0}},
    {"AUXFAN", 7, {0, 0, 0, 0, 0x10506, 0, 0}},
};

inline constexpr ValueEntry kFanModes[] = {
    {"WinbondManual", 0, {0, 0x1020E, 0, 0x10411, 0x10512, 0, 0}},
    {"WinbondFanSpeedCruise", 1, {0, 0x1020F, 0, 0x10412, 0x10513, 0, 0}},
    {"WinbondThermalCruise", 2, {0, 0x10210, 0, 0x10413, 0x10514, 0, 0}},
    {"ITEOnOff", 3, {0, 0, 0, 0, 0, 0x10618, 0x10718}},
    {"ITESmartGuardian", 4, {0, 0, 0, 0, 0, 0x10619, 0x10719}},
};

inline constexpr ValueEntry kTempPins[] = {
    {"CPUTIN", 0, {0, 0x10202, 0, 0x10402, 0x10502, 0, 0}},
    {"SYSTIN", 1, {0, 0x10201, 0, 0x10401, 0x10501, 0, 0}},
    {"VTIN", 2, {0, 0x10203, 0, 0x10403, 0, 0, 0}},
    {"VTIN1", 3, {0x10101, 0, 0x10301, 0, 0, 0x10601, 0x10701}},
    {"VTIN2", 4, {0x10102, 0, 0x10302, 0, 0, 0x10602, 0x10702}},
    {"VTIN3", 5, {0x10103, 0, 0, 0, 0, 0x10603, 0x10703}},
    {"AUXTIN", 6, {0, 0, 0, 0, 0x10503, 0, 0}},
};

// Voltage values inside the 16 codes of a VINnPin key.
inline constexpr ValueEntry kVinPins[] = {
    {"VCORE", 0, {0x10107, 0, 0x10306, 0x1040A, 0, 0, 0}},
    {"33V", 1, {0x10109, 0x10208, 0x10307, 0, 0, 0, 0}},
    {"5V", 2, {0x1010A, 0x10209, 0x10308, 0, 0, 0, 0}},
    {"12V", 3, {0x1010B, 0, 0x10309, 0, 0, 0, 0}},
    {"N12V", 4, {0x1010C, 0, 0x1030A, 0, 0, 0, 0}},
    {"N5V", 5, {0x1010D, 0, 0x1030B, 0, 0, 0, 0}},
    {"VSB", 6, {0x1010E, 0x1020C, 0x1030C, 0x1040F, 0x10510, 0, 0}},
    {"VBAT", 7, {0x1010F, 0x1020D, 0x1030D, 0x10410, 0x10511, 0x1060F, 0x1070F}},
    {"VIN0", 8, {0, 0, 0, 0x1040C, 0, 0x10607, 0x10707}},
    {"VIN1", 9, {0, 0x1020A, 0, 0x1040D, 0x1050D, 0x10608, 0x10708}},
    {"VIN2", 10, {0, 0x1020B, 0, 0x1040E, 0x1050E, 0x10609, 0x10709}},
    {"VIN3", 11, {0, 0, 0, 0, 0x1050F, 0x1060A, 0x1070A}},
    {"VIN4", 12, {0, 0, 0, 0, 0, 0x1060B, 0x1070B}},
    {"VIN5", 13, {0, 0, 0, 0, 0, 0x1060C, 0x1070C}},
    {"VIN6", 14, {0, 0, 0, 0, 0, 0x1060D, 0x1070D}},
    {"VIN7", 15, {0, 0, 0, 0, 0, 0x1060E, 0x1070E}},
};

// Voltage values with code ranges of their own; offset is the range's base
// (the code is base + voltage number - 1).
inline constexpr ValueEntry kVinExtraPins[] = {
    {"AVCC", 864, {0, 0, 0, 0x1040B, 0x1050B, 0, 0}},
    {"VCOREB", 880, {0x10108, 0, 0, 0, 0, 0, 0}},
    {"CPUVCORE", 896, {0, 0x10207, 0, 0, 0x1050A, 0, 0}},
};

// Every identifier in a table belongs to the chip of its column.
template <size_t N> constexpr bool ColumnsMatchChips(const ValueEntry (&table)[N]) {
    for (const ValueEntry& e : table)
        for (int c = 0; c < kChipCount; ++c)
            if (e.id[c] != 0 && e.id[c] >> 8 != 0x100u + static_cast<uint32_t>(c) + 1) return false;
    return true;
}
static_assert(ColumnsMatchChips(kFanPins) && ColumnsMatchChips(kFanModes) &&
                  ColumnsMatchChips(kTempPins) && ColumnsMatchChips(kVinPins) &&
                  ColumnsMatchChips(kVinExtraPins),
              "a sensor identifier sits in another chip's column");
static_assert(ChipColumn(0x0090) == 3 && ChipColumn(0x8712) == 6 && ChipColumn(0) == -1,
              "chip columns follow the chip numbers");

// Item numbers (low half of an item code).
enum : uint32_t {
    kItemActiveHigh = 16,
    kItemActiveLow = 17,
    kItemActiveDefault = 18,
    kItemFan1Pin = 48,    // + value offset
    kItemFanPin = 240,    // + 16 (fan - 2) + value offset, fans 2 to 5
    kItemFan1Mode = 64,   // + mode offset
    kItemFanMode = 304,   // + 16 (fan - 2) + mode offset, fans 2 to 5
    kItemTolerance = 368, // + fan - 1
    // Chip keys: the base is AutoDetect, base + 1 to 7 the chips in number order.
    kItemFanChip = 128,
    kItemTempChip = 144,
    kItemVinChip = 160,
    // The same chips followed by *: star base + 0 to 6.
    kItemFanChipStar = 800,
    kItemTempChipStar = 816,
    kItemVinChipStar = 832,
    kItemTempPin = 448, // + 16 (temperature - 1) + value offset
    kItemOffset = 848,  // + temperature - 1
    kItemVinPin = 640,  // + 16 (voltage - 1) + value offset
};
constexpr int32_t kCodeNothing = 0;
constexpr int32_t kCodeMalformed = -1;
constexpr int kSaveOk = 0;
constexpr int kSaveChipCheckFailed = -2;

constexpr int32_t MakeCode(uint32_t item, uint32_t number = 0) {
    return static_cast<int32_t>((number & 0xFFFFu) << 16 | (item & 0xFFFFu));
}

// Which record a parser fills and the character type of its file.
template <class Record> struct RecordTraits;
template <> struct RecordTraits<_ENVIRONMENTDATA_> {
    using Char = char;
    static constexpr bool kHasControllable = true;
};
template <> struct RecordTraits<_ENVIRONMENTDATAW_> {
    using Char = char16_t;
    static constexpr bool kHasControllable = false;
};

// --- Text helpers over either character type; letters fold as ASCII. -------

template <class C> constexpr uint32_t Unit(C c) {
    return static_cast<uint32_t>(static_cast<std::make_unsigned_t<C>>(c));
}
template <class C> constexpr uint32_t Fold(C c) {
    const uint32_t u = Unit(c);
    return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
}

template <class C> size_t Length(const C* s) {
    size_t n = 0;
    while (s[n] != 0)
        ++n;
    return n;
}

// Whole-text compare, letters case-folded.
template <class C, class D> bool EqualNoCase(const C* a, const D* b) {
    for (;; ++a, ++b) {
        // Characters that are equal as they stand need no folding.
        if (Unit(*a) != Unit(*b) && Fold(*a) != Fold(*b)) return false;
        if (*a == 0) return true;
    }
}

// Case-sensitive substring search.
template <class C> bool Contains(const C* haystack, const C* needle) {
    const size_t n = Length(needle);
    for (const C* p = haystack;; ++p) {
        size_t i = 0;
        while (i < n && p[i] == needle[i])
            ++i;
        if (i == n) return true;
        if (*p == 0) return false;
    }
}
inline bool Contains(const char* haystack, const char* needle) {
    return std::strstr(haystack, needle) != nullptr;
}

// Matches a key pattern at the start of a line, case-insensitively; '#' in the
// pattern takes one digit 1 to maxNumber into *number. Returns the value that
// follows the key, or null.
template <class C>
const C* MatchKey(const C* line, const char* pattern, int maxNumber, int* number) {
    for (; *pattern != 0; ++pattern, ++line) {
        if (*pattern == '#') {
            const uint32_t u = Unit(*line);
            if (u < '1' || u > static_cast<uint32_t>('0' + maxNumber)) return nullptr;
            *number = static_cast<int>(u - '0');
        } else if (Unit(*line) != Unit(*pattern) && Fold(*line) != Fold(*pattern)) {
            // Characters equal as they stand need no folding.
            return nullptr;
        }
    }
    return line;
}

// Copies at most size - 1 characters and a NUL; the rest is cut.
template <class C> void CopyCut(C* dest, size_t size, const C* src) {
    size_t i = 0;
    for (; i + 1 < size && src[i] != 0; ++i)
        dest[i] = src[i];
    dest[i] = 0;
}

// Text for the message services: 8-bit text as it is, UTF-16 as UTF-8.
inline std::string_view MessageText(const char* s) {
    return s;
}
std::string MessageText(const char16_t* s);

inline void ShowError(const std::string& text, const std::string& caption = std::string()) {
    os::Os().ShowMessage(text, caption);
}

// The chip id that a freshly built CSuperIo reports, widened (or the one a
// caller's source gives).
inline uint32_t DetectChipId() {
    if (ChipIdSource source = ChipIdOverride()) return source();
    CSuperIo io;
    return io.GetChipId();
}

// The messages one parse has shown, each a caption and a text. A parse
// shows a few: they are kept in the object itself, as each one's two
// lengths and its characters, without taking memory for every message;
// once that room is used up, the rest are kept in a set.
class ShownMessages {
public:
    // True when the message was not there before; it is now.
    bool Insert(std::string_view caption, std::string_view text) {
        if (Contains(caption, text)) return false;
        const size_t need = 2 * sizeof(size_t) + caption.size() + text.size();
        if (!overflowed_ && need <= sizeof room_ - used_) {
            const size_t lengths[2] = {caption.size(), text.size()};
            std::memcpy(room_ + used_, lengths, sizeof lengths);
            used_ += sizeof lengths;
            // (an empty view may have no characters to copy from at all)
            for (std::string_view piece : {caption, text})
                if (!piece.empty()) {
                    std::memcpy(room_ + used_, piece.data(), piece.size());
                    used_ += piece.size();
                }
            return true;
        }
        overflowed_ = true;
        more_.emplace(caption, text);
        return true;
    }

private:
    bool Contains(std::string_view caption, std::string_view text) const {
        for (size_t at = 0; at < used_;) {
            size_t lengths[2];
            std::memcpy(lengths, room_ + at, sizeof lengths);
            const char* chars = room_ + at + sizeof lengths;
            if (std::string_view(chars, lengths[0]) == caption &&
                std::string_view(chars + lengths[0], lengths[1]) == text)
                return true;
            at += sizeof lengths + lengths[0] + lengths[1];
        }
        return overflowed_ && more_.count({std::string(caption), std::string(text)}) != 0;
    }

    char room_[2048];
    size_t used_ = 0;
    bool overflowed_ = false;
    std::set<std::pair<std::string, std::string>> more_;
};

// What one parse of a database shares across its passes: the messages shown
// so far, so that each text is shown once however often the file repeats
// the fault (a file of 2,000 long lines is one message, not 2,000 modal
// boxes), and the board's chip id, detected at the first chip key that
// needs it (the chip does not change while the file is read).
class ParseContext {
public:
    void Show(std::string_view text, std::string_view caption = std::string_view()) {
        bool known = false;
        try {
            known = !shown_.Insert(caption, text);
        } catch (...) {
            // Without room to remember it the message is still shown.
        }
        if (!known) ShowError(std::string(text), std::string(caption));
    }
    uint32_t ChipId() {
        if (!chipKnown_) {
            chipId_ = DetectChipId();
            chipKnown_ = true;
        }
        return chipId_;
    }

private:
    ShownMessages shown_;
    uint32_t chipId_ = 0;
    bool chipKnown_ = false;
};

// A message through the parse's context, or straight to the user without one.
inline void Report(ParseContext* context, std::string_view text,
                   std::string_view caption = std::string_view()) {
    if (context != nullptr)
        context->Show(text, caption);
    else
        ShowError(std::string(text), std::string(caption));
}

inline uint32_t ChipIdFor(ParseContext* context) {
    return context != nullptr ? context->ChipId() : DetectChipId();
}

inline constexpr const char* kTextLongLine = "The line word is over the limit!";
inline constexpr const char* kTextNulCharacter = "QuarnEnv database holds a NUL character!";

// --- Lines --------------------------------------------------------------------

// Copies the line that begins at start into buffer (kLineMax + 1 characters,
// zero-filled by the caller) and returns the position after its CR LF, or
// length at the end of the text. A line longer than kLineMax keeps its first
// kLineMax characters, sets *overLimit, and its rest is skipped.
template <class C>
uint32_t GetLine(const C* text, uint32_t start, uint32_t length, C* buffer, bool* overLimit) {
    *overLimit = false;
    uint32_t pos = start;
    uint32_t copied = 0;
    while (pos < length) {
        if (text[pos] == '\r' && pos + 1 < length && text[pos + 1] == '\n') return pos + 2;
        if (copied < kLineMax)
            buffer[copied++] = text[pos];
        else
            *overLimit = true;
        ++pos;
    }
    return length;
}

// Removes the comment, every space and tab; returns the remaining length.
template <class C> size_t CleanLine(C* line) {
    size_t out = 0;
    for (size_t in = 0; line[in] != 0 && line[in] != ';'; ++in)
        if (line[in] != ' ' && line[in] != '\t') line[out++] = line[in];
    line[out] = 0;
    return out;
}

// --- Items --------------------------------------------------------------------

template <size_t N, class C> const ValueEntry* FindValue(const ValueEntry (&table)[N], const C* v) {
    for (const ValueEntry& e : table)
        if (EqualNoCase(v, e.name)) return &e;
    return nullptr;
}

// Chip key value: AutoDetect -> base, a chip -> base + number, a chip with
// '*' -> starBase + number - 1.
template <class C> int32_t TranslateChip(const C* v, uint32_t base, uint32_t starBase) {
    if (EqualNoCase(v, "AutoDetect")) return MakeCode(base);
    const size_t n = Length(v);
    for (int i = 0; i < kChipCount; ++i) {
        if (EqualNoCase(v, kChips[i].name)) return MakeCode(base + 1 + i);
        const size_t nameLength = Length(kChips[i].name);
        if (n == nameLength + 1 && v[nameLength] == '*') {
            int ignored = 0;
            if (MatchKey(v, kChips[i].name, 0, &ignored) != nullptr) return MakeCode(starBase + i);
        }
    }
    return kCodeNothing;
}

// "d%", "dd%" or "1dd%".
template <class C> int32_t TranslateTolerance(const C* v, int fan) {
    const size_t n = Length(v);
    if (n < 2 || n > 4 || v[n - 1] != '%' || (n == 4 && v[0] != '1')) return kCodeMalformed;
    uint32_t value = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (Unit(v[i]) < '0' || Unit(v[i]) > '9') return kCodeMalformed;
        value = value * 10 + (Unit(v[i]) - '0');
    }
    return MakeCode(kItemTolerance + fan - 1, value);
}

// At most two characters without a sign, three with a leading '-'.
template <class C> int32_t TranslateOffset(const C* v, int temp) {
    const size_t n = Length(v);
    const bool negative = v[0] == '-';
    const bool sign = negative || v[0] == '+';
    if (n > (negative ? 3u : 2u) || n == (sign ? 1u : 0u)) return kCodeMalformed;
    int value = 0;
    for (size_t i = sign ? 1 : 0; i < n; ++i) {
        if (Unit(v[i]) < '0' || Unit(v[i]) > '9') return kCodeMalformed;
        value = value * 10 + static_cast<int>(Unit(v[i]) - '0');
    }
    return MakeCode(kItemOffset + temp - 1, static_cast<uint32_t>(negative ? -value : value));
}

// Converts one cleaned item line. Labels and the Yes/No keys are written into
// the record here; everything else comes back as an item code.
template <class Record>
int32_t TranslateItem(Record* rec, const typename RecordTraits<Record>::Char* line) {
    using C = typename RecordTraits<Record>::Char;
    int n = 0;
    const C* v = nullptr;
    // Every key begins with a letter: one compare of the first letters
    // passes over the keys that cannot match.
    const uint32_t first = Fold(line[0]);
    auto key = [&](const char* pattern, int maxNumber) {
        // Every key begins with a capital letter: | 0x20 is its lower case.
        if (first != (Unit(pattern[0]) | 0x20u)) return false;
        v = MatchKey(line, pattern, maxNumber, &n);
        return v != nullptr;
    };

    if (key("HardwareMonitor_FAN_Chip=", 0))
        return *v ? TranslateChip(v, kItemFanChip, kItemFanChipStar) : kCodeNothing;
    if (key("HardwareMonitor_TempChip=", 0))
        return *v ? TranslateChip(v, kItemTempChip, kItemTempChipStar) : kCodeNothing;
    if (key("HardwareMonitor_VINChip=", 0))
        return *v ? TranslateChip(v, kItemVinChip, kItemVinChipStar) : kCodeNothing;
    if (key("FAN_D4_Active=", 0)) {
        if (EqualNoCase(v, "High")) return MakeCode(kItemActiveHigh);
        if (EqualNoCase(v, "Low")) return MakeCode(kItemActiveLow);
        if (EqualNoCase(v, "Default")) return MakeCode(kItemActiveDefault);
        return kCodeNothing;
    }
    if (key("FAN#Label=", kEnvFanCount)) {
        if (*v) CopyCut(rec->FanLabel[n - 1], kEnvLabelSize, v);
        return kCodeNothing;
    }
    if (key("FAN#Pin=", kEnvFanCount)) {
        const ValueEntry* e = FindValue(kFanPins, v);
        if (e == nullptr) return kCodeNothing;
        return MakeCode(n == 1 ? kItemFan1Pin + e->offset : kItemFanPin + 16 * (n - 2) + e->offset);
    }
    if constexpr (RecordTraits<Record>::kHasControllable) {
        if (key("FAN#Controllable=", kEnvFanCount)) {
            if (EqualNoCase(v, "Yes"))
                rec->FanControllable[n - 1] = 1;
            else if (EqualNoCase(v, "No"))
                rec->FanControllable[n - 1] = 0;
            return kCodeNothing;
        }
    }
    if (key("FAN#_D4_Mode=", kEnvFanCount)) {
        const ValueEntry* e = FindValue(kFanModes, v);
        if (e == nullptr) return kCodeNothing;
        return MakeCode(n == 1 ? kItemFan1Mode + e->offset
                               : kItemFanMode + 16 * (n - 2) + e->offset);
    }
    if (key("FAN#_D4_Tolerance=", kEnvFanCount))
        return *v ? TranslateTolerance(v, n) : kCodeNothing;
    if (key("Temp#Label=", kEnvTempCount)) {
        if (*v) CopyCut(rec->TempLabel[n - 1], kEnvLabelSize, v);
        return kCodeNothing;
    }
    if (key("Temp#Pin=", kEnvTempCount)) {
        const ValueEntry* e = FindValue(kTempPins, v);
        return e ? MakeCode(kItemTempPin + 16 * (n - 1) + e->offset) : kCodeNothing;
    }
    if (key("Temp#Offset=", kEnvTempCount)) return *v ? TranslateOffset(v, n) : kCodeNothing;
    if (key("VIN#Label=", kEnvVinCount)) {
        if (*v) CopyCut(rec->VinLabel[n - 1], kEnvLabelSize, v);
        return kCodeNothing;
    }
    if (key("VIN#Pin=", kEnvVinCount)) {
        if (const ValueEntry* e = FindValue(kVinPins, v))
            return MakeCode(kItemVinPin + 16 * (n - 1) + e->offset);
        if (const ValueEntry* e = FindValue(kVinExtraPins, v)) return MakeCode(e->offset + n - 1);
        return kCodeNothing;
    }
    return kCodeNothing;
}

// Stores the identifier a value stands for on the given chip; a chip without
// it leaves the field as it was.
inline void StoreForChip(uint32_t* field, const ValueEntry* table, size_t count, uint32_t offset,
                         uint32_t chipId) {
    const int column = ChipColumn(chipId);
    for (size_t i = 0; i < count; ++i)
        if (table[i].offset == offset) {
            if (column >= 0 && table[i].id[column] != 0) *field = table[i].id[column];
            return;
        }
}

// A chip key: chip is an index into kChips, or -1 for AutoDetect. With check
// set, the section is rejected unless the board's Super I/O is that chip.
inline int SaveChip(uint32_t* field, int chip, bool check, ParseContext* context) {
    if (chip < 0 || chip >= kChipCount) {
        *field = ChipIdFor(context);
        return kSaveOk;
    }
    const uint16_t id = kChips[chip].id;
    if (check && ChipIdFor(context) != id) return kSaveChipCheckFailed;
    *field = id;
    return kSaveOk;
}

template <size_t N> constexpr size_t Count(const ValueEntry (&)[N]) {
    return N;
}

// Stores one item code into the record: 0, or -2 when a '*' chip check failed.
template <class Record>
int SaveTranslated(Record* rec, int32_t code, ParseContext* context = nullptr) {
    if (code == kCodeNothing || code == kCodeMalformed) return kSaveOk;
    const uint32_t item = static_cast<uint32_t>(code) & 0xFFFFu;
    const uint32_t number = static_cast<uint32_t>(code) >> 16;

    auto inRange = [item](uint32_t first, uint32_t count) {
        return item >= first && item < first + count;
    };

    // The chip keys: AutoDetect, the seven chips, the seven checks.
    uint32_t* const chipFields[3] = {&rec->FanChip, &rec->TempChip, &rec->VinChip};
    const uint32_t chipBases[3] = {kItemFanChip, kItemTempChip, kItemVinChip};
    const uint32_t starBases[3] = {kItemFanChipStar, kItemTempChipStar, kItemVinChipStar};
    for (int k = 0; k < 3; ++k) {
        if (inRange(chipBases[k], 1 + kChipCount))
            return SaveChip(chipFields[k], static_cast<int>(item - chipBases[k]) - 1, false,
                            context);
        if (inRange(starBases[k], kChipCount))
            return SaveChip(chipFields[k], static_cast<int>(item - starBases[k]), true, context);
    }

    if (inRange(kItemActiveHigh, 3)) {
        if (item == kItemActiveDefault)
            rec->FanD4Active = 0;
        else if (rec->FanChip == 0x8705)
            rec->FanD4Active = item == kItemActiveHigh ? 0x1061A : 0x1061B;
        else if (rec->FanChip == 0x8712)
            rec->FanD4Active = item == kItemActiveHigh ? 0x1071A : 0x1071B;
        else
            rec->FanD4Active = 0xFFFFFFFFu;
        return kSaveOk;
    }

    // Fan pins and modes: fan 1 has a block of its own, fans 2 to 5 share one.
    int fan = 0;
    uint32_t offset = 0;
    bool isPin = false;
    if (inRange(kItemFan1Pin, 8)) {
        fan = 1, offset = item - kItemFan1Pin, isPin = true;
    } else if (inRange(kItemFanPin, 16 * (kEnvFanCount - 1))) {
        fan = 2 + (item - kItemFanPin) / 16, offset = (item - kItemFanPin) % 16, isPin = true;
    } else if (inRange(kItemFan1Mode, 5)) {
        fan = 1, offset = item - kItemFan1Mode;
    } else if (inRange(kItemFanMode, 16 * (kEnvFanCount - 1)) && (item - kItemFanMode) % 16 < 5) {
        fan = 2 + (item - kItemFanMode) / 16, offset = (item - kItemFanMode) % 16;
    }
    if (fan != 0 && isPin) {
        StoreForChip(&rec->FanPin[fan - 1], kFanPins, Count(kFanPins), offset, rec->FanChip);
        return kSaveOk;
    }
    if (fan != 0) {
        const int column = ChipColumn(rec->FanChip);
        const uint32_t mode = column < 0 ? 0 : kFanModes[offset].id[column];
        if (mode == 0)
            Report(context, "The fan " + std::to_string(fan) +
                                " mode default setting cannot match the hardware monitor chip!");
        else
            rec->FanD4Mode[fan - 1] = mode;
        return kSaveOk;
    }

    if (inRange(kItemTolerance, kEnvFanCount)) {
        const uint32_t chip = rec->FanChip;
        const bool cruiseChip = chip == 0x0080 || chip == 0x0090 || chip == 0x8541;
        rec->FanD4Tolerance[item - kItemTolerance] = cruiseChip ? (number & 0xFFu) : 0;
        return kSaveOk;
    }
    if (inRange(kItemTempPin, 16 * kEnvTempCount)) {
        StoreForChip(&rec->TempPin[(item - kItemTempPin) / 16], kTempPins, Count(kTempPins),
                     (item - kItemTempPin) % 16, rec->TempChip);
        return kSaveOk;
    }
    if (inRange(kItemOffset, kEnvTempCount)) {
        rec->TempOffset[item - kItemOffset] = number > 0x00FFu
                                                  ? static_cast<int32_t>(number) - 0x10000
                                                  : static_cast<int32_t>(number);
        return kSaveOk;
    }
    if (inRange(kItemVinPin, 16 * kEnvVinCount)) {
        StoreForChip(&rec->VinPin[(item - kItemVinPin) / 16], kVinPins, Count(kVinPins),
                     (item - kItemVinPin) % 16, rec->VinChip);
        return kSaveOk;
    }
    for (const ValueEntry& e : kVinExtraPins)
        if (inRange(e.offset, kEnvVinCount)) {
            StoreForChip(&rec->VinPin[item - e.offset], &e, 1, e.offset, rec->VinChip);
            return kSaveOk;
        }
    return kSaveOk;
}

// --- Sections -----------------------------------------------------------------

// Line indexes in the order they were added; the first few are kept in the
// object itself (a database has a few dozen sections, a fragment one or
// two), the rest in a vector.
class IndexList {
public:
    void Clear() {
        size_ = 0;
        more_.clear();
    }
    void Push(uint32_t index) {
        if (size_ < kInPlace)
            inPlace_[size_] = index;
        else
            more_.push_back(index);
        ++size_;
    }
    size_t size() const { return size_; }
    uint32_t operator[](size_t i) const { return i < kInPlace ? inPlace_[i] : more_[i - kInPlace]; }

private:
    static constexpr size_t kInPlace = 48;
    uint32_t inPlace_[kInPlace];
    size_t size_ = 0;
    std::vector<uint32_t> more_;
};

// Every line of a text, split and cleaned once, so that the section passes
// (the model, up to a hundred generic sections, the default) compare headers
// instead of splitting the whole file again each time. Empty lines are left
// out; header lines, and lines that hold a '[' anywhere, are also listed on
// their own.
template <class C> class LineTable {
public:
    // Splits the text. With a context, the faults of the text itself are
    // reported there: a line over the limit, a NUL character (which would
    // otherwise end its line's text without a word). False when there was
    // no room for the table.
    bool Build(const C* text, uint32_t length, ParseContext* report) {
        chars_.reset();
        starts_.clear();
        headers_.Clear();
        brackets_.Clear();
        if (text == nullptr) length = 0;
        try {
            // The cleaned lines with their NULs never need more room than
            // the text and one NUL: every CR LF makes room for its line's NUL.
            chars_.reset(new C[static_cast<size_t>(length) + 1]);
            C* const out = chars_.get();
            // Room for the line list at once for lines of 16 characters and
            // more with their CR LF (a database's lines are longer; shorter
            // ones grow the list a few times); headers are few.
            starts_.reserve(length / 18 + 1);
            size_t used = 0;
            bool overLimit = false;
            bool nul = false;
            for (uint32_t pos = 0; pos < length;) {
                const size_t begin = used;
                bool bracket = false;
                pos = SplitLine(text, length, pos, out, &used, &overLimit, &nul, &bracket);
                if (used == begin) continue;
                const uint32_t index = static_cast<uint32_t>(starts_.size());
                if (out[begin] == '[') headers_.Push(index);
                if (bracket) brackets_.Push(index);
                starts_.push_back(static_cast<uint32_t>(begin));
                out[used++] = 0;
            }
            if (report != nullptr && overLimit) report->Show(kTextLongLine);
            if (report != nullptr && nul) report->Show(kTextNulCharacter);
        } catch (...) {
            chars_.reset();
            starts_.clear();
            headers_.Clear();
            brackets_.Clear();
            return false;
        }
        return true;
    }

    size_t Count() const { return starts_.size(); }
    const C* Line(size_t i) const { return chars_.get() + starts_[i]; }
    // Indexes of the lines that begin with '['.
    const IndexList& Headers() const { return headers_; }
    // Indexes of the lines that hold a '[' anywhere (only these can hold a
    // section header).
    const IndexList& Bracketed() const { return brackets_; }

private:
    // Reads the line at pos, appends its cleaned text to out at *used and
    // returns the position after its CR LF. The rules: the line ends at the
    // first CR that an LF follows; its first kLineMax characters count and
    // the rest is skipped (*overLimit); the text ends at a NUL (*nul, a fault
    // of the file) or at ';'; spaces and tabs go. *bracket tells whether the
    // cleaned text holds a '['.
    static uint32_t SplitLine(const C* text, uint32_t length, uint32_t pos, C* out, size_t* used,
                              bool* overLimit, bool* nul, bool* bracket) {
        if constexpr (sizeof(C) == 1) {
            // 8-bit text: the C library's character search does the scanning.
            uint32_t end = pos;
            uint32_t next = length;
            for (;;) {
                const C* cr = Find(text + end, length - end, '\r');
                if (cr == nullptr) {
                    end = length;
                    break;
                }
                end = static_cast<uint32_t>(cr - text);
                if (end + 1 < length && text[end + 1] == '\n') {
                    next = end + 2;
                    break;
                }
                ++end;
            }
            const uint32_t raw = end - pos;
            uint32_t kept = raw;
            if (kept > kLineMax) {
                *overLimit = true;
                kept = kLineMax;
            }
            // One pass over the characters that count (a line is short:
            // one search per rule cost more than the line itself).
            const C* line = text + pos;
            C* o = out + *used;
            bool sawBracket = false;
            uint32_t k = 0;
            for (; k < kept; ++k) {
                const C c = line[k];
                if (c == ';') break;
                if (c == 0) {
                    *nul = true;
                    break;
                }
                if (c != ' ' && c != '\t') {
                    sawBracket |= c == '[';
                    *o++ = c;
                }
            }
            *used = static_cast<size_t>(o - out);
            *bracket = sawBracket;
            // A NUL after the text's end (a comment, the skipped rest of a
            // long line) is a fault of the file all the same.
            if (!*nul && k < raw && Find(line + k, raw - k, 0) != nullptr) *nul = true;
            return next;
        } else {
            // 16-bit text: one pass, and one compare for most characters
            // (everything above ';' is none of the special ones).
            uint32_t raw = 0;
            bool ended = false;
            while (pos < length) {
                const C c = text[pos++];
                if (c > ';') {
                    if (raw == kLineMax) {
                        *overLimit = true;
                    } else {
                        ++raw;
                        if (!ended) {
                            *bracket = *bracket || c == '[';
                            out[(*used)++] = c;
                        }
                    }
                    continue;
                }
                if (c == '\r' && pos < length && text[pos] == '\n') return pos + 1;
                if (c == 0) *nul = true;
                if (raw == kLineMax) {
                    *overLimit = true;
                    continue;
                }
                ++raw;
                if (c == 0 || c == ';')
                    ended = true;
                else if (!ended && c != ' ' && c != '\t')
                    out[(*used)++] = c;
            }
            return length;
        }
    }

    // The first c among n characters, or null.
    static const C* Find(const C* p, size_t n, C c) {
        if constexpr (sizeof(C) == 1) {
            return static_cast<const C*>(std::memchr(p, static_cast<unsigned char>(c), n));
        } else {
            for (size_t i = 0; i < n; ++i)
                if (p[i] == c) return p + i;
            return nullptr;
        }
    }

    std::unique_ptr<C[]> chars_;
    std::vector<uint32_t> starts_;
    IndexList headers_;
    IndexList brackets_;
};

// Parses the section whose header the line equals (exact) or contains as a
// case-sensitive substring (not exact) into the record. 1 when the section
// was found, no '*' check failed and more than 15 item lines were counted.
// The section begins at the first line that matches; a repeated matching
// line does not end it, any other header does.
template <class Record>
int ParseSection(Record* rec, const LineTable<typename RecordTraits<Record>::Char>& lines,
                 const typename RecordTraits<Record>::Char* header, bool exact,
                 ParseContext* context) {
    using C = typename RecordTraits<Record>::Char;
    auto matches = [&](const C* line) {
        return exact ? EqualNoCase(line, header) : Contains(line, header);
    };
    // A whole-line match of a header that begins with '[' is a header line;
    // any match of a header that holds a '[' is a line that holds one.
    const bool bracketOnly = exact && header[0] == '[';
    bool needsBracket = false;
    for (const C* h = header; *h != 0 && !needsBracket; ++h)
        needsBracket = *h == '[';
    const IndexList& bracketed = lines.Bracketed();
    const IndexList* candidates =
        bracketOnly ? &lines.Headers() : needsBracket ? &bracketed : nullptr;
    size_t first = lines.Count();
    if (candidates != nullptr) {
        for (size_t k = 0; k < candidates->size(); ++k)
            if (matches(lines.Line((*candidates)[k]))) {
                first = (*candidates)[k];
                break;
            }
    } else {
        for (size_t i = 0; i < lines.Count(); ++i)
            if (matches(lines.Line(i))) {
                first = i;
                break;
            }
    }
    if (first == lines.Count()) return 0;
    int items = 0;
    size_t next = 0; // the first bracketed line not before line i
    for (size_t i = first + 1; i < lines.Count(); ++i) {
        const C* line = lines.Line(i);
        bool candidate = true;
        if (bracketOnly) {
            candidate = line[0] == '[';
        } else if (needsBracket) {
            while (next < bracketed.size() && bracketed[next] < i)
                ++next;
            candidate = next < bracketed.size() && bracketed[next] == i;
        }
        if (candidate && matches(line)) continue;
        if (line[0] == '[') break;
        const int32_t code = TranslateItem(rec, line);
        if (code == kCodeMalformed)
            Report(context, MessageText(line), "Parse Error!");
        else if (SaveTranslated(rec, code, context) == kSaveChipCheckFailed)
            return 0;
        ++items;
    }
    return items > 15 ? 1 : 0;
}

// The number of a generic section header "[STANDARD.HWnnn]" (letters in any
// case, nnn from 000 to 099), or -1 for any other line.
template <class C> int GenericSectionNumber(const C* line) {
    int ignored = 0;
    const C* rest = MatchKey(line, "[STANDARD.HW0", 0, &ignored);
    if (rest == nullptr) return -1;
    int number = 0;
    for (int k = 0; k < 2; ++k) {
        // Each character is looked at only after the one before it was a
        // digit: the line may end anywhere.
        const uint32_t u = Unit(rest[k]);
        if (u < '0' || u > '9') return -1;
        number = number * 10 + static_cast<int>(u - '0');
    }
    return rest[2] == ']' && rest[3] == 0 ? number : -1;
}

// Section choice after the model section: the generic sections in order,
// then the default. Returns 1 when one was accepted. Only the numbers that
// head a section of the file are tried: a header the file lacks is never
// found and stores nothing, so skipping it changes nothing.
template <class Record, class ParseFn>
int ParseGenericSections(const LineTable<typename RecordTraits<Record>::Char>& lines,
                         ParseFn parse) {
    using C = typename RecordTraits<Record>::Char;
    bool present[100] = {};
    for (size_t k = 0; k < lines.Headers().size(); ++k) {
        const int n = GenericSectionNumber(lines.Line(lines.Headers()[k]));
        if (n >= 0) present[n] = true;
    }
    // "[STANDARD.HW" + three digits + "]", widened to the file's characters.
    const char pattern[] = "[STANDARD.HW000]";
    C header[sizeof pattern];
    for (size_t k = 0; k < sizeof pattern; ++k)
        header[k] = static_cast<C>(pattern[k]);
    for (int i = 0; i < 100; ++i) {
        if (!present[i]) continue;
        header[13] = static_cast<C>('0' + i / 10);
        header[14] = static_cast<C>('0' + i % 10);
        if (parse(header)) return 1;
    }
    const char last[] = "[STANDARD.DEFAULT]";
    C fallback[sizeof last];
    for (size_t k = 0; k < sizeof last; ++k)
        fallback[k] = static_cast<C>(last[k]);
    return parse(fallback);
}

} // namespace envdb
