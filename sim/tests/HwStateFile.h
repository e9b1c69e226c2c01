// A state file of its own for one test, removed before and after.
#pragma once

#include "sim/SimHwState.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace hwtest {

struct ScopedStateFile {
    explicit ScopedStateFile(const std::string& name)
        : path((std::filesystem::temp_directory_path() / ("simhm-" + name + ".state")).string()) {
        std::remove(path.c_str());
        sim::OverrideStateFile(path.c_str());
    }
    ~ScopedStateFile() {
        sim::OverrideStateFile(nullptr);
        std::remove(path.c_str());
    }
    std::string path;
};

} // namespace hwtest
