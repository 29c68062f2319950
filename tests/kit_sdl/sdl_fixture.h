// Shared set-up of the SDL backend tests: SDL's offscreen driver (no display
// needed), an application painting through the raster target, a small test
// layout with image-list, nine-patch and image skins, and helpers that feed
// SDL events the way the window system would.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/kit.h"
#include "kit/sdl/ssdl_backend.h"
#include "kit/sdl/ssdl_image.h"
#include "kit/sui_driver.h"

namespace sdl_test {

// PNG bytes of a w x h image whose pixels fn gives (ARGB, straight alpha).
std::string Png(int w, int h, const std::function<uint32_t(int x, int y)>& fn);

// Colours of the test button skin's states (normal, hover, pushed, disabled).
constexpr uint32_t kBtnColors[4] = {0xFF2F6FD0u, 0xFF4C8FF0u, 0xFF1F4F9Fu, 0xFFA0A0A0u};

// A host that notes its commands and some of its messages.
class RecordingHost : public SOUI::SHostWnd {
public:
    using SOUI::SHostWnd::SHostWnd;
    BOOL _HandleEvent(SOUI::EventArgs* evt) override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& lResult) override;

    std::vector<std::wstring> commands;
    bool postOnMove = false;  // posts WM_USER + 9 to itself on WM_MOVE
    struct Msg {
        UINT msg;
        WPARAM wp;
        LPARAM lp;
    };
    std::vector<Msg> messages;  // WM_MOVE, WM_TIMER, WM_MOUSEWHEEL, WM_SYSCOMMAND, user messages
    int Count(UINT msg) const;
};

class SdlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The SDL video driver of the test ("x11" tests are skipped without DISPLAY).
    virtual std::string Driver() const { return "offscreen"; }

    // Creates and shows a host of the layout, then pumps.
    std::unique_ptr<RecordingHost> Open(const wchar_t* layout, int x = 100, int y = 80);
    uint32_t WindowId(const SOUI::SHostWnd& host) const;
    SDL_Window* Window(const SOUI::SHostWnd& host) const;

    // --- events as the window system would send them ---
    void MouseMove(const SOUI::SHostWnd& host, int x, int y);
    void Button(const SOUI::SHostWnd& host, bool down, int x, int y,
                Uint8 button = SDL_BUTTON_LEFT);
    void Click(const SOUI::SHostWnd& host, SOUI::CPoint pt);
    void WindowEvent(const SOUI::SHostWnd& host, Uint8 event, int data1 = 0, int data2 = 0);
    void Key(const SOUI::SHostWnd& host, SDL_Keycode key, Uint16 mod = KMOD_NONE);
    void Text(const SOUI::SHostWnd& host, const char* utf8);
    // Wheel notches with the mouse at (x, y) in the window.
    void Wheel(const SOUI::SHostWnd& host, int steps, int x = 0, int y = 0);
    int Pump() { return driver->PumpIdle(); }

    // The host's window as it shows.
    SOUI::SAutoRefPtr<SOUI::SBitmap> Shot(const SOUI::SHostWnd& host);
    uint32_t PixelAt(const SOUI::SHostWnd& host, int x, int y);

    SOUI::SResProviderMem res;  // outlives the application
    std::unique_ptr<SOUI::SSdlBackend> backend;
    std::unique_ptr<SOUI::SApplication> app;
    std::unique_ptr<SOUI::SUiDriver> driver;
};

// Compares a screenshot with the golden image tests/kit_sdl/golden/<name>.png,
// each channel of each pixel within `tolerance`. With BRIMLA_UPDATE_GOLDEN=1
// in the environment the golden image is written instead.
::testing::AssertionResult MatchesGolden(const SOUI::SBitmap& shot, const std::string& name,
                                         int tolerance);

}  // namespace sdl_test
