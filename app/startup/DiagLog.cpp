#include "app/startup/DiagLog.h"

#include "os/Os.h"

#include <cctype>
#include <ctime>

namespace zaza {

std::string FormatThousands(uint64_t value) {
    std::string digits = std::to_string(value);
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string LogFileLine(const std::string& text, const std::string& startAt,
                        const std::string& tickCount, const std::string& ms) {
    std::string line = text;
    if (line.size() < kLogTextWidth) line.append(kLogTextWidth - line.size(), kLogPadding);
    return line + startAt + '\t' + tickCount + '\t' + ms + "\r\n";
}

std::string LocalTimeOfDay() {
    const std::time_t now = std::time(nullptr);
    const std::tm parts = os::LocalTimeOf(now);
    char buf[16];
    std::strftime(buf, sizeof buf, "%H:%M:%S", &parts);
    return buf;
}

namespace {
bool BlankAfterTrim(const std::string& s) {
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}
} // namespace

CDiagLog::CDiagLog(CControl& list) : TimeOfDay(LocalTimeOfDay), list_(list) {
    list_.AddColumn({"Action", 4200, 0});
    list_.AddColumn({"Start at", 1000, 0});
    list_.AddColumn({"TickCount", 1300, 1});
    list_.AddColumn({"ms", 800, 1});
}

CDiagLog::~CDiagLog() {
    CloseFile();
}

bool CDiagLog::OpenFile(const std::string& path) {
    CloseFile();
    file_ = std::fopen(path.c_str(), "wb");
    return file_ != nullptr;
}

void CDiagLog::CloseFile() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void CDiagLog::Write(const std::string& message, int level) {
    const std::string text =
        std::string(static_cast<size_t>(level > 0 ? level : 0) * 4, ' ') + message;
    const auto& rows = list_.Rows();
    const std::string blank[] = {"", "", "", ""};
    // A finished step is set off from what follows by a blank row.
    if (!rows.empty() && !rows.back().empty() && rows.back()[0].find(".End") != std::string::npos &&
        message.find(".End") == std::string::npos) {
        list_.AddRow({blank, blank + 4});
    } else if (BlankAfterTrim(message)) {
        list_.AddRow({blank, blank + 4});
        return;
    }
    const uint32_t tick = os::Os().TickCount();
    const std::string startAt = TimeOfDay ? TimeOfDay() : LocalTimeOfDay();
    const std::string tickText = FormatThousands(tick);
    // Unsigned difference: right across the tick counter's wrap.
    const std::string msText = FormatThousands(static_cast<uint32_t>(tick - lastTick_));
    lastTick_ = tick;
    list_.AddRow({text, startAt, tickText, msText});
    list_.EnsureVisible(static_cast<int>(list_.Rows().size()) - 1);
    if (file_) {
        const std::string line = LogFileLine(text, startAt, tickText, msText);
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fflush(file_);
    }
}

} // namespace zaza
