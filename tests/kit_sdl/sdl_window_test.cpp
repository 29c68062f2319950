// Native windows on SDL's offscreen driver: what they show, input turned into
// the kit's messages and events, and windows following their hosts.
#include <chrono>

#include "platform/thread.h"
#include "sdl_fixture.h"

namespace {

using namespace SOUI;
using sdl_test::kBtnColors;
using sdl_test::RecordingHost;
using sdl_test::SdlTest;

// Looks a control up by name and returns its rectangle. If no control has that name it returns an
// empty CRect, so a center point taken from it is (0,0) and a click there lands in the window's
// corner rather than failing.
CRect RectOf(SHostWnd& host, const wchar_t* name) {
    SWindow* w = host.FindChildByName(name);
    return w ? w->GetWindowRect() : CRect();
}

// True when inner lies within outer; edges count as inside, so equal rectangles pass. The damage
// checks below use it to show that a repaint stayed within one control.
bool Inside(const CRect& outer, const CRect& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Counts pixels whose red, green and blue sum to less than 3 * 160, which means their average is
// below 160. Alpha is ignored. The rectangle is half-open (right and bottom are excluded). For
// example, 0xFF385E8B sums to 56 + 94 + 139 = 289 and counts as dark, while white sums to 765 and
// does not.
int DarkPixels(const SBitmap& bmp, const CRect& rc) {
    int n = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x) {
            const uint32_t p = bmp.GetPixel(x, y);
            if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 160)
                ++n;
        }
    return n;
}

TEST_F(SdlTest, TestLayoutMatchesTheGoldenImage) {
    auto host = Open(L"LAYOUT:golden");
    SAutoRefPtr<SBitmap> shot = Shot(*host);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->Size(), CSize(240, 160));
    // The exact pixel checks below still catch a regression if the golden file is regenerated or
    // missing.
    EXPECT_TRUE(sdl_test::MatchesGolden(*shot, "test_layout.png", 16));
    // Spot checks that do not depend on the golden file.
    EXPECT_EQ(shot->GetPixel(16, 44), kBtnColors[0]);  // button skin, state 0
    EXPECT_EQ(shot->GetPixel(91, 41), 0xFFC04040u);    // frame corner
    EXPECT_EQ(shot->GetPixel(157, 43), 0xFF385E8Bu);   // frame edge, stretched
    EXPECT_EQ(shot->GetPixel(224, 93), 0xFFC04040u);   // far corner
    // Per channel: red (0xFF + 0xF0) / 2 rounds to 0xF8, green 0xF4 / 2 = 0x7A, blue 0xF8 / 2 =
    // 0x7C.
    EXPECT_EQ(shot->GetPixel(20, 80), 0xFFF87A7Cu);    // 50% red over #F0F4F8
    EXPECT_EQ(shot->GetPixel(190, 100), 0xFFF0F4F8u);  // transparent icon cell
    EXPECT_EQ(shot->GetPixel(193, 100), 0xFF20A040u);  // opaque icon cell, 3x
    EXPECT_EQ(shot->GetPixel(142, 130), 0xFFDDDDDDu);  // colour-rectangle skin
    // The frame clips its text at its right edge.
    EXPECT_GT(DarkPixels(*shot, CRect(98, 48, 220, 68)), 30);
    // The region from x = 227 to the bitmap's right edge must hold no dark pixel at all, while the
    // text region to its left must hold more than 30.
    EXPECT_EQ(DarkPixels(*shot, CRect(227, 48, 240, 68)), 0);
    EXPECT_TRUE(backend->SaveScreenshot(host->GetHostHwnd(),
                                        std::string(BRIMLA_BINARY_DIR) + "/kit_sdl_layout.png"));
}

