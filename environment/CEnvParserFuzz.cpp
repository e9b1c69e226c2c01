#include "environment/CEnvParserFuzz.h"

#include "environment/CEnvParser.h"
#include "os/Os.h"

#include <string>
#include <vector>

namespace {

// Messages go nowhere while fuzzing; every other service is the platform's.
class QuietOs : public os::COsServices {
public:
    void ShowMessage(const std::string&, const std::string&) override {}
};

} // namespace

int EnvParserFuzzOne(const uint8_t* data, size_t size) {
    QuietOs quiet;
    os::ScopedOs scope(quiet);
    const uint32_t length = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);

    CEnvParser narrow;
    narrow.StartText(reinterpret_cast<const char*>(data), length);
    narrow.GetCpuD4VoltageByIni();

    std::vector<char16_t> wide(size / 2);
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    CEnvParserW utf16;
    utf16.StartText(wide.data(), static_cast<uint32_t>(wide.size()));
    return 0;
}
