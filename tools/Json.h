// A small JSON writer for the command-line tool's --json output.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace json {

// A real with a fixed number of decimals, never in exponent form.
inline std::string Number(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

class Writer {
public:
    Writer& Begin() { return Open('{'); }
    Writer& End() { return Close('}'); }
    Writer& BeginArray() { return Open('['); }
    Writer& EndArray() { return Close(']'); }
    Writer& Key(const std::string& k) {
        Separate();
        Quote(k);
        out_ += ':';
        afterKey_ = true;
        return *this;
    }
    Writer& String(const std::string& s) {
        Separate();
        Quote(s);
        return *this;
    }
    Writer& Int(long v) {
        Separate();
        out_ += std::to_string(v);
        return *this;
    }
    Writer& Real(double v, int decimals) {
        Separate();
        out_ += Number(v, decimals);
        return *this;
    }
    const std::string& Str() const { return out_; }

private:
    Writer& Open(char c) {
        Separate();
        out_ += c;
        first_.push_back(true);
        return *this;
    }
    Writer& Close(char c) {
        out_ += c;
        first_.pop_back();
        return *this;
    }
    void Separate() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (!first_.empty()) {
            if (!first_.back()) out_ += ", ";
            first_.back() = false;
        }
    }
    void Quote(const std::string& s) {
        out_ += '"';
        for (unsigned char c : s) {
            if (c == '"' || c == '\\') {
                out_ += '\\';
                out_ += static_cast<char>(c);
            } else if (c < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                out_ += esc;
            } else if (c >= 0x80) {
                // Board texts are 8-bit; keep the output valid UTF-8.
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                out_ += esc;
            } else {
                out_ += static_cast<char>(c);
            }
        }
        out_ += '"';
    }
    std::string out_;
    std::vector<bool> first_;
    bool afterKey_ = false;
};

// One key per line, for reading by people; arrays stay on their key's line.
inline std::string Pretty(const std::string& compact) {
    std::string out;
    std::vector<char> open;
    bool inString = false;
    auto indent = [&open]() { return std::string(2 * open.size(), ' '); };
    for (size_t i = 0; i < compact.size(); ++i) {
        const char c = compact[i];
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < compact.size())
                out += compact[++i];
            else if (c == '"')
                inString = false;
            continue;
        }
        const bool inObject = !open.empty() && open.back() == '{';
        if (c == '"') {
            inString = true;
            out += c;
        } else if (c == '{' && (open.empty() || open.back() == '{')) {
            open.push_back('{');
            out += "{\n" + indent();
        } else if (c == '}' && inObject) {
            open.pop_back();
            out += "\n" + indent() + "}";
        } else if (c == '[' || (c == '{' && !inObject)) {
            open.push_back(c);
            out += c;
        } else if (c == ']' || c == '}') {
            open.pop_back();
            out += c;
        } else if (c == ',' && inObject && i + 1 < compact.size() && compact[i + 1] == ' ') {
            out += ",\n" + indent();
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace json