TEST_F(SdlTest, TheWindowShowsWhatWasPainted) {
    auto host = Open(L"LAYOUT:golden");
    SAutoRefPtr<SBitmap> shot = Shot(*host);
    SDL_Surface* surface = SDL_GetWindowSurface(Window(*host));
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->w, 240);
    ASSERT_EQ(surface->h, 160);
    // The window surface's pixel format is not fixed, so it is converted to ARGB8888 before it can
    // be read as uint32 words and compared with the snapshot.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    ASSERT_NE(argb, nullptr);
    int differ = 0;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 240; ++x) {
            const uint32_t p = static_cast<const uint32_t*>(
                argb->pixels)[static_cast<size_t>(y) * (argb->pitch / 4) + x];
            // The row stride is pitch / 4 words, because the pitch may be wider than 240 pixels.
            // Only RGB is compared, since the alpha of the window surface need not match the
            // snapshot's.
            differ += (p & 0xFFFFFF) != (shot->GetPixel(x, y) & 0xFFFFFF) ? 1 : 0;
        }
    // Only the converted copy is freed; the window surface belongs to the SDL window.
    SDL_FreeSurface(argb);
    EXPECT_EQ(differ, 0);
}

TEST_F(SdlTest, ClickAtAButtonReachesItsCommand) {
    auto host = Open(L"LAYOUT:golden");
    Click(*host, RectOf(*host, L"btn_ok").CenterPoint());
    EXPECT_EQ(host->commands, std::vector<std::wstring>{L"btn_ok"});
    // Inside the caption, on its button.
    Click(*host, RectOf(*host, L"btn_close").CenterPoint());
    EXPECT_EQ(host->commands.back(), L"btn_close");
    // Nowhere in particular, and a release outside the pressed button.
    host->commands.clear();
    Click(*host, CPoint(230, 150));
    const CPoint ok = RectOf(*host, L"btn_ok").CenterPoint();
    MouseMove(*host, ok.x, ok.y);
    // Pressing on btn_ok and releasing at (5,150), off the button, must not fire its command.
    Button(*host, true, ok.x, ok.y);
    MouseMove(*host, 5, 150);
    Button(*host, false, 5, 150);
    Pump();
    EXPECT_TRUE(host->commands.empty());
    // The right button clicks nothing.
    MouseMove(*host, ok.x, ok.y);
    Button(*host, true, ok.x, ok.y, SDL_BUTTON_RIGHT);
    Button(*host, false, ok.x, ok.y, SDL_BUTTON_RIGHT);
    Pump();
    EXPECT_TRUE(host->commands.empty());
}

TEST_F(SdlTest, HoverAndLeaveChangeTheSkinOnScreenAndRepaintOnlyTheButton) {
    auto host = Open(L"LAYOUT:golden");
    const CRect btn = RectOf(*host, L"btn_ok");
    const CPoint probe(btn.left + 4, btn.top + 4);
    EXPECT_EQ(PixelAt(*host, probe.x, probe.y), kBtnColors[0]);
    // Baseline paint count. Hovering must add exactly one paint, and its damage must lie inside
    // the button.
    const int paints = backend->GetStats(host->GetHostHwnd()).paints;

    MouseMove(*host, btn.CenterPoint().x, btn.CenterPoint().y);
    Pump();
    EXPECT_EQ(PixelAt(*host, probe.x, probe.y), kBtnColors[1]);
    const SSdlBackend::WindowStats stats = backend->GetStats(host->GetHostHwnd());
    EXPECT_EQ(stats.paints, paints + 1);
    ASSERT_FALSE(stats.lastDamage.empty());
    for (const CRect& rc : stats.lastDamage)
        EXPECT_TRUE(Inside(btn, rc));

    Button(*host, true, btn.CenterPoint().x, btn.CenterPoint().y);
    Pump();
    EXPECT_EQ(PixelAt(*host, probe.x, probe.y), kBtnColors[2]);
    // Releasing while the pointer is still over the button returns it to the hover state
    // (kBtnColors[1]), not to state 0.
    Button(*host, false, btn.CenterPoint().x, btn.CenterPoint().y);
    Pump();
    EXPECT_EQ(PixelAt(*host, probe.x, probe.y), kBtnColors[1]);

    // Only the leave event, not a move, clears the hover here.
    WindowEvent(*host, SDL_WINDOWEVENT_LEAVE);
    Pump();
    EXPECT_EQ(PixelAt(*host, probe.x, probe.y), kBtnColors[0]);

    // A colour-rectangle skin follows the hover too.
    const CPoint accel = RectOf(*host, L"btn_accel").CenterPoint();
    MouseMove(*host, accel.x, accel.y);
    Pump();
    EXPECT_EQ(PixelAt(*host, 142, 130), 0xFFBBCCEEu);
    WindowEvent(*host, SDL_WINDOWEVENT_LEAVE);
    Pump();
    EXPECT_EQ(PixelAt(*host, 142, 130), 0xFFDDDDDDu);

    // Nothing changed: nothing is painted.
    const int before = backend->GetStats(host->GetHostHwnd()).paints;
    // Two idle passes with no change must leave the paint count unchanged.
    Pump();
    Pump();
    EXPECT_EQ(backend->GetStats(host->GetHostHwnd()).paints, before);

    // Disabling the button requests no repaint, yet the next pump must still show the disabled
    // skin (kBtnColors[3]).
    host->FindChildByName(L"btn_ok")->EnableWindow(FALSE);  // no repaint asked for
    Pump();
    EXPECT_EQ(PixelAt(*host, probe.x, probe.y), kBtnColors[3]);
}

