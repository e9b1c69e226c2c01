// A helper of the Zaza scenarios under Wine. It drives the real window the
// way a user does (mouse and keys through the system's input queue) and reads
// the simulated board that Zaza shares through QUARN_SIM_STATE.
//
// Windows (TITLE: a top-level window's exact caption):
//   wait TITLE SECONDS          waits for the window to be visible
//   gone TITLE SECONDS          waits for it to be gone or hidden
//   alt-f4 TITLE                brings it to the front and types Alt+F4
//   endsession TITLE            tells it the session ends (log-off)
//   answer TITLE BUTTON [SECONDS]
//                               clicks BUTTON ("Yes", "No", "OK" ...) of the
//                               message box or dialog TITLE once it shows,
//                               after printing its texts
// Controls of the main window "Tranqo V5" (ZAZA_WINDOW overrides), named
// "name" or "name#index" ("imgBall#2", "chkEnableControl#0"); "form" is the
// window itself. X and Y are pixels from the control's top-left corner, or
// percentages of its size ("50%"); the default is its centre:
//   click CONTROL [X Y]         a left click
//   drag CONTROL X1 Y1 X2 Y2    presses at X1 Y1, moves to X2 Y2, releases
//   tab CONTROL INDEX           clicks the tab INDEX of a tab strip
//   spin CONTROL up|down [N [together]]
//                               clicks an up-down control's arrow N times
//                               (together: press and release in one input
//                               call, as a scripted click)
//   choose CONTROL INDEX        opens a drop-down list and picks entry INDEX
//   keys KEY...                 types keys to the focused window: letters,
//                               digits, return, escape, tab, space, up, down,
//                               left, right, home, end, f1-f12, combined
//                               with "+" after alt, ctrl, shift ("alt+f4")
//   show CONTROL                one line of what the control shows:
//                               visible= enabled= checked= selected= value=
//                               item= text= (the fields the kind has; item
//                               and text, last, may hold spaces)
//   rect CONTROL                its place on the screen: "X Y WIDTH HEIGHT"
//   screen                      the screen's size: "WIDTH HEIGHT"
// The board (NAME: a board profile, "default"):
//   slow NAME                   sets the default board's three fan outputs
//                               (W83627THF) to a low duty
//   board NAME                  one line "fanN drive D" per chip fan
//   outputs NAME                one line "fanN output R rpm S" per chip fan:
//                               the duty register (0-255) and the speed,
//                               then "tempN C" per temperature channel
// With ZAZA_FULL_WITHIN=MS in the environment, a command is followed by a
// watch of the board until every fan is at full drive ("full after
// N ms", counted from the command's first input); status 3 beyond MS.
// The fans' safety beyond the program's life:
//   kill TITLE                  ends the window's process at once (as the
//                               task manager does)
//   kill-process EXE            ends every process of that file name
//   fault TITLE                 posts the test-mode fault message
//   resume TITLE                sends the resume from sleep
//   firmware-reset NAME         puts the default board's three fans in the
//                               chip's thermal cruise towards 127 degrees
//                               (the fans slow to a stop)
//   modes NAME                  one line "fanN mode M" per chip fan
//                               (0 manual, 1 thermal cruise)
//   process EXE SECONDS present|gone
//                               waits until a process of that file name
//                               runs, or none does
// Any top-level window by its caption TITLE:
//   tab TITLE INDEX             clicks the tab INDEX of the window's main
//                               tab control (the one with the most tabs)
//   click TITLE CAPTION K       clicks the K-th (0-based, left to right)
//                               button of that caption in sight (posted: its
//                               handler may run for minutes)
//   answer TITLE ID             chooses a button of a message box by its
//                               identifier (1 OK, 6 Yes, 7 No) until the box
//                               is gone
//   front TITLE                 brings a window to the front
//   corner TITLE                moves a window to the screen's bottom-right
//                               corner
//   press TITLE TEXT            clicks the middle of the child window with
//                               that text, with the pointer
//   click-at TITLE X Y          clicks a point of the window (pixels)
//   key TITLE VK                brings the window to the front and types one
//                               key (virtual-key code)
//   height TITLE PX SECONDS     waits until the window is PX high
//   click-tray                  clicks the first icon of the notification
//                               area
//   runvalue NAME               prints the current user's auto-start value
//                               NAME; status 1 when it is missing
//   point TITLE X Y             the screen point of client point X, Y
//   checked TITLE TEXT          1 or 0: the check box captioned TEXT
//   colours TITLE X Y SECONDS   the colours of the text control at client
//                               point X, Y (pixels), sampled inside its
//                               top-right corner every 100 ms, one RRGGBB
//                               line per change
// Exit status 0 on success, 1 when the window, control or board is not
// there, 2 for a bad command line.
#include "app/win32/Win32Backend.h"
#include "sim/SimHwMonitor.h"
#include "sim/SimMachine.h"

