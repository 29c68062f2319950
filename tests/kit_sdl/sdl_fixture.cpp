/*
 * Builds the shared SDL fixture that every kit_sdl test stands on. Each test gets an SDL backend
 * on a chosen video driver, an application fed with generated PNG skins, the golden layout and a
 * UI definition, and a UI driver. Helpers push synthetic SDL events addressed to a host window's
 * SDL id and read pixels back from the backend's snapshots. SetUp builds its pieces in order:
 * backend, app, resources, UI definition, attach, then driver. TearDown undoes them from the
 * driver backwards. Most event helpers only queue events; Open and Click pump, and the rest leave
 * pumping to the test.
 */
#include "sdl_fixture.h"

#include <cstdlib>

#include "golden/golden_image.h"

namespace sdl_test {

using namespace SOUI;

// fn gives each pixel's colour as 0xAARRGGBB, as the literals in SetUp use.
std::string Png(int w, int h, const std::function<uint32_t(int x, int y)>& fn) {
    return golden_test::MakePng(w, h, fn);
}

// Only commands are recorded, keyed by the sender's name. FALSE is returned for every event, so
// recording never consumes one.
BOOL RecordingHost::_HandleEvent(EventArgs* evt) {
    if (evt->GetID() == EVT_CMD)
        commands.push_back(evt->nameFrom.str());
    return FALSE;
}

BOOL RecordingHost::ProcessWindowMessage(HWND, UINT msg, WPARAM wp, LPARAM lp, LRESULT&) {
    // Keeps only the listed message kinds and anything from WM_USER up, so paint and input traffic
    // does not fill the list.
    if (msg == WM_MOVE || msg == WM_TIMER || msg == 0x020A || msg == WM_SYSCOMMAND ||
        msg >= WM_USER)
        messages.push_back(Msg{msg, wp, lp});
    // With postOnMove set, every WM_MOVE posts WM_USER+9 back to the window. Once delivered, that
    // message is recorded too, since it is at or above WM_USER.
    if (msg == WM_MOVE && postOnMove)
        PostMessage(WM_USER + 9);
    return FALSE;
}

int RecordingHost::Count(UINT msg) const {
    int n = 0;
    for (const Msg& m : messages)
        n += m.msg == msg ? 1 : 0;
    return n;
}

namespace {

// The test layout: a caption with a title, a button with a four-state image
// skin, a nine-patch frame clipping a long text, a half transparent block, an
// image stretched without and with filtering, Chinese text, an edit and a
// button with a colour-rectangle skin.
const char kUiDef[] = R"(<uidef><font face="微软雅黑" size="12"/><skin>
  <imglist name="skin_btn" src="PNG:btn" states="4"/>
  <imgframe name="skin_frame" src="PNG:frame" margin="4"/>
  <imglist name="skin_icon" src="PNG:icon"/>
  <imglist name="skin_glow" src="PNG:glow" filterLevel="high"/>
  <colorrect name="skin_rect" normal="#DDDDDD" hover="#BBCCEE" pushdown="#99AACC"/>
</skin></uidef>)";

// btn_ok sits at 12,40 with size 64x24 in a 240x160 window. The channel and edit tests derive
// their expected rects from these numbers.
const char kGoldenLayout[] = R"(<SOUI name="goldenWnd" title="raster" size="240,160">
  <root colorBkgnd="#F0F4F8">
    <caption pos="0,0,-0,28" colorBkgnd="#385E8B">
      <text name="title" pos="8,0" size="140,28" colorText="#FFFFFF" font="size:14,bold:1">棱枫 Raster</text>
      <imgbtn name="btn_close" pos="212,4" size="20,20" colorBkgnd="#C04040" colorText="#FFFFFF">x</imgbtn>
    </caption>
    <imgbtn name="btn_ok" pos="12,40" size="64,24" skin="skin_btn" colorText="#FFFFFF">确定</imgbtn>
    <window name="frame" pos="90,40" size="136,56" skin="skin_frame">
      <text name="clipped" pos="8,8" size="200,20" colorText="#222222">剪裁 clipped text overflowing</text>
    </window>
    <window name="half" pos="12,70" size="64,24" colorBkgnd="#FF0000" alpha="128"/>
    <text name="cjk" pos="12,100" size="170,22" colorText="#333333" font="size:16">中文字形 ABC 123</text>
    <img name="icon" pos="190,100" size="24,24" skin="skin_icon"/>
    <img name="glow" pos="216,100" size="20,40" skin="skin_glow"/>
    <edit name="edit" pos="12,128" size="120,24" colorBkgnd="#FFFFFF" cueText="输入文字"/>
    <imgbtn name="btn_accel" pos="140,128" size="40,24" accel="ctrl+n" skin="skin_rect">N</imgbtn>
  </root>
</SOUI>)";

}  // namespace

