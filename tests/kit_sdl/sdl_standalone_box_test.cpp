// The message box of a process that has not set the kit up.
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "kit/kit.h"
#include "kit/sui_driver.h"
#include "window_support/xvfb_display.h"

namespace {

using namespace SOUI;

TEST(SdlStandaloneBox, WithoutADisplayItIsAnsweredAtOnce) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(SApplication::getSingletonPtr(), nullptr);
    EXPECT_EQ(MessageBoxW(0, L"程序已经运行!", L"提示", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBoxW(0, L"程序已经运行!", L"提示", MB_OK), IDOK);
    EXPECT_GE(SUiDriver::StandaloneMessageBoxes().size(), 2u);
    unsetenv("SDL_VIDEODRIVER");
}

TEST(SdlStandaloneBox, OnADisplayItIsARealWindowAnsweredByTheUser) {
    if (sdl_test::EnsureDisplay().empty())
        GTEST_SKIP() << "no display and no Xvfb";
    if (sdl_test::RunCommand("command -v xdotool").empty())
        GTEST_SKIP() << "no xdotool";
    ASSERT_EQ(SApplication::getSingletonPtr(), nullptr);
    const size_t before = SUiDriver::StandaloneMessageBoxes().size();
    // The user clicks the box's OK button (140,135 in its 320 x 160 window), again while the
    // box is still there (a click can land before the window takes input on a busy machine);
    // a box still up after that (or one never found) is dismissed with Escape, so the test
    // ends either way.
    const std::string pid = std::to_string(getpid());
    const std::string script =
        "w=$(timeout 60 xdotool search --sync --onlyvisible --pid " + pid +
        " | head -n1); "
        "for i in $(seq 40); do [ -n \"$w\" ] || break; "
        "eval $(xdotool getwindowgeometry --shell $w 2>/dev/null) || exit 0; "
        "xdotool mousemove $((X+140)) $((Y+135)) sleep 0.2 mousedown 1 sleep 0.1 mouseup 1; "
        "sleep 0.5; xdotool getwindowname $w >/dev/null 2>&1 || exit 0; done; "
        "for w in $(xdotool search --pid " +
        pid + "); do xdotool key --window $w Escape; done";
    std::thread user([&] { sdl_test::RunCommand(script); });
    const int id = MessageBoxW(0, L"程序已经运行!", L"提示", MB_OKCANCEL);
    user.join();
    EXPECT_EQ(id, IDOK);
    EXPECT_EQ(SApplication::getSingletonPtr(), nullptr);
    EXPECT_EQ(SUiDriver::StandaloneMessageBoxes().size(), before + 1);
}

}  // namespace
