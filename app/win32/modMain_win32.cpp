#include "app/win32/modMain_win32.h"

#include "app/win32/FanSafety_win32.h"

#include <windows.h>

#include <commdlg.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <cstddef>
#include <cstring>

namespace zaza {

namespace {

// One main window per process.
HWND g_hooked = nullptr;
WNDPROC g_previous = nullptr;
CWin32AppShell* g_shell = nullptr;

LRESULT CALLBACK ZazaWindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    // Kept before anything can put the old procedure back.
    const WNDPROC previous = g_previous;
    if (msg == kTrayCallbackMessage && g_shell && g_shell->TrayMessage)
        g_shell->TrayMessage(static_cast<unsigned>(l));
    // Log-off and system shutdown: the session ends after this message, so
    // the fans are set now.
    if (msg == WM_ENDSESSION && w)
        if (IAppLifetime* app = CurrentLifetime()) app->SessionEnding();
    FanSafetyWindowMessage(msg, w);
    return previous ? CallWindowProcA(previous, hwnd, msg, w, l) : DefWindowProcA(hwnd, msg, w, l);
}

// The 88-byte notification-icon record of the first shell version.
constexpr DWORD kTrayRecordSize = 88;
static_assert(offsetof(NOTIFYICONDATAA, szTip) + 64 == kTrayRecordSize, "tray record layout");

} // namespace

CWin32AppShell::~CWin32AppShell() {
    if (g_shell == this) g_shell = nullptr;
}

void CWin32AppShell::HookWindowProc(CForm& frm) {
    HWND h = static_cast<HWND>(frm.native);
    if (!h || g_hooked) return;
    g_shell = this;
    g_previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ZazaWindowProc)));
    g_hooked = g_previous ? h : nullptr;
}

void CWin32AppShell::UnhookWindowProc(CForm& frm) {
    HWND h = static_cast<HWND>(frm.native);
    if (!h || h != g_hooked) return;
    SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous));
    g_hooked = nullptr;
}

bool CWin32AppShell::TrayIconAdd(CForm& frm, int iconId, const std::string& tip) {
    HWND h = static_cast<HWND>(frm.native);
    if (!h) return false;
    NOTIFYICONDATAA data;
    std::memset(&data, 0, sizeof data);
    data.cbSize = kTrayRecordSize;
    data.hWnd = h;
    data.uID = static_cast<UINT>(iconId);
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kTrayCallbackMessage;
    HICON icon = reinterpret_cast<HICON>(SendMessageA(h, WM_GETICON, ICON_SMALL, 0));
    if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrA(h, GCLP_HICON));
    if (!icon) icon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    data.hIcon = icon;
    // 63 characters and a NUL.
    std::strncpy(data.szTip, tip.c_str(), 63);
    data.szTip[63] = '\0';
    return Shell_NotifyIconA(NIM_ADD, &data) != FALSE;
}

void CWin32AppShell::TrayIconDelete(CForm& frm, int iconId) {
    NOTIFYICONDATAA data;
    std::memset(&data, 0, sizeof data);
    data.cbSize = kTrayRecordSize;
    data.hWnd = static_cast<HWND>(frm.native);
    data.uID = static_cast<UINT>(iconId);
    Shell_NotifyIconA(NIM_DELETE, &data);
}

bool CWin32AppShell::PlaySoundImage(const std::vector<uint8_t>& image, unsigned flags) {
    if (image.empty()) return false;
    return PlaySoundA(reinterpret_cast<LPCSTR>(image.data()), nullptr, flags) != FALSE;
}

void CWin32AppShell::StopSound() {
    sndPlaySoundA(nullptr, 0);
}

void CWin32AppShell::TrayIconModify(CForm& frm, int iconId, const std::string& tip) {
    NOTIFYICONDATAA data;
    std::memset(&data, 0, sizeof data);
    data.cbSize = kTrayRecordSize;
    data.hWnd = static_cast<HWND>(frm.native);
    data.uID = static_cast<UINT>(iconId);
    data.uFlags = NIF_TIP;
    std::strncpy(data.szTip, tip.c_str(), 63);
    data.szTip[63] = '\0';
    Shell_NotifyIconA(NIM_MODIFY, &data);
}

std::vector<uint8_t> CWin32AppShell::LoadResourceBytes(const std::string& name,
                                                       const std::string& type) {
    HRSRC r = FindResourceA(nullptr, name.c_str(), type.c_str());
    if (!r) return {};
    const DWORD size = SizeofResource(nullptr, r);
    HGLOBAL loaded = LoadResource(nullptr, r);
    const uint8_t* data = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    if (!data || size == 0) return {};
    return std::vector<uint8_t>(data, data + size);
}

bool CWin32AppShell::OpenFileDialog(CForm& owner, const FileDialogRequest& request,
                                    std::string& path) {
    // "description|pattern|..." becomes the dialog's list of NUL-ended texts.
    std::string filter = request.filter;
    for (char& c : filter)
        if (c == '|') c = '\0';
    filter.append(2, '\0');
    char file[MAX_PATH * 4] = {};
    OPENFILENAMEA o;
    std::memset(&o, 0, sizeof o);
    o.lStructSize = sizeof o;
    o.hwndOwner = static_cast<HWND>(owner.native);
    o.lpstrFilter = filter.c_str();
    o.nFilterIndex = 1;
    o.lpstrFile = file;
    o.nMaxFile = sizeof file;
    o.lpstrInitialDir = request.folder.empty() ? nullptr : request.folder.c_str();
    o.lpstrTitle = request.title.c_str();
    o.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&o)) return false;
    path = file;
    return !path.empty();
}

int CWin32AppShell::MsgBox(CForm& owner, const std::string& text, const std::string& caption,
                           int style) {
    // The timers keep running in the box's own message loop (AttachLoop).
    return MessageBoxA(static_cast<HWND>(owner.native), text.c_str(), caption.c_str(),
                       static_cast<UINT>(style));
}

void CWin32AppShell::Activate(CForm& frm) {
    HWND h = static_cast<HWND>(frm.native);
    if (!h) return;
    SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(h);
    SetActiveWindow(h);
}

} // namespace zaza