TEST_F(SdlTest, ChangedTextRepaintsOnlyItsControl) {
    auto host = Open(L"LAYOUT:golden");
    host->FindChildByName(L"cjk")->SetWindowText(L"改变");
    Pump();
    const SSdlBackend::WindowStats stats = backend->GetStats(host->GetHostHwnd());
    ASSERT_FALSE(stats.lastDamage.empty());
    for (const CRect& rc : stats.lastDamage)
        EXPECT_TRUE(Inside(RectOf(*host, L"cjk"), rc));
    // A control shown in the middle of the tree damages its own area only.
    host->FindChildByName(L"half")->SetVisible(FALSE);
    Pump();
    host->FindChildByName(L"half")->SetVisible(TRUE);
    Pump();
    for (const CRect& rc : backend->GetStats(host->GetHostHwnd()).lastDamage)
        EXPECT_TRUE(Inside(RectOf(*host, L"half"), rc));
    // After the hide and show, the half-transparent red still blends to the same colour as in the
    // golden layout.
    EXPECT_EQ(PixelAt(*host, 20, 80), 0xFFF87A7Cu);
}

TEST_F(SdlTest, TextInputTypesChineseIntoTheFocusedEdit) {
    auto host = Open(L"LAYOUT:golden");
    const CRect edit = RectOf(*host, L"edit");
    // Dark pixel count of the edit before any typing. After typing it must differ, which shows the
    // edit was redrawn with the text.
    const int cue = DarkPixels(*Shot(*host), edit);
    Click(*host, edit.CenterPoint());
    Text(*host, "中文");
    Text(*host, "ab");
    // Backspace removes the last character, "b", leaving "中文a"; the preceding two-byte UTF-8 input
    // was taken as two characters, not as bytes.
    Key(*host, SDLK_BACKSPACE);
    Pump();
    EXPECT_EQ(driver->GetText(*host, L"edit"), L"中文a");
    SAutoRefPtr<SBitmap> shot = Shot(*host);
    EXPECT_GT(DarkPixels(*shot, edit), 40);
    EXPECT_NE(DarkPixels(*shot, edit), cue);
}

TEST_F(SdlTest, KeysReachAcceleratorsWithTheirModifiers) {
    auto host = Open(L"LAYOUT:golden");
    Key(*host, SDLK_n);
    Pump();
    EXPECT_TRUE(host->commands.empty());
    // The same key with left Ctrl held must reach the accelerator, while the plain key must
    // produce no command.
    Key(*host, SDLK_n, KMOD_LCTRL);
    Pump();
    EXPECT_EQ(host->commands, std::vector<std::wstring>{L"btn_accel"});
}

