#include "app/window/frmAbout.h"

#include "app/ui/EventLoop.h"
#include "app/model/Version.h"
#include "app/ui/modGUI.h"
#include "os/Os.h"

#include <cstdio>

namespace zaza {

namespace {

constexpr int kAboutWidthPx = 440;
constexpr int kAboutHeightPx = 380;
constexpr int kAboutRimPx = 5;
constexpr Pixel kAboutRim = 0x808080; // RGB (128, 128, 128)
constexpr Colour kCaptionBack = Rgb(239, 239, 239);
constexpr Colour kTextColour = Rgb(0, 0, 0);

std::string FolderOf(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

} // namespace

std::string AboutVersionText(int major, int minor, int revision) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d.%d.%02d", major, minor, revision);
    return buf;
}

std::string AboutDateText(int year, int month, int day) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", year, month, day);
    return buf;
}

std::string ReadmeText(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 32);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\0') break; // a resource may be padded
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

CAboutWindow::CAboutWindow(IControlBackend& backend, CEventLoop& loop, AboutSources sources)
    : loop_(loop), sources_(std::move(sources)) {
    if (sources_.Major < 0) {
        sources_.Major = ZAZA_VERSION_MAJOR;
        sources_.Minor = ZAZA_VERSION_MINOR;
        sources_.Revision = ZAZA_VERSION_REVISION;
    }
    frm_ = std::make_unique<CForm>(backend, "frmAbout");
    CForm& frm = *frm_;
    frm.SetCaption("About Tranqo V5");
    frm.SetBorderless(true);
    const int tx = frm.TwipsPerPixelX(), ty = frm.TwipsPerPixelY();
    frm.Move(frm.Left(), frm.Top(), kAboutWidthPx * tx, kAboutHeightPx * ty);
    auto add = [&](ControlKind kind, const char* name, int x, int y, int w, int h) -> CControl& {
        CControl& c = frm.Add(kind, name);
        c.Move(x * tx, y * ty, w * tx, h * ty);
        return c;
    };
    CControl& title = add(ControlKind::Label, "lblTitle", 16, 10, 200, 18);
    title.SetCaption("About Tranqo V5");
    title.SetBold(true);
    title.SetBackColor(kCaptionBack);
    title.SetForeColor(kTextColour);
    CControl& ball =
        add(ControlKind::Image, "imgBall", kAboutWidthPx - kAboutRimPx - 8 - 13, 12, 13, 13);
    ball.SetPicture("PIC_BALL_20");
    ball.SetToolTip("Close");
    CControl& frame = add(ControlKind::Frame, "fraAbout", 14, 32, kAboutWidthPx - 28, 84);
    frame.SetBackColor(kCaptionBack);
    add(ControlKind::Animation, "aniAbout", 28, 50, 48, 48).SetBackColor(kCaptionBack);
    for (const char* name : {"lblVersion", "lblRelease"}) {
        CControl& label = add(ControlKind::Label, name, 92, name[3] == 'V' ? 56 : 80, 320, 18);
        label.SetBackColor(kCaptionBack);
        label.SetForeColor(kTextColour);
    }
    add(ControlKind::TextBox, "txtReadme", 14, 126, kAboutWidthPx - 28,
        kAboutHeightPx - 126 - kAboutRimPx - 9);
    InstallEvents();
}

CAboutWindow::~CAboutWindow() = default;

void CAboutWindow::InstallEvents() {
    CForm& frm = *frm_;
    CControl& ball = frm("imgBall");
    CControl& frame = frm("fraAbout");
    auto down = [this](const MouseEvent& e) {
        if (e.button != kLeftButton) return;
        dragging_ = true;
        dragX_ = e.x;
        dragY_ = e.y;
    };
    auto move = [this, &frm, &ball](const MouseEvent& e) {
        ball.SetPicture("PIC_BALL_20");
        if (!dragging_ || !(e.button & kLeftButton)) return;
        const int dx = static_cast<int>((e.x - dragX_) * frm.TwipsPerPixelX());
        const int dy = static_cast<int>((e.y - dragY_) * frm.TwipsPerPixelY());
        frm.Move(frm.Left() + dx, frm.Top() + dy, frm.Width(), frm.Height());
    };
    auto up = [this](const MouseEvent& e) {
        if (e.button == kLeftButton) dragging_ = false;
    };
    frm.MouseDown = down;
    frm.MouseMove = move;
    frm.MouseUp = up;
    // A press on the frame is a press at the same point of the window.
    frame.MouseDown = [down, &frame](const MouseEvent& e) {
        MouseEvent at = e;
        at.x += frame.Left() / frame.Form().TwipsPerPixelX();
        at.y += frame.Top() / frame.Form().TwipsPerPixelY();
        down(at);
    };
    frame.MouseMove = [move, &frame](const MouseEvent& e) {
        MouseEvent at = e;
        at.x += frame.Left() / frame.Form().TwipsPerPixelX();
        at.y += frame.Top() / frame.Form().TwipsPerPixelY();
        move(at);
    };
    frame.MouseUp = up;
    ball.MouseMove = [&ball](const MouseEvent&) { ball.SetPicture("PIC_BALL_21"); };
    ball.Click = [this] { Hide(); };
    frm.KeyPress = [this](int character) {
        if (character == kKeyEscape) Hide();
    };
    // Closing it only hides it, as everything else does.
    frm.Close = [this] { Hide(); };
}

void CAboutWindow::Form_Load() {
    CForm& frm = *frm_;
    modGUI::DrawMacStyle(frm.Canvas());
    modGUI::DrawRim(frm.Canvas(), kAboutRimPx, kAboutRim);
    frm.Refresh();

    const std::string& exe = sources_.ExecutablePath;
    frm("aniAbout").SetPicture(FolderOf(exe) + "\\Pics\\AniFan05.GIF");
    frm("lblVersion")
        .SetCaption("Release Version: " +
                    AboutVersionText(sources_.Major, sources_.Minor, sources_.Revision));
    int year = 0, month = 0, day = 0;
    std::string date;
    if (os::Os().FileModifiedDate(exe, year, month, day)) date = AboutDateText(year, month, day);
    frm("lblRelease").SetCaption("Release Date: " + date);
    std::string bytes;
    if (sources_.Readme && sources_.Readme(bytes)) frm("txtReadme").SetCaption(ReadmeText(bytes));
}

void CAboutWindow::Show() {
    frm_->SetState(WindowState::Normal);
    frm_->SetVisible(true);
}

void CAboutWindow::Hide() {
    frm_->SetVisible(false);
    if (Hidden) Hidden();
    loop_.DoEvents();
}

} // namespace zaza
