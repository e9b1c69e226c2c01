#include "sim/BoardProfile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sim {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Narrows [begin, end) of text to its part without leading and trailing
// blanks.
void Trim(const char* text, size_t& begin, size_t& end) {
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
}

// The index's order: shorter keys first, then by their bytes. A lookup
// compares the bytes of keys of its own length only.
bool KeyBefore(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return a.size() < b.size();
    return a.compare(b) < 0;
}

// A key length's bit in the set of the lengths a profile's keys have.
uint64_t LengthBit(size_t length) {
    return uint64_t{1} << (length < 63 ? length : 63);
}
} // namespace

bool ParseNumber(const std::string& text, uint64_t& value) {
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || (hex && text.size() == 2))
        return false;
    value = v;
    return true;
}

CProfile CProfile::Parse(const std::string& text, const std::string& source) {
    CProfile p;
    std::string error;
    if (!TryParse(text, source, p, error))
        throw ProfileError(error);
    return p;
}

bool CProfile::TryParse(std::string_view text, const std::string& source, CProfile& p,
                        std::string& error) {
    p = CProfile();
    p.source_ = source;
    // An entry is a line that holds an '=': room for the entries of a board
    // at once (a large file grows as it goes).
    size_t equals = 0, lines = 1;
    for (char c : text) {
        equals += c == '=';
        lines += c == '\n';
    }
    p.entries_.reserve(std::min<size_t>(std::min(equals, lines), 256));
    const char* const t = text.data();
    size_t pos = 0;
    int line = 0;
    // A line that is not an entry is refused, unless an earlier line
    // already repeated a key: the first fault in the file is the one told.
    const auto fail = [&](const char* message) {
        if (p.SortAndCheckDuplicates(error))
            error = source + ":" + std::to_string(line) + ": " + message;
        return false;
    };
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        size_t b = pos, e = nl == std::string_view::npos ? text.size() : nl;
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++line;
        Trim(t, b, e);
        if (b == e || t[b] == '#')
            continue;
        const void* eqAt = std::memchr(t + b, '=', e - b);
        if (!eqAt)
            return fail("expected \"key = value\"");
        const size_t eq = static_cast<size_t>(static_cast<const char*>(eqAt) - t);
        size_t kb = b, ke = eq, vb = eq + 1, ve = e;
        Trim(t, kb, ke);
        Trim(t, vb, ve);
        if (ve - vb >= 2 && t[vb] == '"' && t[ve - 1] == '"') {
            ++vb;
            --ve;
        }
        if (kb == ke)
            return fail("missing key");
        p.entries_.push_back(
            Entry{std::string(t + kb, ke - kb), std::string(t + vb, ve - vb), line, false});
        p.keyLengths_ |= LengthBit(ke - kb);
    }
    return p.SortAndCheckDuplicates(error);
}

bool CProfile::SortAndCheckDuplicates(std::string& error) {
    sorted_.resize(entries_.size());
    for (size_t i = 0; i < sorted_.size(); ++i)
        sorted_[i] = static_cast<uint32_t>(i);
    std::sort(sorted_.begin(), sorted_.end(), [this](uint32_t a, uint32_t b) {
        const std::string& ka = entries_[a].key;
        const std::string& kb = entries_[b].key;
        return KeyBefore(ka, kb) || (!KeyBefore(kb, ka) && a < b);
    });
    const Entry* first = nullptr;
    for (size_t i = 1; i < sorted_.size(); ++i) {
        const Entry& e = entries_[sorted_[i]];
        if (e.key == entries_[sorted_[i - 1]].key && (!first || e.line < first->line))
            first = &e;
    }
    if (!first)
        return true;
    error = source_ + ":" + std::to_string(first->line) + ": duplicate key \"" + first->key + "\"";
    return false;
}

const CProfile::Entry* CProfile::Find(const std::string& key) const {
    if ((keyLengths_ & LengthBit(key.size())) == 0) return nullptr;
    const auto it = std::lower_bound(
        sorted_.begin(), sorted_.end(), key,
        [this](uint32_t place, const std::string& k) { return KeyBefore(entries_[place].key, k); });
    return it == sorted_.end() || entries_[*it].key != key ? nullptr : &entries_[*it];
}

bool CProfile::Has(const std::string& key) const { return Find(key) != nullptr; }

std::string CProfile::Text(const std::string& key, const std::string& fallback) const {
    const Entry* e = Find(key);
    if (!e)
        return fallback;
    e->used = true;
    return e->value;
}

uint64_t CProfile::Number(const std::string& key, uint64_t fallback, uint64_t min,
                          uint64_t max) const {
    const Entry* e = Find(key);
    if (!e)
        return fallback;
    e->used = true;
    uint64_t v = 0;
    if (!ParseNumber(e->value, v))
        Fail(key, "\"" + e->value + "\" is not a number");
    if (v < min || v > max)
        Fail(key, e->value + " is out of range (" + std::to_string(min) + " to " +
                      std::to_string(max) + ")");
    return v;
}

double CProfile::Real(const std::string& key, double fallback, double min, double max) const {
    const Entry* e = Find(key);
    if (!e)
        return fallback;
    e->used = true;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(e->value.c_str(), &end);
    if (e->value.empty() || errno != 0 || *end != '\0' || v != v)
        Fail(key, "\"" + e->value + "\" is not a number");
    if (v < min || v > max)
        Fail(key, e->value + " is out of range");
    return v;
}

std::vector<std::string> CProfile::KeysWithPrefix(const std::string& prefix) const {
    std::vector<std::string> keys;
    for (const Entry& e : entries_)
        if (e.key.compare(0, prefix.size(), prefix) == 0)
            keys.push_back(e.key);
    return keys;
}

bool CProfile::HasKeyWithPrefix(const std::string& prefix) const {
    for (const Entry& e : entries_)
        if (e.key.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

void CProfile::CheckAllUsed() const {
    std::string error;
    if (!AllUsed(error))
        throw ProfileError(error);
}

bool CProfile::AllUsed(std::string& error) const {
    for (const Entry& e : entries_)
        if (!e.used) {
            error = source_ + ":" + std::to_string(e.line) + ": unknown key \"" + e.key + "\"";
            return false;
        }
    return true;
}

void CProfile::Fail(const std::string& key, const std::string& message) const {
    const Entry* e = Find(key);
    throw ProfileError(source_ + ":" + (e ? std::to_string(e->line) : std::string("?")) + ": " +
                       key + ": " + message);
}

} // namespace sim

namespace sim {

const BuiltinBoard* FindBuiltinBoard(const std::string& name) {
    for (const BuiltinBoard& b : BuiltinBoards()) {
        const std::string n = b.name;
        if (n.size() != name.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < n.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(n[i])) ==
                   std::tolower(static_cast<unsigned char>(name[i]));
        if (same)
            return &b;
    }
    return nullptr;
}

} // namespace sim
