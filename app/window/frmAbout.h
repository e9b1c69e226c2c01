// The About window frmAbout: a borderless, skinned window with the turning
// fan, the program's version and release date and the read-me text from the
// program's resources. It is created once and afterwards only hidden and
// shown; Esc and its round button hide it, its background drags it.
#pragma once

#include "app/ui/Controls.h"

#include <functional>
#include <memory>
#include <string>

namespace zaza {

class CEventLoop;

// The read-me text among the program's resources.
constexpr const char* kReadmeResource = "Readme_1033";
constexpr const char* kReadmeResourceType = "TextFile";

// "major.minor.revision", the revision in two digits: "3.50.00".
std::string AboutVersionText(int major, int minor, int revision);
// A date as "yyyy/mm/dd".
std::string AboutDateText(int year, int month, int day);
// The read-me's 8-bit text as the text box shows it: every line ends in
// CR LF, whatever line ends the resource has.
std::string ReadmeText(const std::string& bytes);

// Where the window's texts come from.
struct AboutSources {
    // The program's own executable: its folder holds "\Pics", its
    // modification date is the release date.
    std::string ExecutablePath;
    // The version; by default the program's own (Version.h).
    int Major = -1, Minor = -1, Revision = -1;
    // The read-me resource's bytes; false when it is missing.
    std::function<bool(std::string&)> Readme;
};

class CAboutWindow {
public:
    // The backend and loop must outlive the window.
    CAboutWindow(IControlBackend& backend, CEventLoop& loop, AboutSources sources);
    ~CAboutWindow();
    CAboutWindow(const CAboutWindow&) = delete;
    CAboutWindow& operator=(const CAboutWindow&) = delete;

    CForm& Form() { return *frm_; }

    // Skin, animation and texts; once, after creation.
    void Form_Load();
    void Show();
    // Hides the window and lets window events run.
    void Hide();

    // Called each time the window is hidden.
    std::function<void()> Hidden;

private:
    void InstallEvents();

    CEventLoop& loop_;
    AboutSources sources_;
    std::unique_ptr<CForm> frm_;
    bool dragging_ = false;
    double dragX_ = 0, dragY_ = 0;
};

} // namespace zaza