#include <windows.h>

#include <tlhelp32.h>

#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The tick of the command's first input to a window (ZAZA_FULL_WITHIN).
DWORD g_actionTick = 0;
// While the board is watched, messages that the window handles for a while
// (the session's end) are sent from a thread of their own.
bool g_sendAsync = false;
HANDLE g_pending = nullptr;

// The session's end as the system tells a window of it.
DWORD WINAPI EndSession(LPVOID window) {
    HWND w = static_cast<HWND>(window);
    SendMessageA(w, WM_QUERYENDSESSION, 0, 0);
    SendMessageA(w, WM_ENDSESSION, TRUE, 0);
    return 0;
}
void MarkAction() {
    if (!g_actionTick) g_actionTick = GetTickCount();
}

HWND Find(const char* title) {
    HWND h = FindWindowA(nullptr, title);
    return h && IsWindowVisible(h) ? h : nullptr;
}

std::string MainTitle() {
    const char* t = std::getenv("ZAZA_WINDOW");
    return t && *t ? t : "Tranqo V5";
}

HWND FindControl(const std::string& spec) {
    HWND main = Find(MainTitle().c_str());
    if (!main) {
        std::fprintf(stderr, "no window \"%s\"\n", MainTitle().c_str());
        return nullptr;
    }
    if (spec == "form") return main;
    const size_t hash = spec.find('#');
    const std::string name = spec.substr(0, hash);
    const int index = hash == std::string::npos ? -1 : std::atoi(spec.c_str() + hash + 1);
    HWND h = GetDlgItem(main, zaza::ControlWindowId(name, index));
    if (!h) std::fprintf(stderr, "no control %s\n", spec.c_str());
    return h;
}

std::string Text(HWND h) {
    char buf[1024] = {};
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
}

std::string ClassOf(HWND h) {
    char buf[64] = {};
    GetClassNameA(h, buf, sizeof buf);
    return buf;
}

// "12" pixels or "40%" of the extent.
int Coordinate(const char* text, int extent) {
    const double v = std::atof(text);
    if (std::strchr(text, '%')) return static_cast<int>(v * extent / 100.0);
    return static_cast<int>(v);
}

POINT At(HWND h, const char* x, const char* y) {
    RECT r;
    GetClientRect(h, &r);
    POINT p{x ? Coordinate(x, r.right) : r.right / 2, y ? Coordinate(y, r.bottom) : r.bottom / 2};
    ClientToScreen(h, &p);
    return p;
}

void Input(DWORD flags, POINT p) {
    INPUT in;
    std::memset(&in, 0, sizeof in);
    in.type = INPUT_MOUSE;
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    in.mi.dx = static_cast<LONG>((p.x * 65535.0 + (w - 1) / 2) / (w - 1));
    in.mi.dy = static_cast<LONG>((p.y * 65535.0 + (h - 1) / 2) / (h - 1));
    in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    MarkAction();
    SendInput(1, &in, sizeof in);
    Sleep(60);
}

bool OnScreen(POINT p) {
    return p.x >= 0 && p.y >= 0 && p.x < GetSystemMetrics(SM_CXSCREEN) &&
           p.y < GetSystemMetrics(SM_CYSCREEN);
}

// The window's top-level owner to the front, so that the click lands on it.
void Front(HWND h) {
    HWND top = GetAncestor(h, GA_ROOT);
    if (GetForegroundWindow() != top) {
        SetForegroundWindow(top);
        Sleep(200);
    }
}

// A left click; `together` sends the press and the release in one input
// call, as a scripted click arrives.
bool Click(HWND h, POINT p, bool together = false) {
    if (!OnScreen(p)) {
        std::fprintf(stderr, "the point (%ld, %ld) is off the screen (a hidden page?)\n", p.x,
                     p.y);
        return false;
    }
    Front(h);
    Input(0, p);
    if (together) {
        INPUT in[2];
        std::memset(in, 0, sizeof in);
        const int w = GetSystemMetrics(SM_CXSCREEN), hh = GetSystemMetrics(SM_CYSCREEN);
        for (int k = 0; k < 2; ++k) {
            in[k].type = INPUT_MOUSE;
            in[k].mi.dx = static_cast<LONG>((p.x * 65535.0 + (w - 1) / 2) / (w - 1));
            in[k].mi.dy = static_cast<LONG>((p.y * 65535.0 + (hh - 1) / 2) / (hh - 1));
            in[k].mi.dwFlags = (k == 0 ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP) |
                               MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
        }
        MarkAction();
        SendInput(2, in, sizeof in[0]);
        Sleep(GetDoubleClickTime() + 100);
        return true;
    }
    Input(MOUSEEVENTF_LEFTDOWN, p);
    Input(MOUSEEVENTF_LEFTUP, p);
    Sleep(150);
    return true;
}