void SdlTest::SetUp() {
    // The x11 driver needs a display, so without DISPLAY the test is skipped rather than failed.
    if (Driver() == "x11" && !std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    SSdlOptions options;
    options.videoDriver = Driver();
    // No fallback, so a driver that cannot start fails the test instead of quietly running on
    // another one.
    options.offscreenFallback = false;
    backend = std::make_unique<SSdlBackend>(options);
    ASSERT_TRUE(backend->IsOk()) << backend->GetError();
    // A font is required because the layouts draw text.
    ASSERT_TRUE(backend->GetRasterFactory().HasFont()) << backend->GetError();
    app = std::make_unique<SApplication>(backend->GetRenderFactory());
    // The strip holds four 64-pixel states side by side, and x/64 picks one: x=130 is state 2.
    // Each state's outer ring of pixels is a dark edge.
    res.Add(L"PNG", L"btn", Png(256, 24, [](int x, int y) {
                const int state = x / 64;
                const bool edge = x % 64 == 0 || x % 64 == 63 || y == 0 || y == 23;
                return edge ? 0xFF10203Fu : kBtnColors[state];
            }));
    // The corners, edges and centre of this 24x24 image each get their own colour. The 4-pixel
    // border matches skin_frame's margin of 4, so a nine-patch stretch can be checked.
    res.Add(L"PNG", L"frame", Png(24, 24, [](int x, int y) {
                const bool cx = x < 4 || x >= 20;
                const bool cy = y < 4 || y >= 20;
                if (cx && cy)
                    return 0xFFC04040u;  // corners
                if (cx || cy)
                    return 0xFF385E8Bu;  // edges
                return 0xFFE8F0FFu;
            }));
    res.Add(L"PNG", L"icon",
            Png(8, 8, [](int x, int y) { return (x + y) % 2 ? 0xFF20A040u : 0x00000000u; }));
    res.Add(L"PNG", L"glow", Png(4, 4, [](int x, int y) {
                // Alpha is 40*(x+y) over a fixed colour. It runs from 0 at 0,0 to 240 at 3,3,
                // which gives the filtered stretch a gradient to smooth.
                return (static_cast<uint32_t>(40 * (x + y)) << 24) | 0x00FF8000u;
            }));
    res.Add(L"LAYOUT", L"golden", kGoldenLayout);
    // The provider is added before the UI definition loads, because its skins name PNG:btn,
    // PNG:frame, PNG:icon and PNG:glow.
    app->AddResProvider(&res, nullptr);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(kUiDef));
    app->GetUiDef().Load(doc.document_element());
    backend->Attach(*app);
    driver = std::make_unique<SUiDriver>(*app);
}

void SdlTest::TearDown() {
    // The driver goes first. The backend is detached while the app still exists, and then both are
    // freed.
    driver.reset();
    if (backend)
        backend->Detach();
    app.reset();
    backend.reset();
}

// x and y place the host window on screen. The pump after showing lets the window's first queued
// events run before the test inspects it.
std::unique_ptr<RecordingHost> SdlTest::Open(const wchar_t* layout, int x, int y) {
    auto host = std::make_unique<RecordingHost>(layout);
    EXPECT_NE(host->Create(0, x, y), 0u);
    host->ShowWindow(SW_SHOW);
    Pump();
    return host;
}

uint32_t SdlTest::WindowId(const SHostWnd& host) const {
    // Every helper below stamps events with this id, so SDL delivers them to the host's window.
    return backend->GetSdlWindowId(host.GetHostHwnd());
}

SDL_Window* SdlTest::Window(const SHostWnd& host) const {
    return backend->GetSdlWindow(host.GetHostHwnd());
}

void SdlTest::MouseMove(const SHostWnd& host, int x, int y) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = WindowId(host);
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

void SdlTest::Button(const SHostWnd& host, bool down, int x, int y, Uint8 button) {
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = WindowId(host);
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // clicks is always 1 here. A double click needs its own events that set clicks to 2.
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

void SdlTest::Click(const SHostWnd& host, CPoint pt) {
    // The move comes first, so the pointer is over the point when the button goes down. The pump
    // then handles all three events.
    MouseMove(host, pt.x, pt.y);
    Button(host, true, pt.x, pt.y);
    Button(host, false, pt.x, pt.y);
    Pump();
}

void SdlTest::WindowEvent(const SHostWnd& host, Uint8 event, int data1, int data2) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = WindowId(host);
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    SDL_PushEvent(&e);
}

void SdlTest::Key(const SHostWnd& host, SDL_Keycode key, Uint16 mod) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    e.key.windowID = WindowId(host);
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
    // The release reuses the press event with only type and state changed, so both carry the same
    // key and modifiers.
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

void SdlTest::Text(const SHostWnd& host, const char* utf8) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_TEXTINPUT;
    e.text.windowID = WindowId(host);
    // SDL_strlcpy cuts text that is longer than the event's fixed buffer.
    SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
    SDL_PushEvent(&e);
}

void SdlTest::Wheel(const SHostWnd& host, int steps, int x, int y) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = WindowId(host);
    e.wheel.y = steps;
#if SDL_VERSION_ATLEAST(2, 26, 0)
    // Older SDL has no pointer position on wheel events, so there x and y are ignored.
    e.wheel.mouseX = x;
    e.wheel.mouseY = y;
#else
    (void)x;
    (void)y;
#endif
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

SAutoRefPtr<SBitmap> SdlTest::Shot(const SHostWnd& host) {
    return backend->Snapshot(host.GetHostHwnd());
}

uint32_t SdlTest::PixelAt(const SHostWnd& host, int x, int y) {
    SAutoRefPtr<SBitmap> shot = Shot(host);
    // Without a snapshot the result is 0, which cannot be told apart from a fully transparent
    // black pixel.
    return shot ? shot->GetPixel(x, y) : 0;
}

::testing::AssertionResult MatchesGolden(const SBitmap& shot, const std::string& name,
                                         int tolerance) {
    // Golden images are looked up under the kit_sdl group, with the caller's tolerance passed
    // through unchanged.
    return golden_test::MatchesGoldenImage(shot, "kit_sdl", name, tolerance);
}

}  // namespace sdl_test