TEST_F(SdlTest, TheWheelReachesTheMessageMap) {
    auto host = Open(L"LAYOUT:golden", 50, 60);
    Wheel(*host, 1);
    Wheel(*host, -2);
    Pump();
    // One message 0x020A per wheel event. HIWORD of wParam is read as signed, so each notch is
    // 120: 1 gives 120 and -2 gives -240.
    ASSERT_EQ(host->Count(0x020A), 2);
    std::vector<int> deltas;
    for (const auto& m : host->messages)
        if (m.msg == 0x020A)
            deltas.push_back(static_cast<int16_t>(HIWORD(m.wp)));
    EXPECT_EQ(deltas, (std::vector<int>{120, -240}));
}

TEST_F(SdlTest, DraggingTheCaptionMovesHostAndWindow) {
    auto host = Open(L"LAYOUT:golden", 100, 80);
    host->messages.clear();
    // A press at (60,10) on the caption is dragged by (20,15). The host started at (100,80), so it
    // ends at (120,95). The last recorded message is a WM_MOVE carrying that position, and no
    // command fires.
    Button(*host, true, 60, 10);
    MouseMove(*host, 80, 25);
    Button(*host, false, 80, 25);
    Pump();
    EXPECT_EQ(host->GetWindowRect().TopLeft(), CPoint(120, 95));
    ASSERT_GE(host->Count(WM_MOVE), 1);
    EXPECT_EQ(host->messages.back().lp, MAKELPARAM(120, 95));
    int x = 0, y = 0;
    SDL_GetWindowPosition(Window(*host), &x, &y);
    EXPECT_EQ(CPoint(x, y), CPoint(120, 95));
    EXPECT_TRUE(host->commands.empty());
}

TEST_F(SdlTest, TheNativeWindowFollowsItsHost) {
    auto host = Open(L"LAYOUT:golden", 100, 80);
    SDL_Window* win = Window(*host);
    ASSERT_NE(win, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(win) & SDL_WINDOW_SHOWN);
    EXPECT_TRUE(SDL_GetWindowFlags(win) & SDL_WINDOW_BORDERLESS);

    host->ShowWindow(SW_HIDE);
    Pump();
    EXPECT_TRUE(SDL_GetWindowFlags(win) & SDL_WINDOW_HIDDEN);
    host->ShowWindow(SW_SHOWNORMAL);
    Pump();
    EXPECT_TRUE(SDL_GetWindowFlags(win) & SDL_WINDOW_SHOWN);

    // Position and size both follow: 260 x 180 at (300,200) gives the rectangle
    // (300,200)-(560,380), and the snapshot takes the new size too.
    host->MoveWindow(300, 200, 260, 180);
    Pump();
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(win, &x, &y);
    SDL_GetWindowSize(win, &w, &h);
    EXPECT_EQ(CRect(x, y, x + w, y + h), CRect(300, 200, 560, 380));
    EXPECT_EQ(Shot(*host)->Size(), CSize(260, 180));

    host->CenterWindow();
    Pump();
    SDL_GetWindowPosition(win, &x, &y);
    EXPECT_EQ(CPoint(x, y), host->GetWindowRect().TopLeft());

    // The SDL id is read before destruction so that afterwards the test can check that SDL no
    // longer knows it.
    const uint32_t id = WindowId(*host);
    host->DestroyWindow();
    Pump();
    EXPECT_EQ(SDL_GetWindowFromID(id), nullptr);
    EXPECT_EQ(backend->GetSdlWindow(host->GetHostHwnd()), nullptr);
}