bool Drag(HWND h, POINT from, POINT to) {
    if (!OnScreen(from) || !OnScreen(to)) {
        std::fprintf(stderr, "the drag leaves the screen\n");
        return false;
    }
    Front(h);
    Input(0, from);
    Input(MOUSEEVENTF_LEFTDOWN, from);
    const int steps = 8;
    for (int i = 1; i <= steps; ++i)
        Input(0, POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    Input(MOUSEEVENTF_LEFTUP, to);
    Sleep(150);
    return true;
}

void Key(WORD vk, bool up) {
    INPUT in;
    std::memset(&in, 0, sizeof in);
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, 0));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    MarkAction();
    SendInput(1, &in, sizeof in);
    Sleep(50);
}

WORD KeyCode(std::string name) {
    for (char& ch : name)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    static const struct {
        const char* name;
        WORD vk;
    } named[] = {{"return", VK_RETURN}, {"enter", VK_RETURN}, {"escape", VK_ESCAPE},
                 {"esc", VK_ESCAPE},    {"tab", VK_TAB},      {"space", VK_SPACE},
                 {"up", VK_UP},         {"down", VK_DOWN},    {"left", VK_LEFT},
                 {"right", VK_RIGHT},   {"home", VK_HOME},    {"end", VK_END},
                 {"alt", VK_MENU},      {"ctrl", VK_CONTROL}, {"shift", VK_SHIFT}};
    for (const auto& k : named)
        if (name == k.name) return k.vk;
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
        return static_cast<WORD>(std::toupper(static_cast<unsigned char>(name[0])));
    if (name.size() >= 2 && name[0] == 'f') {
        const int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 12) return static_cast<WORD>(VK_F1 + n - 1);
    }
    return 0;
}

// "alt+f4": the modifiers are held while the last key is typed.
bool Type(const std::string& combo) {
    std::vector<WORD> keys;
    size_t start = 0;
    while (start <= combo.size()) {
        const size_t plus = combo.find('+', start);
        const std::string part =
            combo.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        const WORD vk = KeyCode(part);
        if (!vk) {
            std::fprintf(stderr, "unknown key %s\n", part.c_str());
            return false;
        }
        keys.push_back(vk);
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    for (WORD vk : keys)
        Key(vk, false);
    for (size_t i = keys.size(); i-- > 0;)
        Key(keys[i], true);
    return true;
}

// Memory in the window's own process, for the control messages that pass a
// pointer.
class CRemote {
public:
    CRemote(HWND h, size_t size) : size_(size) {
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE,
                               pid);
        if (process_)
            at_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE,
                                 PAGE_READWRITE);
    }
    ~CRemote() {
        if (at_) VirtualFreeEx(process_, at_, 0, MEM_RELEASE);
        if (process_) CloseHandle(process_);
    }
    CRemote(const CRemote&) = delete;
    CRemote& operator=(const CRemote&) = delete;
    bool Ok() const { return at_ != nullptr; }
    char* Address(size_t offset = 0) const { return static_cast<char*>(at_) + offset; }
    bool Write(const void* data, size_t size, size_t offset = 0) {
        SIZE_T n = 0;
        return offset + size <= size_ &&
               WriteProcessMemory(process_, Address(offset), data, size, &n) && n == size;
    }
    bool Read(void* data, size_t size, size_t offset = 0) {
        SIZE_T n = 0;
        return offset + size <= size_ &&
               ReadProcessMemory(process_, Address(offset), data, size, &n) && n == size;
    }

private:
    HANDLE process_ = nullptr;
    void* at_ = nullptr;
    size_t size_;
};

bool TabRect(HWND tab, int index, RECT& r) {
    CRemote mem(tab, sizeof(RECT));
    if (!mem.Ok()) return false;
    if (!SendMessageA(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index),
                      reinterpret_cast<LPARAM>(mem.Address())))
        return false;
    return mem.Read(&r, sizeof r);
}

std::string ComboItem(HWND combo, int index) {
    if (index < 0) return std::string();
    const size_t textAt = sizeof(COMBOBOXEXITEMA), textSize = 512;
    CRemote mem(combo, textAt + textSize);
    if (!mem.Ok()) return std::string();
    char text[512] = {};
    if (ClassOf(combo) == WC_COMBOBOXEXA) {
        COMBOBOXEXITEMA item{};
        item.mask = CBEIF_TEXT;
        item.iItem = index;
        item.pszText = mem.Address(textAt);
        item.cchTextMax = static_cast<int>(textSize);
        if (!mem.Write(&item, sizeof item) ||
            !SendMessageA(combo, CBEM_GETITEMA, 0, reinterpret_cast<LPARAM>(mem.Address())))
            return std::string();
    } else {
        const LRESULT n = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
        if (n < 0 || static_cast<size_t>(n) >= textSize) return std::string();
        if (SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index),
                         reinterpret_cast<LPARAM>(mem.Address(textAt))) == CB_ERR)
            return std::string();
    }
    mem.Read(text, textSize - 1, textAt);
    return text;
}

