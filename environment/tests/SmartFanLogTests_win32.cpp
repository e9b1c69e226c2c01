// The Windows log target: lines become items of the list box with
// identifier 1 of the foreground window, delivered beside the caller.
#include "environment/CSmartFanWorker.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

struct TestWindow {
    TestWindow(const char* listClass) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "SmartFanLogTestWindow";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, wc.lpszClassName, "log", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 300, 200, nullptr, nullptr, wc.hInstance, nullptr);
        if (!window) return;
        list = CreateWindowExA(0, listClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 280, 180, window,
                               reinterpret_cast<HMENU>(1), wc.hInstance, nullptr);
        SetForegroundWindow(window);
    }
    ~TestWindow() {
        if (window) DestroyWindow(window);
    }
    // Lets the delivery thread's sends through until the list holds n items.
    int PumpUntil(int n) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int count = 0;
        while (std::chrono::steady_clock::now() < end) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
            if (count >= n) break;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return count;
    }
    std::string Item(int i) {
        char text[256] = {};
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        return text;
    }
    HWND window = nullptr;
    HWND list = nullptr;
};

TEST(SmartFanLogWindows, LinesBecomeItemsOfTheForegroundList) {
    TestWindow w("LISTBOX");
    if (!w.window || !w.list || GetForegroundWindow() != w.window)
        GTEST_SKIP() << "no foreground window in this session";
    SmartFanLogWrite("Threading invoked!");
    SmartFanLogWrite("\xa5\xd8\xab\x65");
    // The caller never waits for the window: this thread has not yet
    // processed a single message.
    ASSERT_EQ(w.PumpUntil(2), 2);
    EXPECT_EQ(w.Item(0), "Threading invoked!");
    EXPECT_EQ(w.Item(1), "\xa5\xd8\xab\x65");
}

} // namespace