TEST_F(SdlTest, AMoveByTheWindowSystemMovesTheHost) {
    auto host = Open(L"LAYOUT:golden", 100, 80);
    host->messages.clear();
    // A move reported by the window system updates the host's position and sends exactly one
    // WM_MOVE.
    WindowEvent(*host, SDL_WINDOWEVENT_MOVED, 400, 300);
    Pump();
    EXPECT_EQ(host->GetWindowRect().TopLeft(), CPoint(400, 300));
    ASSERT_EQ(host->Count(WM_MOVE), 1);
    // Reports of moves the window asked for itself change nothing.
    host->MoveWindow(500, 310, 240, 160);
    Pump();
    host->MoveWindow(520, 330, 240, 160);
    Pump();
    // Late reports of the window's own two moves must not carry it back to (500,310). The count
    // rises only from 1 to 3 across the two MoveWindow calls and both reports.
    WindowEvent(*host, SDL_WINDOWEVENT_MOVED, 500, 310);
    WindowEvent(*host, SDL_WINDOWEVENT_MOVED, 520, 330);
    Pump();
    EXPECT_EQ(host->GetWindowRect().TopLeft(), CPoint(520, 330));
    EXPECT_EQ(host->Count(WM_MOVE), 3);
}

TEST_F(SdlTest, WindowSystemRequestsReachTheHost) {
    auto a = Open(L"LAYOUT:golden", 10, 10);
    auto b = Open(L"LAYOUT:golden", 300, 10);
    // The window opened last is the active one.
    EXPECT_EQ(app->GetActiveWindow(), b->GetHostHwnd());
    WindowEvent(*a, SDL_WINDOWEVENT_FOCUS_GAINED);
    Pump();
    EXPECT_EQ(app->GetActiveWindow(), a->GetHostHwnd());

    WindowEvent(*b, SDL_WINDOWEVENT_MINIMIZED);
    Pump();
    EXPECT_TRUE(b->IsIconic());
    WindowEvent(*b, SDL_WINDOWEVENT_RESTORED);
    Pump();
    EXPECT_FALSE(b->IsIconic());

    // Closing via the window system destroys the host, and the last message it recorded is
    // WM_SYSCOMMAND with SC_CLOSE.
    WindowEvent(*b, SDL_WINDOWEVENT_CLOSE);
    Pump();
    EXPECT_FALSE(b->IsWindow());
    ASSERT_GE(b->Count(WM_SYSCOMMAND), 1);
    EXPECT_EQ(b->messages.back().wp, SC_CLOSE);
}

TEST_F(SdlTest, APressActivatesItsWindowAndAWindowShownInactiveStaysSo) {
    auto a = Open(L"LAYOUT:golden", 10, 10);
    auto b = Open(L"LAYOUT:golden", 300, 10);
    ASSERT_EQ(app->GetActiveWindow(), b->GetHostHwnd());
    Click(*a, CPoint(200, 150));
    EXPECT_EQ(app->GetActiveWindow(), a->GetHostHwnd());
    // Shown without activation: the focus the window system gives on showing
    // is refused once; a later focus (the person chose it) activates.
    auto notice = std::make_unique<RecordingHost>(L"LAYOUT:golden");
    ASSERT_NE(notice->Create(0, 500, 400), 0u);
    // SW_SHOWNA shows the window without activating it. The first FOCUS_GAINED that follows is
    // refused and a stays active; the second one activates the notice.
    notice->ShowWindow(SW_SHOWNA);
    Pump();
    WindowEvent(*notice, SDL_WINDOWEVENT_FOCUS_GAINED);
    Pump();
    EXPECT_EQ(app->GetActiveWindow(), a->GetHostHwnd());
    WindowEvent(*notice, SDL_WINDOWEVENT_FOCUS_GAINED);
    Pump();
    EXPECT_EQ(app->GetActiveWindow(), notice->GetHostHwnd());
    // A disabled window (the owner of a modal dialog) is not activated.
    b->EnableHost(FALSE);
    Click(*b, CPoint(200, 150));
    EXPECT_EQ(app->GetActiveWindow(), notice->GetHostHwnd());
}

// Scales the platform clock by 0.1 so a 200 ms animation plays in about 20 ms. TearDown restores
// the scale before the base teardown so later tests run at normal speed.
class SdlAnimationTest : public SdlTest {
protected:
    void SetUp() override {
        SdlTest::SetUp();
        plat::SetTimeScale(0.1);
    }
    void TearDown() override {
        plat::SetTimeScale(1.0);
        SdlTest::TearDown();
    }
};