void Show(HWND h) {
    const std::string cls = ClassOf(h);
    std::printf("visible=%d enabled=%d", IsWindowVisible(h) ? 1 : 0, IsWindowEnabled(h) ? 1 : 0);
    if (cls == "Button" || cls == "BUTTON") {
        const LONG style = GetWindowLongA(h, GWL_STYLE) & 0x0F;
        if (style == BS_AUTOCHECKBOX || style == BS_CHECKBOX)
            std::printf(" checked=%d",
                        SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
    } else if (cls == WC_TABCONTROLA) {
        std::printf(" selected=%d", static_cast<int>(SendMessageA(h, TCM_GETCURSEL, 0, 0)));
    } else if (cls == UPDOWN_CLASSA) {
        std::printf(" value=%d", static_cast<int>(SendMessageA(h, UDM_GETPOS32, 0, 0)));
    } else if (cls == WC_COMBOBOXEXA || cls == "ComboBox" || cls == "COMBOBOX") {
        const int i = static_cast<int>(SendMessageA(h, CB_GETCURSEL, 0, 0));
        std::printf(" selected=%d item=%s", i, ComboItem(h, i).c_str());
    }
    std::printf(" text=%s\n", Text(h).c_str());
}

// A button of a dialog by its caption, without the mnemonic's "&".
HWND DialogButton(HWND dialog, const std::string& caption) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        std::string t;
        for (char ch : Text(c))
            if (ch != '&') t += ch;
        if (_stricmp(t.c_str(), caption.c_str()) == 0 && IsWindowVisible(c)) return c;
    }
    return nullptr;
}

// A shown dialog (message boxes are of the dialog class) with the caption.
struct DialogSearch {
    const char* title;
    HWND found;
};

BOOL CALLBACK FindDialog(HWND h, LPARAM l) {
    auto* s = reinterpret_cast<DialogSearch*>(l);
    if (IsWindowVisible(h) && ClassOf(h) == "#32770" && Text(h) == s->title) {
        s->found = h;
        return FALSE;
    }
    return TRUE;
}

bool Answer(const char* title, const char* button, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
        DialogSearch search{title, nullptr};
        EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            Sleep(200); // let the box finish showing
            // What the box says, then the click.
            for (HWND c = GetWindow(search.found, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                if (_stricmp(ClassOf(c).c_str(), "Static") == 0 && !Text(c).empty())
                    std::printf("%s\n", Text(c).c_str());
            std::fflush(stdout);
            if (HWND b = DialogButton(search.found, button)) {
                return Click(b, At(b, nullptr, nullptr));
            }
            std::fprintf(stderr, "\"%s\" has no button %s\n", title, button);
            return false;
        }
        Sleep(100);
    }
    std::fprintf(stderr, "no dialog \"%s\"\n", title);
    return false;
}

std::unique_ptr<sim::CSimMachine> Board(const char* name) {
    std::string error;
    auto machine = sim::CSimMachine::Load(name, error);
    if (!machine || !machine->HwMonitor()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return nullptr;
    }
    return machine;
}

// The default board's chip (W83627THF): the duty registers of fans 1-3.
constexpr uint8_t kOutputs[3] = {0x01, 0x03, 0x11};

bool ProcessRuns(const char* exe) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32 e;
    e.dwSize = sizeof e;
    bool found = false;
    for (BOOL ok = Process32First(snap, &e); ok && !found; ok = Process32Next(snap, &e))
        found = lstrcmpiA(e.szExeFile, exe) == 0;
    CloseHandle(snap);
    return found;
}

// The fan mode fields of the default board's chip (W83627THF): register and
// shift of FAN1-FAN3, and their thermal cruise targets.
struct ModeField {
    uint8_t reg, shift, target;
};
constexpr ModeField kModeFields[3] = {{0x04, 2, 0x05}, {0x04, 4, 0x06}, {0x12, 1, 0x13}};

