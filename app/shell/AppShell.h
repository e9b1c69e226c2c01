// What the window program needs of the platform beyond the controls: the
// window procedure replacement, the tray icon, the sound player, the
// program's resources, the file and message dialogs, the screen; and the
// running application as the platform's own handlers reach it (log-off,
// resume from sleep). The base classes are the headless ones (they record,
// for tests); the Windows program supplies its own (app/win32).
#pragma once

#include "app/ui/Controls.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zaza {

// The tray icon's callback message (the first user message + 100).
constexpr unsigned kTrayCallbackMessage = 0x464;

// The system's sound flags.
constexpr unsigned kSoundAsync = 0x1, kSoundMemory = 0x4, kSoundLoop = 0x8, kSoundNoStop = 0x10;

// An open-file dialog: title, filter as "description|pattern" pairs, the
// folder it starts in.
struct FileDialogRequest {
    std::string title;
    std::string filter;
    std::string folder;
};

// Message box styles and answers, numbered as the system numbers them.
enum : int {
    kMbOk = 0,
    kMbYesNo = 4,
    kMbIconCritical = 0x10,
    kMbIconQuestion = 0x20,
    kMbIconInformation = 0x40,
};
enum : int { kIdOk = 1, kIdYes = 6, kIdNo = 7 };

// What the program needs of the window system beyond the controls: the
// window procedure replacement, the tray icon, the sound, the screen. The
// base class is the headless one (it records, for tests); the Windows
// program supplies its own (app/win32/modMain_win32.cpp).
class IAppShell {
public:
    virtual ~IAppShell() = default;
    // Puts the application's window procedure in front of the form's own;
    // it hands every message on, reports tray messages and ends the program
    // through End_Proc at a log-off or system shutdown.
    virtual void HookWindowProc(CForm& frm) { hooked = &frm; }
    virtual void UnhookWindowProc(CForm&) { hooked = nullptr; }
    // Adds the tray icon with the given tip; true when the system took it.
    virtual bool TrayIconAdd(CForm&, int iconId, const std::string& tip) {
        trayId = iconId;
        trayTip = tip;
        return true;
    }
    virtual void TrayIconDelete(CForm&, int) { trayId = 0; }
    // Changes only the tip of the tray icon.
    virtual void TrayIconModify(CForm&, int, const std::string& tip) {
        trayTip = tip;
        ++tipChanges;
    }
    // Plays a whole WAVE file image from memory with the system's sound
    // flags (kSoundAsync ...); the image must stay in place while it plays.
    // With kSoundNoStop a sound already playing is left alone and nothing
    // starts (false).
    virtual bool PlaySoundImage(const std::vector<uint8_t>& image, unsigned flags) {
        if (soundPlaying && (flags & kSoundNoStop)) return false;
        ++soundStarts;
        soundPlaying = (flags & kSoundLoop) != 0;
        soundFlags = flags;
        soundBytes = image.size();
        return true;
    }
    virtual void StopSound() {
        ++soundStops;
        soundPlaying = false;
    }
    // The bytes of one of the program's resources; empty when it has none
    // of that name and type. The headless shell gives what a test put in
    // resources (by type + "/" + name), and makes the warning sounds the
    // program embeds ("WAVE_WARNING1".."WAVE_WARNING7", type "WAVE").
    virtual std::vector<uint8_t> LoadResourceBytes(const std::string& name,
                                                   const std::string& type);
    // The open-file dialog, owned by the form; false when it was cancelled.
    // The headless shell records the request and gives dialogAnswer when it
    // is not empty.
    virtual bool OpenFileDialog(CForm&, const FileDialogRequest& request, std::string& path) {
        ++fileDialogs;
        lastDialog = request;
        if (dialogAnswer.empty()) return false;
        path = dialogAnswer;
        return true;
    }
    // The screen in twips, for centring the window.
    virtual int ScreenWidthTwips() const { return 1024 * 15; }
    virtual int ScreenHeightTwips() const { return 768 * 15; }
    // The screen less the taskbar, in twips; the headless screen has none.
    ScreenRect workArea{0, 0, 1024 * 15, 768 * 15};
    virtual ScreenRect WorkAreaTwips() const { return workArea; }
    // A modal message box over the form (style: kMb... bits); the button the
    // user chose (kId...). Window events go on while it is open. The
    // headless one records the box and takes the next queued answer (Yes,
    // or OK, when none is queued).
    virtual int MsgBox(CForm& owner, const std::string& text, const std::string& caption,
                       int style) {
        (void)owner;
        boxes.push_back(ShownBox{text, caption, style});
        if (!answers.empty()) {
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return (style & 0xF) == kMbYesNo ? kIdYes : kIdOk;
    }
    // Gives the form's window the keyboard focus.
    virtual void Activate(CForm& frm) { activated = &frm; }

    struct ShownBox {
        std::string text;
        std::string caption;
        int style;
    };
    std::vector<ShownBox> boxes;
    std::deque<int> answers;
    CForm* activated = nullptr;

    // The tray icon's mouse message (0x200 move, 0x202 left button up ...),
    // as the replacement window procedure receives it; the application sets
    // it.
    std::function<void(unsigned mouseMessage)> TrayMessage;

    CForm* hooked = nullptr;
    int trayId = 0;
    std::string trayTip;
    int tipChanges = 0;
    int soundStops = 0;
    std::map<std::string, std::string> resources;
    int soundStarts = 0;
    bool soundPlaying = false;
    unsigned soundFlags = 0;
    size_t soundBytes = 0;
    int fileDialogs = 0;
    FileDialogRequest lastDialog;
    std::string dialogAnswer;
};

// The running application as the platform's handlers see it: they run
// inside a window message or a fault, so the application decides what each
// means for it.
class IAppLifetime {
public:
    virtual ~IAppLifetime() = default;
    // The session ends after this message (log-off, system shutdown): the
    // orderly shutdown runs now.
    virtual void SessionEnding() = 0;
    // Back from sleep or hibernation.
    virtual void Resumed() = 0;
    // Runs work on the window thread from the event loop, after the current
    // message.
    virtual void Post(std::function<void()> work) = 0;
};

// The application of this process while its load routine has run and its
// end has not; null outside a run.
IAppLifetime* CurrentLifetime();
void SetCurrentLifetime(IAppLifetime* lifetime);

} // namespace zaza