TEST_F(SdlAnimationTest, HostAnimationsPlayOverTheirDurationAndEndInTheirState) {
    struct Case {
        DWORD flags;
        bool shownAfter;
    };
    const Case cases[] = {
        {AW_SLIDE | AW_VER_NEGATIVE, true},             // slide up (notice)
        {AW_SLIDE | AW_HOR_NEGATIVE | AW_HIDE, false},  // out and hide
        {AW_SLIDE | AW_HOR_POSITIVE, true},             // in
        {AW_CENTER, true},                              // from the centre (already shown)
        {AW_BLEND | AW_HIDE, false},
    };
    // Created at (200,150) but not shown; the native window appears on the first show, inside the
    // loop.
    auto host = std::make_unique<RecordingHost>(L"LAYOUT:golden");
    ASSERT_NE(host->Create(0, 200, 150), 0u);
    Pump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Frame count before this case. Each animation must add at least two frames.
        const int frames = backend->GetStats(host->GetHostHwnd()).animationFrames;
        host->AnimateHostWindow(200, c.flags);
        const auto start = std::chrono::steady_clock::now();
        Pump();
        const auto took = std::chrono::steady_clock::now() - start;
        SDL_Window* win = Window(*host);  // made when the window first shows
        ASSERT_NE(win, nullptr);
        // 200 ms * 0.1 = 20 ms, with 1 ms of slack for clock granularity.
        EXPECT_GE(took, std::chrono::milliseconds(19));  // 200 ms at a time scale of 0.1
        EXPECT_GE(backend->GetStats(host->GetHostHwnd()).animationFrames, frames + 2);
        EXPECT_EQ((SDL_GetWindowFlags(win) & SDL_WINDOW_SHOWN) != 0, c.shownAfter);
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(win, &x, &y);
        SDL_GetWindowSize(win, &w, &h);
        // No animation may leave the window moved or resized: 240 x 160 at (200,150) ends at
        // (440,310).
        EXPECT_EQ(CRect(x, y, x + w, y + h), CRect(200, 150, 440, 310));
    }
    EXPECT_EQ(PixelAt(*host, 16, 44), kBtnColors[0]);
}

TEST_F(SdlAnimationTest, AnAnimationAsTheWindowIsCreatedPlaysAndIsNotPlayedAgain) {
    auto host = std::make_unique<RecordingHost>(L"LAYOUT:golden");
    ASSERT_NE(host->Create(0, 200, 150), 0u);
    // Animating right after Create, before any show, still plays the animation and leaves the
    // window shown.
    host->AnimateHostWindow(200, AW_SLIDE | AW_VER_NEGATIVE);
    Pump();
    EXPECT_GE(backend->GetStats(host->GetHostHwnd()).animationFrames, 2);
    EXPECT_TRUE(SDL_GetWindowFlags(Window(*host)) & SDL_WINDOW_SHOWN);
    // The same window object made again shows without the old animation.
    host->DestroyWindow();
    Pump();
    ASSERT_NE(host->Create(0, 200, 150), 0u);
    host->ShowWindow(SW_SHOW);
    Pump();
    // The stats belong to the new native window, so a frame count of 0 shows the earlier animation
    // was not replayed when the recreated window showed.
    EXPECT_EQ(backend->GetStats(host->GetHostHwnd()).animationFrames, 0);
    EXPECT_TRUE(SDL_GetWindowFlags(Window(*host)) & SDL_WINDOW_SHOWN);
}

