#include "os/RegistryFile.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace os {

namespace {

// The file holds one line per key ("K <path>") followed by one line per value
// ("V <name>\t<type>\t<data>"); backslashes, tabs and line breaks inside names
// and data are escaped so that any text survives.
struct Value {
    std::string name;
    uint32_t type;
    std::string data;
};
struct Key {
    std::string path;
    std::map<std::string, Value> values; // by folded name
};
using Tree = std::map<std::string, Key>; // by folded path

std::string Lower(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string KeyPath(RegHive hive, const std::string& key) {
    std::string path = hive == RegHive::CurrentUser ? "HKCU\\" : "HKLM\\";
    path += key;
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    return path;
}

std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c == '0' ? '\0' : c;
    }
    return out;
}

Tree Load(const std::string& path) {
    Tree tree;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    Key* current = nullptr;
    while (std::getline(in, line)) {
        if (line.size() < 2 || line[1] != ' ') continue; // not ours: skipped rather than fatal
        const std::string rest = line.substr(2);
        if (line[0] == 'K') {
            const std::string p = Unescape(rest);
            current = &tree[Lower(p)];
            current->path = p;
        } else if (line[0] == 'V' && current) {
            const size_t t1 = rest.find('\t');
            const size_t t2 = t1 == std::string::npos ? t1 : rest.find('\t', t1 + 1);
            if (t2 == std::string::npos) continue;
            Value v;
            v.name = Unescape(rest.substr(0, t1));
            v.type = static_cast<uint32_t>(
                std::strtoul(rest.substr(t1 + 1, t2 - t1 - 1).c_str(), nullptr, 10));
            v.data = Unescape(rest.substr(t2 + 1));
            current->values[Lower(v.name)] = v;
        }
    }
    return tree;
}

bool Store(const std::string& path, const Tree& tree) {
    const std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        for (const auto& k : tree) {
            out << "K " << Escape(k.second.path) << '\n';
            for (const auto& v : k.second.values)
                out << "V " << Escape(v.second.name) << '\t' << v.second.type << '\t'
                    << Escape(v.second.data) << '\n';
        }
        if (!out.flush()) return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

// Holds the lock file for one operation; processes sharing the file take turns.
class CFileLock {
public:
    explicit CFileLock(const std::string& path) {
        fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~CFileLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

private:
    int fd_ = -1;
};

constexpr long kErrAccessDenied = 5;

} // namespace

long CFileRegistry::Get(RegHive hive, const std::string& key, const std::string& name,
                        uint32_t* type, std::string& data) const {
    CFileLock lock(path_);
    const Tree tree = Load(path_);
    auto k = tree.find(Lower(KeyPath(hive, key)));
    if (k == tree.end()) return kErrFileNotFound;
    auto v = k->second.values.find(Lower(name));
    if (v == k->second.values.end()) return kErrFileNotFound;
    if (type) *type = v->second.type;
    data = v->second.data;
    return kOk;
}

long CFileRegistry::Set(RegHive hive, const std::string& key, const std::string& name,
                        uint32_t type, const std::string& data) {
    CFileLock lock(path_);
    Tree tree = Load(path_);
    const std::string path = KeyPath(hive, key);
    Key& k = tree[Lower(path)];
    if (k.path.empty()) k.path = path;
    // Creating a key creates its parents, as the registry does.
    for (size_t cut = path.rfind('\\'); cut != std::string::npos && cut > 4;
         cut = path.rfind('\\', cut - 1)) {
        Key& parent = tree[Lower(path.substr(0, cut))];
        if (parent.path.empty()) parent.path = path.substr(0, cut);
    }
    Value& v = k.values[Lower(name)];
    if (v.name.empty()) v.name = name;
    v.type = type;
    v.data = data;
    return Store(path_, tree) ? kOk : kErrAccessDenied;
}

long CFileRegistry::DeleteTree(RegHive hive, const std::string& key) {
    CFileLock lock(path_);
    Tree tree = Load(path_);
    const std::string root = Lower(KeyPath(hive, key));
    bool found = false;
    for (auto it = tree.begin(); it != tree.end();) {
        if (it->first == root || it->first.compare(0, root.size() + 1, root + "\\") == 0) {
            it = tree.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    if (!found) return kErrFileNotFound;
    return Store(path_, tree) ? kOk : kErrAccessDenied;
}

long CFileRegistry::DeleteValue(RegHive hive, const std::string& key, const std::string& name) {
    CFileLock lock(path_);
    Tree tree = Load(path_);
    auto k = tree.find(Lower(KeyPath(hive, key)));
    if (k == tree.end() || k->second.values.erase(Lower(name)) == 0) return kErrFileNotFound;
    return Store(path_, tree) ? kOk : kErrAccessDenied;
}

CFileRegistry* FileRegistryFromEnvironment() {
    const char* path = std::getenv("QUARN_REGISTRY_FILE");
    if (!path || !*path) return nullptr;
    // One object per file named during the run, kept for the process's life
    // so that a caller never holds a dangling one.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<CFileRegistry>> registries;
    std::lock_guard<std::mutex> lock(mutex);
    auto& r = registries[path];
    if (!r) r = std::make_unique<CFileRegistry>(path);
    return r.get();
}

} // namespace os
