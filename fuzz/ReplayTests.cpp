// Every kept fuzz input, run again as an ordinary test: the seed corpora in
// fuzz/corpus/<target>/ and the inputs of faults found and fixed in
// fuzz/regressions/<target>/. In a sanitizer build the replay is checked
// as closely as the fuzzer checked it.
#include "fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FilesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class FuzzReplay : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzReplay, SeedsAndRegressionInputsRunClean) {
    const FuzzTarget& t = GetParam();
    const fs::path root = QUARN_FUZZ_DIR;
    const std::vector<fs::path> seeds = FilesIn(root / "corpus" / t.name);
    EXPECT_FALSE(seeds.empty()) << "every target has a seed corpus";
    std::vector<fs::path> all = seeds;
    for (const fs::path& f : FilesIn(root / "regressions" / t.name))
        all.push_back(f);
    for (const fs::path& f : all) {
        SCOPED_TRACE(f.string());
        const std::vector<uint8_t> bytes = Bytes(f);
        EXPECT_EQ(t.run(bytes.data(), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(kFuzzTargets),
                         [](const ::testing::TestParamInfo<FuzzTarget>& i) {
                             return std::string(i.param.name);
                         });

} // namespace