// A window kept hidden after it was made (the main window's companions) has no native window
// until it first shows; what it played before, ending hidden, is not played when it shows.
TEST_F(SdlAnimationTest, AWindowKeptHiddenGetsItsNativeWindowWhenItFirstShows) {
    auto host = std::make_unique<RecordingHost>(L"LAYOUT:golden");
    ASSERT_NE(host->Create(0, 200, 150), 0u);
    // The second animation ends hidden, so after both have run the window has still never shown
    // and has no native window.
    host->AnimateHostWindow(200, AW_SLIDE | AW_VER_NEGATIVE);
    host->AnimateHostWindow(200, AW_SLIDE | AW_HOR_NEGATIVE | AW_HIDE);
    Pump();
    EXPECT_EQ(Window(*host), nullptr);
    host->ShowWindow(SW_SHOWNORMAL);
    Pump();
    ASSERT_NE(Window(*host), nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(Window(*host)) & SDL_WINDOW_SHOWN);
    // Showing later plays neither queued animation, and the layout is painted normally.
    EXPECT_EQ(backend->GetStats(host->GetHostHwnd()).animationFrames, 0);
    EXPECT_EQ(PixelAt(*host, 16, 44), kBtnColors[0]);
}

}  // namespace

namespace {

TEST_F(SdlTest, MenusPopUpAndAnswerWithTheClickedItem) {
    auto host = Open(L"LAYOUT:golden", 100, 80);
    res.Add(L"SMENU", L"test_menu",
            R"(<menu><item id="3">显示主界面</item><sep/><item id="1">退出 Exit</item></menu>)");
    SMenu menu;
    ASSERT_TRUE(menu.LoadMenu(L"SMENU:test_menu"));
    // What the person does once a pop-up shows (events only: the menu's loop pumps).
    std::function<void(SHostWnd&)> act;
    HWND seen = 0;
    uint32_t popupId = 0;
    // TrackPopupMenu runs its own loop, which still fires kit timers. Each tick looks for an open
    // menu that has a native window, and acts on each pop-up only once because of seen.
    const UINT_PTR timer = app->GetMsgLoop().SetKitTimer(host->GetHostHwnd(), 1, [&] {
        const HWND open = backend->GetOpenMenu();
        if (!open || open == seen || !backend->GetSdlWindowId(open))
            return;
        seen = open;
        popupId = backend->GetSdlWindowId(open);
        act(*app->GetHost(open));
    });

    act = [&](SHostWnd& popup) {
        EXPECT_TRUE(SDL_GetWindowFlags(Window(popup)) & SDL_WINDOW_SHOWN);
        EXPECT_TRUE(backend->SaveScreenshot(popup.GetHostHwnd(),
                                            std::string(BRIMLA_BINARY_DIR) + "/kit_sdl_menu.png"));
        // Clicking the centre of item 1 makes TrackPopupMenu, under TPM_RETURNCMD, return 1.
        const CPoint exit = popup.FindChildByID(1)->GetWindowRect().CenterPoint();
        MouseMove(popup, exit.x, exit.y);
        Button(popup, true, exit.x, exit.y);
        Button(popup, false, exit.x, exit.y);
    };
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, host->GetHostHwnd()), 1u);
    Pump();
    // Once the menu has returned, its pop-up's SDL window is gone and the owner host is active
    // again.
    EXPECT_EQ(SDL_GetWindowFromID(popupId), nullptr);
    EXPECT_EQ(app->GetActiveWindow(), host->GetHostHwnd());

    // Escape closes the menu with no choice, so it returns 0.
    act = [&](SHostWnd& popup) { Key(popup, SDLK_ESCAPE); };
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, host->GetHostHwnd()), 0u);

    // A press in another window closes the menu and does nothing else.
    act = [&](SHostWnd&) {
        const CPoint ok = host->FindChildByName(L"btn_ok")->GetWindowRect().CenterPoint();
        Button(*host, true, ok.x, ok.y);
        Button(*host, false, ok.x, ok.y);
    };
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, host->GetHostHwnd()), 0u);
    Pump();
    EXPECT_TRUE(host->commands.empty());
    // The timer must be killed before the locals its lambda references go out of scope.
    app->GetMsgLoop().KillKitTimer(host->GetHostHwnd(), timer);
}

}  // namespace
