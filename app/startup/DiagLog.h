// The diagnostic trace (Log_Write): rows in the diagnostic window's list
// (action, time of day, tick count, milliseconds since the previous entry)
// and lines in the log file, which in debug mode is the marker file itself,
// emptied at start and kept open until shutdown.
#pragma once

#include "app/ui/Controls.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace zaza {

// The marker file whose presence in the current directory at start switches
// debug mode on; it becomes the log file.
constexpr const char* kTraceMarkerFile = "keep the trace running.TXT";
// Log lines pad their entry text to this many characters.
constexpr size_t kLogTextWidth = 60;
constexpr char kLogPadding = 0x14;

// "###,###,###,##0": digits in groups of three, at least one digit.
std::string FormatThousands(uint64_t value);
// The file line of one entry: text padded with kLogPadding to kLogTextWidth
// (not when longer), then time, tab, tick count, tab, milliseconds, CR LF.
std::string LogFileLine(const std::string& text, const std::string& startAt,
                        const std::string& tickCount, const std::string& ms);

class CDiagLog {
public:
    // The window's list must be a list view; its columns are added here.
    explicit CDiagLog(CControl& list);
    ~CDiagLog();
    CDiagLog(const CDiagLog&) = delete;
    CDiagLog& operator=(const CDiagLog&) = delete;

    // Opens the log file for writing (emptied); false when it cannot be.
    bool OpenFile(const std::string& path);
    void CloseFile();
    bool FileOpen() const { return file_ != nullptr; }

    // One entry: 4 x level spaces and the message.
    void Write(const std::string& message, int level);

    // The time of day as "hh:mm:ss"; replaceable for tests.
    std::function<std::string()> TimeOfDay;

private:
    CControl& list_;
    std::FILE* file_ = nullptr;
    uint32_t lastTick_ = 0;
};

// The current local time as "hh:mm:ss".
std::string LocalTimeOfDay();

} // namespace zaza
