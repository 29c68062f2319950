// Owned windows stay above their owner on a plain X server (no window manager to keep
// transient windows up): when the owner comes to the front, its shown owned windows are raised
// over it again, as Windows keeps them.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "sdl_fixture.h"
#include "window_support/xvfb_display.h"

namespace {

using namespace SOUI;

class OwnedStackingX11 : public sdl_test::SdlTest {
protected:
    void SetUp() override {
        if (sdl_test::EnsureDisplay().empty())
            GTEST_SKIP() << "no display and no Xvfb";
        sdl_test::SdlTest::SetUp();
    }
    std::string Driver() const override { return "x11"; }

    ::Window Xid(const SHostWnd& host) const {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(Window(host), &info))
            return None;
        return info.info.x11.window;
    }
    // The root's children, bottom first.
    std::vector<::Window> Stack() const {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        std::vector<::Window> out;
        if (!backend || !SDL_GetWindowWMInfo(Window(*first), &info))
            return out;
        Display* dpy = info.info.x11.display;
        XSync(dpy, False);  // what the backend asked for is done
        ::Window root = None, parent = None;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) {
            out.assign(children, children + count);
            XFree(children);
        }
        return out;
    }
    bool LiesOver(const SHostWnd& upper, const SHostWnd& lower) const {
        const std::vector<::Window> stack = Stack();
        const auto u = std::find(stack.begin(), stack.end(), Xid(upper));
        const auto l = std::find(stack.begin(), stack.end(), Xid(lower));
        return u != stack.end() && l != stack.end() && u > l;
    }

    std::unique_ptr<sdl_test::RecordingHost> first;
};

TEST_F(OwnedStackingX11, AnOwnerBroughtToTheFrontStaysUnderItsShownOwnedWindows) {
    first = Open(L"LAYOUT:golden", 100, 80);
    auto owned = std::make_unique<sdl_test::RecordingHost>(L"LAYOUT:golden");
    ASSERT_NE(owned->Create(first->GetHostHwnd(), 180, 120), 0u);  // overlapping its owner
    owned->ShowWindow(SW_SHOWNA);
    auto other = std::make_unique<sdl_test::RecordingHost>(L"LAYOUT:golden");
    ASSERT_NE(other->Create(0, 140, 100), 0u);  // owned by nobody
    other->ShowWindow(SW_SHOWNA);
    Pump();

    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"another window activated, then the owner",
         [&] {
             other->SetForegroundWindow();
             Pump();
             first->SetForegroundWindow();
         }},
        {"the owner raised from another program", [&] { first->BringToFront(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        Pump();
        EXPECT_TRUE(LiesOver(*owned, *first));
    }
    other->DestroyWindow();
    owned->DestroyWindow();
    first->DestroyWindow();
    Pump();
    first.reset();
}

}  // namespace
