// The message box of a process that has not set the kit up.
#ifndef _WIN32
#include <unistd.h>
#endif

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "kit/kit.h"
#include "kit/sui_driver.h"
#ifndef _WIN32
#include "window_support/xvfb_display.h"
#endif

namespace {

using namespace SOUI;

void SetVideoDriver(const char* driver) {
#ifdef _WIN32
    _putenv_s("SDL_VIDEODRIVER", driver);  // "" removes it
#else
    if (*driver)
        setenv("SDL_VIDEODRIVER", driver, 1);
    else
        unsetenv("SDL_VIDEODRIVER");
#endif
}

TEST(SdlStandaloneBox, WithoutADisplayItIsAnsweredAtOnce) {
    SetVideoDriver("offscreen");
    ASSERT_EQ(SApplication::getSingletonPtr(), nullptr);
    EXPECT_EQ(MessageBoxW(0, L"程序已经运行!", L"提示", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBoxW(0, L"程序已经运行!", L"提示", MB_OK), IDOK);
    EXPECT_GE(SUiDriver::StandaloneMessageBoxes().size(), 2u);
    SetVideoDriver("");
}

#ifndef _WIN32  // X11 itself (Xvfb, real input through xdotool): not on Windows

TEST(SdlStandaloneBox, OnADisplayItIsARealWindowAnsweredByTheUser) {
    if (sdl_test::EnsureDisplay().empty())
        GTEST_SKIP() << "no display and no Xvfb";
    if (sdl_test::RunCommand("command -v xdotool").empty())
        GTEST_SKIP() << "no xdotool";
    ASSERT_EQ(SApplication::getSingletonPtr(), nullptr);
    const size_t before = SUiDriver::StandaloneMessageBoxes().size();
    // The user clicks the box's OK button (140,135 in its 320 x 160 window) until the box has
    // answered: the window may come up late on a busy machine, and a click can land before it
    // takes input. Should clicks keep missing for a long while, Escape is pressed as well, so
    // the test ends either way (and the answer then shows the fault).
    const std::string pid = std::to_string(getpid());
    const std::string click =
        "for w in $(timeout 20 xdotool search --onlyvisible --pid " + pid +
        "); do "
        "eval $(timeout 20 xdotool getwindowgeometry --shell $w 2>/dev/null) || continue; "
        "timeout 20 xdotool mousemove $((X+140)) $((Y+135)) sleep 0.2 mousedown 1 sleep 0.1 "
        "mouseup 1; done";
    const std::string escape = "for w in $(timeout 20 xdotool search --pid " + pid +
                               "); do timeout 20 xdotool key --window $w Escape; done";
    std::mutex lock;
    std::condition_variable changed;
    bool answered = false;
    std::thread user([&] {
        const auto clickUntil = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        std::unique_lock<std::mutex> guard(lock);
        while (!answered) {
            guard.unlock();
            sdl_test::RunCommand(
                std::chrono::steady_clock::now() < clickUntil ? click : click + "; " + escape);
            guard.lock();
            changed.wait_for(guard, std::chrono::milliseconds(500), [&] { return answered; });
        }
    });
    const int id = MessageBoxW(0, L"程序已经运行!", L"提示", MB_OKCANCEL);
    {
        std::lock_guard<std::mutex> guard(lock);
        answered = true;
    }
    changed.notify_all();
    user.join();
    EXPECT_EQ(id, IDOK);
    EXPECT_EQ(SApplication::getSingletonPtr(), nullptr);
    EXPECT_EQ(SUiDriver::StandaloneMessageBoxes().size(), before + 1);
}
#endif  // _WIN32

}  // namespace
