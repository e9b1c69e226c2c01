// Board profiles: "key = value" lines, '#' starts a comment line. Every key
// has a default, so "chip = W83627HF" and "bios = ..." make a whole board.
// Builders read the keys they know; a key nobody read, a duplicate or a bad
// value is an error naming the file and line, and no board is built.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class ProfileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CProfile {
public:
    // Throws ProfileError on a line that is not "key = value" or a duplicate.
    static CProfile Parse(const std::string& text, const std::string& source);
    // The same without throwing: false with the message in error.
    static bool TryParse(std::string_view text, const std::string& source, CProfile& profile,
                         std::string& error);

    const std::string& Source() const { return source_; }
    bool Has(const std::string& key) const;
    std::string Text(const std::string& key, const std::string& fallback) const;
    // Decimal or 0x-prefixed hexadecimal, within [min, max].
    uint64_t Number(const std::string& key, uint64_t fallback, uint64_t min, uint64_t max) const;
    double Real(const std::string& key, double fallback, double min, double max) const;
    // Keys that start with prefix, in file order (they count as read only
    // once one of the accessors above reads them).
    std::vector<std::string> KeysWithPrefix(const std::string& prefix) const;
    bool HasKeyWithPrefix(const std::string& prefix) const;
    // Throws for the first key that no builder read.
    void CheckAllUsed() const;
    // The same without throwing: false with the message in error.
    bool AllUsed(std::string& error) const;
    [[noreturn]] void Fail(const std::string& key, const std::string& message) const;

private:
    struct Entry {
        std::string key;
        std::string value;
        int line;
        mutable bool used;
    };
    const Entry* Find(const std::string& key) const;
    // Sorts the places of entries_ by key; false, with the message in error,
    // for the earliest line that repeats a key of an earlier line.
    bool SortAndCheckDuplicates(std::string& error);

    std::string source_;
    std::vector<Entry> entries_;
    // Places in entries_ sorted by key length, then key (equal keys in file
    // order): one
    // allocation for the whole profile, lookups and the duplicate check in
    // n log n however many keys it has.
    std::vector<uint32_t> sorted_;
    // Bit n set: a key of n characters (63: of 63 and more) is there. Most
    // lookups ask for a key the profile leaves out; most of those end here.
    uint64_t keyLengths_ = 0;
};

bool ParseNumber(const std::string& text, uint64_t& value);

// Profiles compiled into the libraries, by name ("default", "w83627hf", ...).
struct BuiltinBoard {
    const char* name;
    const char* text;
};
const BuiltinBoard* FindBuiltinBoard(const std::string& name);
const std::vector<BuiltinBoard>& BuiltinBoards();

} // namespace sim
