#include "app/board/FlatBinding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace zaza;

// The platform's resolver less one function, as a library of another build
// would be.
class CLackingResolver : public quarn::IFlatResolver {
public:
    explicit CLackingResolver(std::string missing) : missing_(std::move(missing)) {}
    quarn::FlatProc Resolve(const char* name, std::string& why) override {
        ++lookups;
        if (missing_ == name) {
            why = "the function is not in the library";
            return nullptr;
        }
        return quarn::PlatformResolver().Resolve(name, why);
    }
    int lookups = 0;

private:
    std::string missing_;
};

std::vector<std::string> g_fatal;
void RecordFatal(const char* function, const std::string& why) {
    g_fatal.push_back(std::string(function) + ": " + why);
}

class FlatBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_fatal.clear();
        quarn::SetFatalHandler(RecordFatal);
        quarn::ResetBindings();
    }
    void TearDown() override {
        quarn::SetResolver(nullptr);
        quarn::SetFatalHandler(nullptr);
    }
};

TEST_F(FlatBindingTest, EachFunctionIsBoundAtItsFirstCallAndLookedUpOnce) {
    CLackingResolver resolver("none");
    quarn::SetResolver(&resolver);
    int count = 0;
    const char* const* names = quarn::FunctionNames(count);
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i)
        EXPECT_FALSE(quarn::IsBound(names[i])) << names[i];
    EXPECT_EQ(resolver.lookups, 0) << "nothing is bound before the first call";

    char buf[100] = {};
    EXPECT_EQ(quarn::veLibInfoGetLibVersion(buf, sizeof buf), 1);
    EXPECT_TRUE(quarn::IsBound("veLibInfoGetLibVersion"));
    EXPECT_FALSE(quarn::IsBound("veHwMonGetFanSpeed"));
    EXPECT_EQ(quarn::veLibInfoGetLibVersion(buf, sizeof buf), 1);
    EXPECT_EQ(resolver.lookups, 1);
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(FlatBindingTest, EveryNameTheApplicationCallsResolvesInThePlatformLibrary) {
    int count = 0;
    const char* const* names = quarn::FunctionNames(count);
    for (int i = 0; i < count; ++i) {
        std::string why;
        EXPECT_NE(quarn::PlatformResolver().Resolve(names[i], why), nullptr) << names[i] << why;
    }
}

// A function the library lacks is fatal at its first call, reported once
// per call with its name, and the call gives its failure value.
TEST_F(FlatBindingTest, AFunctionThatCannotBeBoundIsFatalAndFails) {
    struct Case {
        const char* missing;
        double (*call)();
        double failure;
    };
    const Case cases[] = {
        {"veLibInfoIsDriverReady", [] { return double(quarn::veLibInfoIsDriverReady()); }, 0},
        {"veHwMonGetFanSpeed",
         [] {
             char label[20] = {};
             return double(quarn::veHwMonGetFanSpeed(1, label));
         },
         -1},
        {"veHwMonGetTemperatureC",
         [] {
             char label[20] = {};
             return quarn::veHwMonGetTemperatureC(1, label);
         },
         -1.0},
        {"veMbInfoGetFanHwMonitorChip", [] { return double(quarn::veMbInfoGetFanHwMonitorChip()); },
         -1},
        {"veHwMonSetFanSpeed", [] { return double(quarn::veHwMonSetFanSpeed(1, 255)); }, 0},
    };
    for (const Case& c : cases) {
        g_fatal.clear();
        CLackingResolver resolver(c.missing);
        quarn::SetResolver(&resolver);
        EXPECT_EQ(c.call(), c.failure) << c.missing;
        ASSERT_EQ(g_fatal.size(), 1u) << c.missing;
        EXPECT_EQ(g_fatal[0].find(c.missing), 0u) << g_fatal[0];
        EXPECT_FALSE(quarn::IsBound(c.missing));
    }
    EXPECT_NE(quarn::BindingFailureText("veHwMonGetFanSpeed", "x")
                  .find("Library Files is corrupted and cannot be initialized correctly."),
              std::string::npos);
}

} // namespace
