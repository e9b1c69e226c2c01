// In-memory registry used by the native build: keys are compared without
// regard to case, as on Windows. Shared by the platform services and tests.
#pragma once

#include "os/Os.h"

#include <map>
#include <mutex>
#include <string>

namespace os {

class CMemoryRegistry {
public:
    long Get(RegHive hive, const std::string& key, const std::string& name, uint32_t* type,
             std::string& data) const;
    long Set(RegHive hive, const std::string& key, const std::string& name, uint32_t type,
             const std::string& data);
    long DeleteTree(RegHive hive, const std::string& key);
    long DeleteValue(RegHive hive, const std::string& key, const std::string& name);

private:
    struct Value {
        uint32_t type;
        std::string data;
    };
    static std::string Fold(RegHive hive, const std::string& key);
    mutable std::mutex mutex_;
    std::map<std::string, std::map<std::string, Value>> keys_;
};

} // namespace os