// The scenarios of the fans' safety beyond the program's life; 2 when the
// command is not one of them.
int SafetyCommand(const std::string& what, int argc, char** argv) {
    if (what == "kill" || what == "fault" || what == "resume") {
        HWND h = Find(argv[2]);
        if (!h) return 1;
        if (what == "fault") {
            PostMessageA(h, RegisterWindowMessageA("TranqoV5.TestFault"), 0, 0);
        } else if (what == "resume") {
            // A resume as the system reports it: the automatic one, then the
            // one for a user who is present.
            SendMessageA(h, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
            SendMessageA(h, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
        } else {
            DWORD pid = 0;
            GetWindowThreadProcessId(h, &pid);
            HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
            if (!p) return 1;
            const BOOL ended = TerminateProcess(p, 9);
            WaitForSingleObject(p, 10000);
            CloseHandle(p);
            if (!ended) return 1;
        }
        return 0;
    }
    if (what == "firmware-reset" || what == "modes") {
        std::string error;
        auto machine = sim::CSimMachine::Load(argv[2], error);
        if (!machine || !machine->HwMonitor()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        sim::CSimHwMonitor& chip = *machine->HwMonitor();
        for (int fan = 0; fan < 3; ++fan) {
            const ModeField& m = kModeFields[fan];
            const uint8_t v = chip.Peek(0, m.reg);
            if (what == "modes") {
                std::printf("fan%d mode %d\n", fan + 1, (v >> m.shift) & 3);
                continue;
            }
            chip.Poke(0, m.reg, static_cast<uint8_t>((v & ~(3u << m.shift)) | (1u << m.shift)));
            chip.Poke(0, m.target, 0x7F);
        }
        return 0;
    }
    if (what == "kill-process") {
        HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snap == INVALID_HANDLE_VALUE) return 1;
        PROCESSENTRY32 e;
        e.dwSize = sizeof e;
        int ended = 0;
        for (BOOL ok = Process32First(snap, &e); ok; ok = Process32Next(snap, &e)) {
            if (lstrcmpiA(e.szExeFile, argv[2]) != 0) continue;
            if (HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, e.th32ProcessID)) {
                if (TerminateProcess(p, 9)) ++ended;
                WaitForSingleObject(p, 10000);
                CloseHandle(p);
            }
        }
        CloseHandle(snap);
        return ended ? 0 : 1;
    }
    if (what == "process" && argc > 4) {
        const bool present = std::strcmp(argv[4], "present") == 0;
        const int seconds = std::atoi(argv[3]);
        for (int i = 0; i <= seconds * 10; ++i) {
            if (ProcessRuns(argv[2]) == present) return 0;
            Sleep(100);
        }
        return 1;
    }
    return 2;
}

struct ButtonSearch {
    std::string caption;
    std::vector<std::pair<LONG, HWND>> found; // screen x, window
};

BOOL CALLBACK CollectButton(HWND h, LPARAM l) {
    auto* search = reinterpret_cast<ButtonSearch*>(l);
    char cls[32] = {}, text[128] = {};
    GetClassNameA(h, cls, sizeof cls);
    GetWindowTextA(h, text, sizeof text);
    RECT r;
    // Controls of the pages not shown lie far to the left of the window.
    // Plain push buttons and the window's own styled ones (both take BM_CLICK).
    const bool button = _stricmp(cls, "Button") == 0 || _stricmp(cls, "ZazaStyledButton") == 0;
    if (button && search->caption == text && IsWindowVisible(h) && GetWindowRect(h, &r) &&
        r.left > -1000)
        search->found.emplace_back(r.left, h);
    return TRUE;
}

// The window's main tab control: the child tab control with the most tabs
// (the fans' mode tabs have three).
HWND MainTabControl(HWND parent) {
    HWND best = nullptr;
    LRESULT most = 0;
    for (HWND t = FindWindowExA(parent, nullptr, WC_TABCONTROLA, nullptr); t;
         t = FindWindowExA(parent, t, WC_TABCONTROLA, nullptr)) {
        const LRESULT n = SendMessageA(t, TCM_GETITEMCOUNT, 0, 0);
        if (n > most) {
            most = n;
            best = t;
        }
    }
    return best;
}

// A left click at a point of the screen, with the pointer moved there as a
// user's hand would.
void ClickAt(HWND window, POINT client) {
    ClientToScreen(window, &client);
    SetForegroundWindow(window);
    Sleep(200);
    SetCursorPos(client.x, client.y);
    Sleep(100);
    const int w = GetSystemMetrics(SM_CXSCREEN) - 1, h = GetSystemMetrics(SM_CYSCREEN) - 1;
    for (DWORD flags : {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP}) {
        INPUT in;
        std::memset(&in, 0, sizeof in);
        in.type = INPUT_MOUSE;
        in.mi.dx = client.x * 65535 / w;
        in.mi.dy = client.y * 65535 / h;
        in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
        MarkAction();
        SendInput(1, &in, sizeof in);
        Sleep(100);
    }
}

struct ChildSearch {
    const char* cls;
    const char* text;
    HWND found;
};

BOOL CALLBACK FindChild(HWND h, LPARAM l) {
    ChildSearch* s = reinterpret_cast<ChildSearch*>(l);
    if (!IsWindowVisible(h)) return TRUE;
    char buf[256] = {};
    if (s->cls) {
        GetClassNameA(h, buf, sizeof buf);
        if (lstrcmpiA(buf, s->cls) != 0) return TRUE;
    }
    if (s->text) {
        GetWindowTextA(h, buf, sizeof buf);
        if (std::strcmp(buf, s->text) != 0) return TRUE;
    }
    s->found = h;
    return FALSE;
}

HWND Child(HWND parent, const char* cls, const char* text) {
    ChildSearch s{cls, text, nullptr};
    EnumChildWindows(parent, FindChild, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// The middle of a child window in its parent's client coordinates.
POINT Middle(HWND parent, HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(parent, &p);
    return p;
}

struct LabelSearch {
    POINT at;
    HWND found;
    long area;
};

BOOL CALLBACK FindLabel(HWND h, LPARAM l) {
    LabelSearch* s = reinterpret_cast<LabelSearch*>(l);
    char cls[64] = {};
    GetClassNameA(h, cls, sizeof cls);
    RECT r;
    if (lstrcmpiA(cls, "Static") != 0 || !IsWindowVisible(h) || !GetWindowRect(h, &r) ||
        !PtInRect(&r, s->at))
        return TRUE;
    const long area = static_cast<long>(r.right - r.left) * (r.bottom - r.top);
    if (!s->found || area < s->area) {
        s->found = h;
        s->area = area;
    }
    return TRUE;
}

// The colour inside the control's top-right corner as the screen shows it
// (copied off the screen: a window's own device context cannot be read).
COLORREF ScreenPixel(HWND control) {
    RECT r;
    if (!GetWindowRect(control, &r)) return CLR_INVALID;
    BITMAPINFO bi;
    std::memset(&bi, 0, sizeof bi);
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 1;
    bi.bmiHeader.biHeight = 1;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    COLORREF c = CLR_INVALID;
    if (bmp && bits) {
        HGDIOBJ old = SelectObject(mem, bmp);
        if (BitBlt(mem, 0, 0, 1, 1, screen, r.right - 3, r.top + 2, SRCCOPY)) {
            const uint32_t px = *static_cast<uint32_t*>(bits);
            c = RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
        }
        SelectObject(mem, old);
    }
    if (bmp) DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return c;
}

int Usage() {
    std::fprintf(stderr, "usage: ZazaWineHelper COMMAND ARGS (see the source's head)\n");
    return 2;
}

} // namespace

int Command(int argc, char** argv);

// With ZAZA_FULL_WITHIN=MS set, a command that succeeded is followed by a
// watch of the board (QUARN_SIM_BOARD, else the default one): "full after N ms" once every fan is at full
// drive, counted from the command's first input to a window (or its start);
// status 3 when that took more than MS, or did not happen within 5 s.
int main(int argc, char** argv) {
    const char* within = std::getenv("ZAZA_FULL_WITHIN");
    if (!within) return Command(argc, argv);
    // The board is at hand before the command, so that the watch starts at
    // once after it.
    const char* board = std::getenv("QUARN_SIM_BOARD");
    auto machine = Board(board && *board ? board : "default");
    if (!machine) return 1;
    g_sendAsync = true;
    const DWORD start = GetTickCount();
    const int rc = Command(argc, argv);
    if (rc != 0) return rc;
    struct Join {
        ~Join() {
            if (g_pending) WaitForSingleObject(g_pending, 30000);
        }
    } join;
    const DWORD from = g_actionTick ? g_actionTick : start;
    for (;;) {
        machine->HwMonitor()->Step();
        bool full = true;
        for (int fan = 0; fan < 3; ++fan)
            full = full && machine->HwMonitor()->FanDrive(fan) >= 0.99995;
        const DWORD elapsed = GetTickCount() - from;
        if (full) {
            std::printf("full after %lu ms\n", static_cast<unsigned long>(elapsed));
            return elapsed <= static_cast<DWORD>(std::atoi(within)) ? 0 : 3;
        }
        if (elapsed > 5000) {
            std::printf("not full after %lu ms\n", static_cast<unsigned long>(elapsed));
            return 3;
        }
        Sleep(5);
    }
}

int Command(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string what = argv[1];
    auto arg = [&](int i) -> const char* { return i < argc ? argv[i] : nullptr; };
    if (what == "screen") {
        std::printf("%d %d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        return 0;
    }
    if (what == "keys") {
        for (int i = 2; i < argc; ++i)
            if (!Type(argv[i])) return 1;
        return 0;
    }
    if (what == "click-tray") {
        // The system's own notification area under Wine is a window of its
        // own when no desktop panel holds the icons.
        HWND tray = FindWindowA(nullptr, "Wine System Tray");
        if (!tray || !IsWindowVisible(tray)) tray = FindWindowA("Shell_TrayWnd", nullptr);
        if (!tray) {
            std::fprintf(stderr, "no notification area\n");
            return 1;
        }
        RECT r;
        GetClientRect(tray, &r);
        // The icons are squares along the area, the first at its left end.
        const int side = r.bottom - r.top;
        ClickAt(tray, POINT{side / 2, side / 2});
        return 0;
    }
    if (argc < 3) return Usage();
    if (what == "wait" || what == "gone") {
        const int seconds = argc > 3 ? std::atoi(argv[3]) : 30;
        for (int i = 0; i < seconds * 10; ++i) {
            if ((Find(argv[2]) != nullptr) == (what == "wait")) return 0;
            Sleep(100);
        }
        return 1;
    }
    if (what == "alt-f4") {
        HWND h = Find(argv[2]);
        if (!h) return 1;
        SetForegroundWindow(h);
        SetFocus(h);
        Sleep(300);
        return Type("alt+f4") ? 0 : 1;
    }
    if (what == "endsession") {
        HWND h = Find(argv[2]);
        if (!h) return 1;
        MarkAction();
        if (g_sendAsync) {
            g_pending = CreateThread(nullptr, 0, EndSession, h, 0, nullptr);
            return g_pending ? 0 : 1;
        }
        EndSession(h);
        return 0;
    }
    if (what == "answer") {
        if (argc < 4) return Usage();
        if (std::strspn(argv[3], "0123456789") == std::strlen(argv[3])) {
            HWND h = Find(argv[2]);
            if (!h) return 1;
            // Until the box is gone: one that is still opening may miss it.
            for (int i = 0; i < 50 && IsWindow(h); ++i) {
                PostMessageA(h, WM_COMMAND, static_cast<WPARAM>(std::atoi(argv[3])), 0);
                Sleep(200);
            }
            return IsWindow(h) ? 1 : 0;
        }
        return Answer(argv[2], argv[3], argc > 4 ? std::atoi(argv[4]) : 30) ? 0 : 1;
    }
    const int safety = SafetyCommand(what, argc, argv);
    if (safety != 2) return safety;
    // The forms that name a top-level window rather than a control.
    if (HWND top = Find(argv[2])) {
        if (what == "click" && argc > 4) {
            ButtonSearch search;
            search.caption = argv[3];
            EnumChildWindows(top, CollectButton, reinterpret_cast<LPARAM>(&search));
            std::sort(search.found.begin(), search.found.end());
            const size_t k = static_cast<size_t>(std::atoi(argv[4]));
            if (k >= search.found.size()) return 1;
            // Posted: the click's handler may run for minutes.
            PostMessageA(search.found[k].second, BM_CLICK, 0, 0);
            return 0;
        }
        if (what == "front") {
            SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            SetForegroundWindow(top);
            return 0;
        }
        if (what == "corner") {
            RECT r;
            if (!GetWindowRect(top, &r)) return 1;
            const int w = r.right - r.left, hh = r.bottom - r.top;
            SetWindowPos(top, HWND_TOP, GetSystemMetrics(SM_CXSCREEN) - w,
                         GetSystemMetrics(SM_CYSCREEN) - hh, 0, 0, SWP_NOSIZE);
            return 0;
        }
    }
    if (what == "front" || what == "corner") return 1;
    if (what == "slow" || what == "board" || what == "outputs") {
        auto machine = Board(argv[2]);
        if (!machine) return 1;
        sim::CSimHwMonitor& hw = *machine->HwMonitor();
        if (what == "slow") {
            for (uint8_t reg : kOutputs)
                hw.Poke(0, reg, 0x50);
            return 0;
        }
        hw.Step();
        for (int fan = 0; fan < 3; ++fan) {
            if (what == "board")
                std::printf("fan%d drive %.4f\n", fan + 1, hw.FanDrive(fan));
            else
                std::printf("fan%d output %d rpm %.0f\n", fan + 1, hw.Peek(0, kOutputs[fan]),
                            hw.FanRpm(fan));
        }
        if (what == "outputs")
            for (int t = 0; t < 3; ++t)
                std::printf("temp%d %.1f\n", t + 1, hw.Temperature(t));
        return 0;
    }

    if (what == "press" && argc > 3) {
        HWND h = Find(argv[2]);
        HWND c = h ? Child(h, nullptr, argv[3]) : nullptr;
        if (!c) return 1;
        ClickAt(h, Middle(h, c));
        return 0;
    }
    if (what == "click-at" && argc > 4) {
        HWND h = Find(argv[2]);
        if (!h) return 1;
        ClickAt(h, POINT{std::atoi(argv[3]), std::atoi(argv[4])});
        return 0;
    }
    if (what == "key" && argc > 3) {
        HWND h = Find(argv[2]);
        if (!h) return 1;
        SetForegroundWindow(h);
        Sleep(300);
        const WORD vk = static_cast<WORD>(std::atoi(argv[3]));
        Key(vk, false);
        Key(vk, true);
        return 0;
    }
    if (what == "height" && argc > 3) {
        const long wanted = std::atol(argv[3]);
        const int seconds = argc > 4 ? std::atoi(argv[4]) : 30;
        for (int i = 0; i < seconds * 10; ++i) {
            RECT r;
            HWND h = Find(argv[2]);
            if (h && GetWindowRect(h, &r) && r.bottom - r.top == wanted) return 0;
            Sleep(100);
        }
        return 1;
    }
    if (what == "runvalue") {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                          KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            return 1;
        char data[1024] = {};
        DWORD type = 0, size = sizeof data - 1;
        const LONG rc =
            RegQueryValueExA(key, argv[2], nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS) return 1;
        std::printf("%s %s\n", type == REG_SZ ? "REG_SZ" : "other", data);
        return 0;
    }
    if (what == "point" && argc > 4) {
        HWND h = Find(argv[2]);
        if (!h) return 1;
        POINT p{std::atoi(argv[3]), std::atoi(argv[4])};
        ClientToScreen(h, &p);
        std::printf("%ld %ld\n", static_cast<long>(p.x), static_cast<long>(p.y));
        return 0;
    }
    if (what == "checked" && argc > 3) {
        HWND h = Find(argv[2]);
        HWND box = h ? Child(h, "Button", argv[3]) : nullptr;
        if (!box) return 1;
        std::printf("%d\n", SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
        return 0;
    }
    if (what == "colours" && argc > 5) {
        HWND h = Find(argv[2]);
        if (!h) return 1;
        POINT p{std::atoi(argv[3]), std::atoi(argv[4])};
        // The smallest visible text control there (the tab control lies
        // under the page's controls).
        ClientToScreen(h, &p);
        LabelSearch search{p, nullptr, 0};
        EnumChildWindows(h, FindLabel, reinterpret_cast<LPARAM>(&search));
        HWND c = search.found;
        if (!c) return 1;
        COLORREF last = CLR_INVALID;
        for (int i = 0; i < std::atoi(argv[5]) * 10; ++i) {
            const COLORREF now = ScreenPixel(c);
            if (now != last && now != CLR_INVALID)
                std::printf("%02x%02x%02x\n", GetRValue(now), GetGValue(now), GetBValue(now));
            last = now;
            Sleep(100);
        }
        return 0;
    }
    HWND h = nullptr;
    if (what == "tab")
        if (HWND top = Find(argv[2])) h = MainTabControl(top);
    if (!h) h = FindControl(argv[2]);
    if (!h) return 1;
    if (what == "show") {
        Show(h);
        return 0;
    }
    if (what == "rect") {
        RECT r;
        GetWindowRect(h, &r);
        std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
        return 0;
    }
    if (what == "click") return Click(h, At(h, arg(3), arg(4))) ? 0 : 1;
    if (what == "drag") {
        if (argc < 7) return Usage();
        return Drag(h, At(h, argv[3], argv[4]), At(h, argv[5], argv[6])) ? 0 : 1;
    }
    if (what == "tab") {
        if (argc < 4) return Usage();
        RECT r;
        if (!TabRect(h, std::atoi(argv[3]), r)) {
            std::fprintf(stderr, "%s has no tab %s\n", argv[2], argv[3]);
            return 1;
        }
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(h, &p);
        if (!Click(h, p)) return 1;
        // A disabled tab keeps the old one chosen.
        for (int i = 0; i < 20; ++i) {
            if (SendMessageA(h, TCM_GETCURSEL, 0, 0) == std::atoi(argv[3])) return 0;
            Sleep(100);
        }
        std::fprintf(stderr, "tab %s of %s was not chosen\n", argv[3], argv[2]);
        return 1;
    }
    if (what == "spin") {
        if (argc < 4) return Usage();
        const bool up = std::strcmp(argv[3], "up") == 0;
        const int n = argc > 4 ? std::atoi(argv[4]) : 1;
        const bool together = argc > 5 && std::strcmp(argv[5], "together") == 0;
        for (int i = 0; i < n; ++i) {
            const POINT p = At(h, "50%", up ? "25%" : "75%");
            if (together) {
                if (!Click(h, p, true)) return 1;
                continue;
            }
            if (!Click(h, p)) return 1;
            // Apart by more than a double click's time.
            Sleep(GetDoubleClickTime() + 100);
        }
        return 0;
    }
    if (what == "choose") {
        if (argc < 4) return Usage();
        const int index = std::atoi(argv[3]);
        if (!Click(h, At(h, nullptr, "10"))) return 1;
        Sleep(300);
        if (!Type("home")) return 1;
        for (int i = 0; i < index; ++i)
            if (!Type("down")) return 1;
        return Type("return") ? 0 : 1;
    }
    return Usage();
}
