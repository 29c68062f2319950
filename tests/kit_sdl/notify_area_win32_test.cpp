// Windows' notification area under an elevated program: Explorer's restart notice and its
// clicks are let through the message filter, and a restart is reported so the icons are added
// again. Needs a taskbar (under Wine an X display); skipped without one.
#ifdef _WIN32
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "sdl/notify_area.h"

namespace {

using SOUI::raster::NotifyArea;

// Serves this thread's windows until `done` or ten seconds (real time: other processes answer).
template <typename Done>
bool PumpUntil(Done done) {
    const ULONGLONG until = ::GetTickCount64() + 10000;
    while (!done() && ::GetTickCount64() < until) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&msg);
        ::Sleep(10);
    }
    return done();
}

// Whether the taskbar shows the icon (a change of an icon it does not have fails).
bool Shown(HWND window, unsigned icon) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = icon;
    return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

TEST(NotifyArea, ExplorersRestartIsLetInAndTheIconComesBack) {
    int restarts = 0;
    NotifyArea area([](unsigned, bool) {}, [&] { ++restarts; });
    if (!area.IsAvailable()) {
        // The run on a display must find one.
        ASSERT_EQ(std::getenv("BRIMLA_REQUIRE_TASKBAR"), nullptr) << "no taskbar";
        GTEST_SKIP() << "no taskbar to show icons in (under Wine: no X display)";
    }
    EXPECT_TRUE(area.ExplorerMessagesAllowed());
    const HWND window = ::FindWindowW(L"BrimlaNotifyArea", nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(area.Show(7, L"\u68f1\u67ab\u4ee3\u7406", nullptr, 0, 0));
    EXPECT_TRUE(Shown(window, 7));

    // Explorer restarts: its icons are gone, and it tells every top-level window.
    NOTIFYICONDATAW gone{};
    gone.cbSize = sizeof(gone);
    gone.hWnd = window;
    gone.uID = 7;
    ASSERT_TRUE(::Shell_NotifyIconW(NIM_DELETE, &gone));
    ASSERT_FALSE(Shown(window, 7));
    ASSERT_TRUE(::PostMessageW(HWND_BROADCAST, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return restarts > 0; }));
    EXPECT_EQ(1, restarts);

    // The icon is added anew, not changed (the taskbar no longer has it).
    EXPECT_TRUE(area.Show(7, L"\u68f1\u67ab\u4ee3\u7406", nullptr, 0, 0));
    EXPECT_TRUE(Shown(window, 7));
    area.Remove(7);
    EXPECT_FALSE(Shown(window, 7));
}

}  // namespace
#endif  // _WIN32
