#include "sim/BoardProfile.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace sim {

namespace {
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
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
    p.source_ = source;
    size_t pos = 0;
    int line = 0;
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string raw = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
        ++line;
        std::string s = Trim(raw);
        if (s.empty() || s[0] == '#')
            continue;
        size_t eq = s.find('=');
        if (eq == std::string::npos)
            throw ProfileError(source + ":" + std::to_string(line) +
                               ": expected \"key = value\"");
        std::string key = Trim(s.substr(0, eq));
        std::string value = Trim(s.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (key.empty())
            throw ProfileError(source + ":" + std::to_string(line) + ": missing key");
        if (!p.index_.emplace(key, p.entries_.size()).second)
            throw ProfileError(source + ":" + std::to_string(line) + ": duplicate key \"" + key +
                               "\"");
        p.entries_.push_back(Entry{key, value, line, false});
    }
    return p;
}

const CProfile::Entry* CProfile::Find(const std::string& key) const {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second];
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

void CProfile::CheckAllUsed() const {
    for (const Entry& e : entries_)
        if (!e.used)
            throw ProfileError(source_ + ":" + std::to_string(e.line) + ": unknown key \"" +
                               e.key + "\"");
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
