#include "app/readings/Notices.h"

#include "app/ui/Controls.h"
#include "app/ui/EventLoop.h"
#include "app/model/Settings.h"
#include "app/ui/modGUI.h"
#include "os/Os.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace zaza {

namespace {

const char* const kSettings[kNoticeKinds] = {keys::kDontShowCalibration,
                                             keys::kDontShowFinalProtect,
                                             keys::kDontShowSpeedTooLow, keys::kDontShowZeroSpeed};

// Layout in pixels.
constexpr int kWidthPx = 430, kHeightPx = 146;
constexpr Colour kSkinBack = Rgb(239, 239, 239);
constexpr Colour kText = Rgb(0, 0, 0);

std::string LocalNow() {
    const std::time_t t = std::time(nullptr);
    const std::tm parts = os::LocalTimeOf(t);
    return NoticeDateTime(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                          parts.tm_min, parts.tm_sec);
}

} // namespace

const char* NoticeSetting(int kind) {
    return kind >= 0 && kind < kNoticeKinds ? kSettings[kind] : nullptr;
}

std::string NoticeText(int kind, const std::string& dateTime) {
    switch (kind) {
    case kNoticeCalibration:
        return "Tranqo detects that all fans are not calibrated.\r\n"
               "For the best result of fan speed control, the calibration procedure is strongly "
               "recommended.";
    case kNoticeFinalProtect:
        return "Tranqo detects that some items are reaching to the temperature limitation at " +
               dateTime +
               "\r\n"
               "Tranqo will start fans to the full-speed to protect your system.";
    case kNoticeSpeedTooLow:
        return "Your fan speed control setting is out of the proper range. The actual fan speed "
               "will be inconsistent with the target fan speed.";
    case kNoticeZeroSpeed:
        return "Attention!\r\n"
               "You're setting the Fan Speed to stop, which may possibly result in the risk of "
               "speedy system temperature rising.";
    default:
        return std::string();
    }
}

std::string NoticeDateTime(int year, int month, int day, int hour, int minute, int second) {
    char buf[64];
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%02d:%02d %s", month, day, year, h12, minute,
                  second, hour < 12 ? "AM" : "PM");
    return buf;
}

struct CNotices::Notice {
    std::unique_ptr<CForm> form;
    int kind = 0;
    bool open = true;
};

CNotices::CNotices(IControlBackend& backend, CForm& owner, CSettings& settings,
                   CEventLoop* loop)
    : Now(LocalNow), backend_(backend), owner_(owner), settings_(settings), loop_(loop) {}

CNotices::~CNotices() = default;

CForm* CNotices::ShowNotice(int kind) {
    const char* setting = NoticeSetting(kind);
    if (!setting) return nullptr;
    Purge();
    if (SettingsView{settings_}.DontShow(setting)) return nullptr;
    if (kind == kNoticeFinalProtect && !Open(kind).empty()) return nullptr;

    auto n = std::make_shared<Notice>();
    n->kind = kind;
    n->form = std::make_unique<CForm>(backend_, "frmMessage");
    CForm& frm = *n->form;
    const int tx = frm.TwipsPerPixelX(), ty = frm.TwipsPerPixelY();
    frm.SetCaption("Notice");
    // Skinned like the main window: no system frame, the caption drawn on it.
    frm.SetBorderless(true);
    frm.SetOwner(&owner_);
    const int width = kWidthPx * tx, height = kHeightPx * ty;
    frm.Move(owner_.Left() + (owner_.Width() - width) / 2,
             owner_.Top() + (owner_.Height() - height) / 2, width, height);
    modGUI::DrawMacStyle(frm.Canvas());
    modGUI::DrawRim(frm.Canvas());

    CControl& title = frm.Add(ControlKind::Label, "lblTitle");
    title.Move(16 * tx, 10 * ty, 200 * tx, 18 * ty);
    title.SetBackColor(kSkinBack);
    title.SetForeColor(kText);
    title.SetBold(true);
    title.SetCaption("Notice");
    CControl& text = frm.Add(ControlKind::Label, "lblMessage");
    text.Move(18 * tx, 36 * ty, (kWidthPx - 36) * tx, 58 * ty);
    text.SetBackColor(kSkinBack);
    text.SetForeColor(kText);
    text.SetCaption(NoticeText(kind, kind == kNoticeFinalProtect && Now ? Now() : std::string()));
    text.SetTag(std::to_string(kind));
    CControl& box = frm.Add(ControlKind::CheckBox, "chkDontShow");
    box.Move(18 * tx, 108 * ty, 250 * tx, 20 * ty);
    box.SetBackColor(kSkinBack);
    box.SetCaption("Don't show this message again.");
    CControl& ok = frm.Add(ControlKind::Button, "cmdOK");
    ok.Move((kWidthPx - 18 - 90) * tx, 104 * ty, 90 * tx, 26 * ty);
    ok.SetCaption("OK");

    Notice* self = n.get();
    ok.Click = [this, self] { Finish(*self, true); };
    frm.KeyUp = [this, self](int key, int) {
        if (key == kKeyEscape) Finish(*self, false);
    };
    frm.Close = [this, self] { Finish(*self, false); };
    frm.Refresh();
    notices_.push_back(std::move(n));
    if (!loop_) {
        frm.SetVisible(true);
        return &frm;
    }
    std::weak_ptr<Notice> later = notices_.back();
    loop_->Post([later] {
        if (auto shown = later.lock())
            if (shown->open) shown->form->SetVisible(true);
    });
    return &frm;
}

void CNotices::Finish(Notice& n, bool save) {
    if (!n.open) return;
    if (save) {
        const CControl* box = n.form->Find("chkDontShow");
        if (box && box->Checked()) settings_.Save(keys::kGeneral, NoticeSetting(n.kind), "1");
    }
    n.open = false;
    n.form->SetVisible(false);
}

void CNotices::Close(int kind) {
    for (auto& n : notices_)
        if (n->open && n->kind == kind) Finish(*n, false);
    Purge();
}

void CNotices::CloseAll() {
    for (auto& n : notices_)
        if (n->open) Finish(*n, false);
}

std::vector<CForm*> CNotices::Open(int kind) const {
    std::vector<CForm*> open;
    for (const auto& n : notices_)
        if (n->open && n->kind == kind) open.push_back(n->form.get());
    return open;
}

void CNotices::Purge() {
    notices_.erase(std::remove_if(notices_.begin(), notices_.end(),
                                  [](const std::shared_ptr<Notice>& n) { return !n->open; }),
                   notices_.end());
}

} // namespace zaza
