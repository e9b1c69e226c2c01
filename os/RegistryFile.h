// Registry kept in a text file, for the native build: the same semantics as
// the in-memory registry (keys and value names compared without regard to
// case, deletion of a key with everything below it), but shared by every
// process that names the same file and kept across runs. Chosen by the
// environment variable QUARN_REGISTRY_FILE. Every operation reads the file
// afresh and a change rewrites it whole, under a lock on "<file>.lock".
#pragma once

#include "os/Os.h"

#include <string>

namespace os {

class CFileRegistry {
public:
    explicit CFileRegistry(std::string path) : path_(std::move(path)) {}
    const std::string& Path() const { return path_; }

    long Get(RegHive hive, const std::string& key, const std::string& name, uint32_t* type,
             std::string& data) const;
    long Set(RegHive hive, const std::string& key, const std::string& name, uint32_t type,
             const std::string& data);
    long DeleteTree(RegHive hive, const std::string& key);
    long DeleteValue(RegHive hive, const std::string& key, const std::string& name);

private:
    std::string path_;
};

// The file registry named by QUARN_REGISTRY_FILE, or nullptr when it is not
// set (the registry then stays in memory).
CFileRegistry* FileRegistryFromEnvironment();

} // namespace os
