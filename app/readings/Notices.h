// Notices: small modeless windows ("Notice", form frmMessage, owned by the
// main window) that tell the user about a condition the fan control found,
// each with a box to suppress its kind for good.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zaza {

class CEventLoop;
class CForm;
class CSettings;
class IControlBackend;

enum NoticeKind {
    kNoticeCalibration = 0,
    kNoticeFinalProtect = 1,
    kNoticeSpeedTooLow = 2,
    kNoticeZeroSpeed = 3,
};
constexpr int kNoticeKinds = 4;

// The "General" setting that suppresses a kind; nullptr for another kind.
const char* NoticeSetting(int kind);
// The kind's text; the final-protection notice names the moment given.
std::string NoticeText(int kind, const std::string& dateTime);
// A moment the way the notices name it: month/day/year and the time of day
// with AM or PM ("12/24/2026 5:06:07 PM").
std::string NoticeDateTime(int year, int month, int day, int hour, int minute, int second);

class CNotices {
public:
    // The main window owns the notices; everything must outlive the object.
    // With a loop a new notice comes into sight only when the loop next runs
    // its events: one that the same event closes again (the protection tick
    // opens and closes it while every fan has a mode) never flashes up or
    // takes the focus. Without one it shows at once.
    CNotices(IControlBackend& backend, CForm& owner, CSettings& settings,
             CEventLoop* loop = nullptr);
    ~CNotices();
    CNotices(const CNotices&) = delete;
    CNotices& operator=(const CNotices&) = delete;

    // Opens a notice of the kind unless its setting suppresses it, or (the
    // final-protection notice) one of that kind is open; the open window, or
    // nullptr.
    CForm* ShowNotice(int kind);
    // Unloads every open notice of the kind.
    void Close(int kind);
    void CloseAll();
    // The open notices of a kind, oldest first.
    std::vector<CForm*> Open(int kind) const;

    // The current local date and time as the final-protection notice names
    // it (replaceable for tests).
    std::function<std::string()> Now;

private:
    struct Notice;
    void Finish(Notice& n, bool save);
    // Frees the windows closed earlier (never from inside their own events).
    void Purge();

    IControlBackend& backend_;
    CForm& owner_;
    CSettings& settings_;
    CEventLoop* loop_;
    // Shared so that a posted showing holds its notice weakly: it does
    // nothing once the notice is freed.
    std::vector<std::shared_ptr<Notice>> notices_;
};

} // namespace zaza
