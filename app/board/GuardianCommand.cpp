#include "app/board/GuardianCommand.h"

#include <cctype>
#include <sstream>
#include <vector>

namespace zaza {

namespace {

bool Number(const std::string& word, uint32_t& value) {
    if (word.empty() || word.size() > 10) return false;
    uint64_t v = 0;
    for (char c : word) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v == 0 || v > 0xFFFFFFFFull) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

// The words of a command line; a quoted word (the program's path) keeps its
// spaces.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i >= line.size()) break;
        std::string w;
        if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            w = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            i = end == std::string::npos ? line.size() : end + 1;
        } else {
            const size_t end = line.find(' ', i);
            w = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? line.size() : end;
        }
        words.push_back(w);
    }
    return words;
}

} // namespace

std::string FormatGuardianCommand(const GuardianCommand& command) {
    std::ostringstream s;
    s << command.parent << ' ' << command.clean << ' ' << command.ready << ' ';
    for (int i = 0; i < command.fans.count; ++i)
        s << (i ? "," : "") << command.fans.fans[i];
    return s.str();
}

std::string GuardianArguments(const std::string& commandLine) {
    size_t i = 0;
    while (i < commandLine.size() && commandLine[i] == ' ')
        ++i;
    if (i < commandLine.size() && commandLine[i] == '"') {
        const size_t end = commandLine.find('"', i + 1);
        return end == std::string::npos ? std::string() : commandLine.substr(end + 1);
    }
    const size_t end = commandLine.find(' ', i);
    return end == std::string::npos ? std::string() : commandLine.substr(end);
}

bool ParseGuardianCommand(const std::string& line, GuardianCommand& command) {
    const std::vector<std::string> words = Words(line);
    if (words.size() != 4) return false;
    GuardianCommand c;
    if (!Number(words[0], c.parent) || !Number(words[1], c.clean) || !Number(words[2], c.ready))
        return false;
    std::string list = words[3];
    size_t from = 0;
    for (;;) {
        const size_t comma = list.find(',', from);
        const std::string item =
            list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        uint32_t n = 0;
        if (!Number(item, n) || n > static_cast<uint32_t>(kFanSlots) || c.fans.count >= kFanSlots)
            return false;
        for (int i = 0; i < c.fans.count; ++i)
            if (c.fans.fans[i] == static_cast<int16_t>(n)) return false;
        c.fans.fans[c.fans.count++] = static_cast<int16_t>(n);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    command = c;
    return true;
}

} // namespace zaza
