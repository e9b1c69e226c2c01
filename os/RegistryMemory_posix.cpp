#include "os/RegistryMemory.h"

#include <cctype>

namespace os {

std::string CMemoryRegistry::Fold(RegHive hive, const std::string& key) {
    std::string folded = hive == RegHive::CurrentUser ? "hkcu\\" : "hklm\\";
    for (char c : key)
        folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!folded.empty() && folded.back() == '\\')
        folded.pop_back();
    return folded;
}

long CMemoryRegistry::Get(RegHive hive, const std::string& key, const std::string& name,
                          uint32_t* type, std::string& data) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto k = keys_.find(Fold(hive, key));
    if (k == keys_.end())
        return kErrFileNotFound;
    std::string folded;
    for (char c : name)
        folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto v = k->second.find(folded);
    if (v == k->second.end())
        return kErrFileNotFound;
    if (type)
        *type = v->second.type;
    data = v->second.data;
    return kOk;
}

long CMemoryRegistry::Set(RegHive hive, const std::string& key, const std::string& name,
                          uint32_t type, const std::string& data) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string folded;
    for (char c : name)
        folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    keys_[Fold(hive, key)][folded] = Value{type, data};
    return kOk;
}

long CMemoryRegistry::DeleteTree(RegHive hive, const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string root = Fold(hive, key);
    bool found = false;
    for (auto it = keys_.begin(); it != keys_.end();) {
        if (it->first == root || it->first.compare(0, root.size() + 1, root + "\\") == 0) {
            it = keys_.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    return found ? kOk : kErrFileNotFound;
}

long CMemoryRegistry::DeleteValue(RegHive hive, const std::string& key, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto k = keys_.find(Fold(hive, key));
    if (k == keys_.end())
        return kErrFileNotFound;
    std::string folded;
    for (char c : name)
        folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return k->second.erase(folded) ? kOk : kErrFileNotFound;
}

} // namespace os
