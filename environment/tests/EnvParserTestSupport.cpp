#include "EnvParserTestSupport.h"

#include <cmath>

namespace envtest {

namespace {

template <class Char> bool Terminated(const Char (&text)[kEnvLabelSize]) {
    for (Char c : text)
        if (c == 0) return true;
    return false;
}

template <class Record> std::string CheckLabels(const Record& r) {
    for (const auto& l : r.FanLabel)
        if (!Terminated(l)) return "a fan label without its NUL";
    for (const auto& l : r.TempLabel)
        if (!Terminated(l)) return "a temperature label without its NUL";
    for (const auto& l : r.VinLabel)
        if (!Terminated(l)) return "a voltage label without its NUL";
    return std::string();
}

bool ListedVoltage(double v) {
    if (v == 0.0) return true;
    for (int step = 0; step <= 20; ++step)
        if (v == 1.3 + 0.025 * step || std::abs(v - (1.3 + 0.025 * step)) < 1e-9) return true;
    return false;
}

} // namespace

std::string ParseAnyBytes(const uint8_t* data, size_t size) {
    const uint32_t length = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
    {
        MessageRecorder boxes;
        os::ScopedOs scope(boxes);
        CEnvParser narrow;
        if (narrow.StartText(reinterpret_cast<const char*>(data), length) != 1)
            return "8-bit: StartText did not give 1";
        if (narrow.ReadEnvData() == nullptr) return "8-bit: no record";
        const std::string labels = CheckLabels(*narrow.ReadEnvData());
        if (!labels.empty()) return "8-bit: " + labels;
        if (narrow.CpuItemCount > kEnvCpuItemMax) return "8-bit: CPU list beyond its room";
        for (uint32_t i = 0; i < narrow.CpuItemCount; ++i) {
            const _CPUVOLTAGEITEM_* item = narrow.CpuItems[i];
            if (item == nullptr) return "8-bit: a counted CPU item is missing";
            if (!ListedVoltage(item->Voltage)) return "8-bit: a CPU voltage not in the list";
            for (const auto& name : item->Names)
                if (std::memchr(name, 0, sizeof name) == nullptr)
                    return "8-bit: a CPU name without its NUL";
        }
        const double volts = narrow.GetCpuD4VoltageByIni();
        if (volts != -1.0 && !ListedVoltage(volts)) return "8-bit: a core voltage not in the list";
        const std::string twice = boxes.Repeated();
        if (!twice.empty()) return "8-bit: shown twice in one parse: " + twice;
    }
    {
        MessageRecorder boxes;
        os::ScopedOs scope(boxes);
        std::vector<char16_t> wide(size / 2);
        for (size_t i = 0; i < wide.size(); ++i)
            wide[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
        CEnvParserW utf16;
        if (utf16.StartText(wide.data(), static_cast<uint32_t>(wide.size())) != 1)
            return "UTF-16: StartText did not give 1";
        if (utf16.ReadEnvData() == nullptr) return "UTF-16: no record";
        const std::string labels = CheckLabels(*utf16.ReadEnvData());
        if (!labels.empty()) return "UTF-16: " + labels;
        const std::string twice = boxes.Repeated();
        if (!twice.empty()) return "UTF-16: shown twice in one parse: " + twice;
    }
    return std::string();
}

} // namespace envtest
