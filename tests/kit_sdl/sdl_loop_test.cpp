// The loop on SDL: woken by other threads, idle without using the processor,
// the same on a real display; the clipboard.
#include <chrono>
#include <thread>

#include "kit/src/sdl/sdl_desktop.h"
#include "platform/clipboard.h"
#include "platform/config.h"
#include "platform/display_desktop.h"
#include "platform/errors.h"
#include "platform/screen.h"
#include "sdl_fixture.h"
#include "support/thread_cpu.h"

namespace {

using namespace SOUI;
using sdl_test::RecordingHost;
using sdl_test::SdlTest;
using Clock = std::chrono::steady_clock;
using testsupport::ThreadCpuMs;

// Runs the application's loop until pred holds (checked after every message).
void RunUntil(SApplication& app, const std::function<bool()>& pred) {
    app.GetMsgLoop().RunUntil(pred, SMessageLoop::LoopKind::kMain, nullptr, nullptr, nullptr);
}

void ExpectWokenByOtherThreads(SApplication& app, RecordingHost& host) {
    host.SetTimer(1, 3000);  // a bound, should the wake-up be lost
    const auto start = Clock::now();
    std::thread worker([&host] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        host.PostMessage(WM_USER + 7, 1, 2);
    });
    RunUntil(app, [&] { return host.Count(WM_USER + 7) > 0 || host.Count(WM_TIMER) > 0; });
    worker.join();
    EXPECT_EQ(host.Count(WM_USER + 7), 1);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
    host.KillTimer(1);
}

void ExpectIdleWithoutCpu(SApplication& app, RecordingHost& host) {
    const int fired = host.Count(WM_TIMER);
    // Both read before the timer is set: a preemption in between must not shorten the wait.
    const double cpu = ThreadCpuMs();
    const auto start = Clock::now();
    host.SetTimer(2, 400);
    RunUntil(app, [&] { return host.Count(WM_TIMER) > fired; });
    host.KillTimer(2);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(390));
    EXPECT_LT(ThreadCpuMs() - cpu, 60.0);
}

TEST_F(SdlTest, AMessageFromAnotherThreadWakesTheIdleLoop) {
    auto host = Open(L"LAYOUT:golden");
    ExpectWokenByOtherThreads(*app, *host);
}

TEST_F(SdlTest, AnIdleLoopUsesNoProcessorTime) {
    auto host = Open(L"LAYOUT:golden");
    ExpectIdleWithoutCpu(*app, *host);
}

TEST_F(SdlTest, WithoutADisplayTheClipboardIsTheInMemoryOne) {
    EXPECT_FALSE(backend->HasDisplay());
    EXPECT_EQ(backend->GetVideoDriver(), "offscreen");
    EXPECT_EQ(&app->GetClipboard(), &app->GetMemClipboard());
}

// A display handed to the platform: plat::clipboard keeps its rules and holds its text on
// SDL's clipboard, the work area is the display's; asked from another thread (SDL's video
// calls are the UI thread's) the display gives nothing.
TEST_F(SdlTest, AHandedOverDisplayHoldsThePlatformsClipboardAndWorkArea) {
    plat::SetDisplayDesktop(std::make_shared<raster::SSdlDesktop>());
    SPlatClipboard clipboard;
    EXPECT_EQ(clipboard.SetUnicodeText(L"x"), plat::kErrorClipboardNotOpen);
    ASSERT_EQ(clipboard.Open(0), 0u);
    EXPECT_EQ(clipboard.SetUnicodeText(L"订单 12345"), 0u);
    clipboard.Close();
    char* text = SDL_GetClipboardText();
    EXPECT_STREQ(text, "订单 12345");
    SDL_free(text);
    ASSERT_EQ(SDL_SetClipboardText("别处 copied"), 0);
    EXPECT_EQ(clipboard.GetText(), L"别处 copied");
    ASSERT_EQ(clipboard.Open(0), 0u);
    EXPECT_EQ(clipboard.Empty(), 0u);
    clipboard.Close();
    EXPECT_FALSE(SDL_HasClipboardText());

    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    plat::ScreenRect area;
    ASSERT_EQ(plat::GetWorkArea(&area), 0u);
    EXPECT_EQ(CRect(area.left, area.top, area.right, area.bottom),
              CRect(usable.x, usable.y, usable.x + usable.w, usable.y + usable.h));

    std::thread([] {
        ASSERT_EQ(plat::clipboard::Open(0), 0u);
        EXPECT_EQ(plat::clipboard::SetUnicodeText(L"y"), plat::kErrorAccessDenied);
        std::wstring read;
        EXPECT_EQ(plat::clipboard::GetUnicodeText(&read), plat::kErrorAccessDenied);
        EXPECT_EQ(plat::clipboard::Close(), 0u);
        plat::ScreenRect simulated;
        ASSERT_EQ(plat::GetWorkArea(&simulated), 0u);
        EXPECT_EQ(simulated.right, plat::Config().workArea[2]);
        EXPECT_EQ(simulated.bottom, plat::Config().workArea[3]);
    }).join();
    EXPECT_FALSE(SDL_HasClipboardText());

    // Taken back: the simulation's clipboard again.
    plat::SetDisplayDesktop(nullptr);
    ASSERT_EQ(clipboard.Open(0), 0u);
    EXPECT_EQ(clipboard.SetUnicodeText(L"simulated"), 0u);
    clipboard.Close();
    EXPECT_FALSE(SDL_HasClipboardText());
    EXPECT_EQ(clipboard.GetText(), L"simulated");
}

// The same on a real display (DISPLAY set, e.g. under xvfb-run); skipped otherwise.
#ifndef _WIN32  // X11 itself: not on Windows
class SdlDisplayTest : public SdlTest {
protected:
    std::string Driver() const override { return "x11"; }
};

TEST_F(SdlDisplayTest, WindowsWorkOnARealDisplay) {
    EXPECT_TRUE(backend->HasDisplay());
    auto host = Open(L"LAYOUT:golden", 40, 40);
    SDL_Window* win = Window(*host);
    ASSERT_NE(win, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(win) & SDL_WINDOW_SHOWN);
    EXPECT_TRUE(sdl_test::MatchesGolden(*Shot(*host), "test_layout.png", 16));
    EXPECT_NE(&app->GetClipboard(), &app->GetMemClipboard());
    // Kept on top (SDL's offscreen driver has no stacking to show it).
    host->SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Pump();
    EXPECT_TRUE(SDL_GetWindowFlags(win) & SDL_WINDOW_ALWAYS_ON_TOP);
    host->SetWindowPos(HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Pump();
    EXPECT_FALSE(SDL_GetWindowFlags(win) & SDL_WINDOW_ALWAYS_ON_TOP);
    Click(*host, host->FindChildByName(L"btn_ok")->GetWindowRect().CenterPoint());
    EXPECT_EQ(host->commands, std::vector<std::wstring>{L"btn_ok"});
    ExpectWokenByOtherThreads(*app, *host);
    ExpectIdleWithoutCpu(*app, *host);
    // A message a handler posts in answer to the window system (companion
    // windows follow a move) is handled without waiting for more input.
    host->postOnMove = true;
    host->SetTimer(3, 3000);
    const auto start = Clock::now();
    WindowEvent(*host, SDL_WINDOWEVENT_MOVED, 90, 70);
    RunUntil(*app, [&] { return host->Count(WM_USER + 9) > 0 || host->Count(WM_TIMER) > 1; });
    EXPECT_EQ(host->Count(WM_USER + 9), 1);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
}

#endif  // _WIN32
}  // namespace
