// Shared entry point of every test program.
//
// QUARN_TEST_SHARD=I/N runs only every N-th case of the program, from the
// I-th on (0 <= I < N), in the order the cases were registered: CTest runs
// the N parts of a long program side by side. The variable is taken out of
// the environment before the cases run, so a program a test starts (this
// same program with a filter of its own, say) runs whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <filesystem>
#include <system_error>
#include <vector>
#endif

namespace {

void Unset(const char* name) {
#ifdef _WIN32
    SetEnvironmentVariableA(name, nullptr);
    _putenv((std::string(name) + "=").c_str());
#else
    unsetenv(name);
#endif
}

// The filter of the part "I/N" names, or false when the text is no part.
bool ShardFilter(const char* text, std::string& filter) {
    unsigned index = 0, count = 0;
    char tail = 0;
    if (std::sscanf(text, "%u/%u%c", &index, &count, &tail) != 2 || count == 0 || index >= count)
        return false;
    const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
    unsigned n = 0;
    filter.clear();
    for (int s = 0; s < all.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *all.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& info = *suite.GetTestInfo(t);
            if (n++ % count != index) continue;
            if (!filter.empty()) filter += ':';
            filter += std::string(info.test_suite_name()) + "." + info.name();
        }
    }
    // A part with no case left runs none (an empty filter would run all).
    if (filter.empty()) filter = "-*";
    return true;
}

} // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
    // CTest runs cases of one program side by side, each part in a process
    // of its own, and many tests name their scratch files by a per-process
    // counter or a fixed word. Every test process therefore gets a temporary
    // folder of its own (inherited by the children it starts), removed when
    // it ends.
    std::string own;
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/quarn-test-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) != nullptr) {
            own = buffer.data();
            setenv("TMPDIR", own.c_str(), 1);
            setenv("TEST_TMPDIR", own.c_str(), 1);
        }
    }
#endif
    ::testing::InitGoogleTest(&argc, argv);
    int rc = -1;
    if (const char* shard = std::getenv("QUARN_TEST_SHARD")) {
        const std::string text = shard;
        Unset("QUARN_TEST_SHARD");
        std::string part;
        if (!ShardFilter(text.c_str(), part)) {
            std::fprintf(stderr, "QUARN_TEST_SHARD=%s: wanted I/N with 0 <= I < N\n", text.c_str());
            rc = 2;
        } else if (GTEST_FLAG_GET(filter) == "*") {
            // A filter of the command line's own wins: that run is a person's.
            GTEST_FLAG_SET(filter, part);
        }
    }
    if (rc < 0) rc = RUN_ALL_TESTS();
#ifndef _WIN32
    if (!own.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(own, ignored);
    }
#endif
    return rc;
}
