// A hidden window gives back the memory of what it showed: its back buffer, and the decoded
// pixels of images no shown window draws. Shown again, it shows what it showed before.
#include <future>
#include <vector>

#include "render/lazy_bitmap.h"
#include "sdl_fixture.h"
#include "support/thread_priority.h"

namespace {

using namespace SOUI;
using sdl_test::SdlTest;

// The window's surface as the screen shows it (RGB).
std::vector<uint32_t> SurfacePixels(SDL_Window* window) {
    std::vector<uint32_t> pixels;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface)
        return pixels;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb)
        return pixels;
    for (int y = 0; y < argb->h; ++y)
        for (int x = 0; x < argb->w; ++x)
            pixels.push_back(static_cast<const uint32_t*>(
                                 argb->pixels)[static_cast<size_t>(y) * (argb->pitch / 4) + x] &
                             0xFFFFFF);
    SDL_FreeSurface(argb);
    return pixels;
}

class SdlHiddenWindowTest : public SdlTest {
protected:
    const SLazyPngBitmap* Image(const wchar_t* skin) {
        const auto* list = dynamic_cast<SSkinImgList*>(app->GetSkin(skin));
        return list ? dynamic_cast<const SLazyPngBitmap*>(list->GetImage()) : nullptr;
    }
};

TEST_F(SdlHiddenWindowTest, ImagesGoWhenNoShownWindowDrawsThemAndComeBackWhenShown) {
    auto first = Open(L"LAYOUT:golden");
    auto second = Open(L"LAYOUT:golden", 400, 80);
    const SLazyPngBitmap* button = Image(L"skin_btn");
    const SLazyPngBitmap* frame = Image(L"skin_frame");
    ASSERT_TRUE(button && frame);
    const std::vector<uint32_t> shown = SurfacePixels(Window(*first));
    const SAutoRefPtr<SBitmap> shot = Shot(*first);
    ASSERT_EQ(shown.size(), 240u * 160u);
    EXPECT_TRUE(button->IsDecoded());

    first->ShowWindow(SW_HIDE);
    Pump();
    EXPECT_TRUE(button->IsDecoded()) << "the other window still draws it";
    second->ShowWindow(SW_HIDE);
    Pump();
    EXPECT_FALSE(button->IsDecoded());
    EXPECT_FALSE(frame->IsDecoded());

    first->ShowWindow(SW_SHOWNORMAL);
    Pump();
    EXPECT_TRUE(button->IsDecoded());
    EXPECT_EQ(SurfacePixels(Window(*first)), shown) << "shown again whole, as before";
    const SAutoRefPtr<SBitmap> again = Shot(*first);
    ASSERT_EQ(again->Size(), shot->Size());
    int differ = 0;
    for (int y = 0; y < shot->Height(); ++y)
        for (int x = 0; x < shot->Width(); ++x)
            differ += again->GetPixel(x, y) != shot->GetPixel(x, y) ? 1 : 0;
    EXPECT_EQ(differ, 0);
}

// The priority the application's background work runs at now.
int BackgroundPriority(SApplication& app) {
    std::promise<int> priority;
    std::future<int> got = priority.get_future();
    app.RunInBackground([&priority] { priority.set_value(testsupport::ThreadPriority()); });
    return got.get();
}

// Until a window is on the screen the kit's own work (the first window's images) runs at the
// program's priority; from the first window shown on it yields to the UI thread.
TEST_F(SdlHiddenWindowTest, BackgroundWorkYieldsOnceAWindowIsOnTheScreen) {
    const int normal = testsupport::ThreadPriority();
    EXPECT_EQ(BackgroundPriority(*app), normal);
    auto host = Open(L"LAYOUT:golden");
    const int after = BackgroundPriority(*app);
    EXPECT_TRUE(testsupport::YieldsTo(after, normal)) << after << " vs " << normal;
}

// A window destroyed while shown gives back the images only it drew.
TEST_F(SdlHiddenWindowTest, ADestroyedWindowsImagesGo) {
    auto host = Open(L"LAYOUT:golden");
    const SLazyPngBitmap* icon = Image(L"skin_icon");
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->IsDecoded());
    host->DestroyWindow();
    Pump();
    EXPECT_FALSE(icon->IsDecoded());
    EXPECT_EQ(icon->GetPixelBits()[1], 0xFF20A040u) << "decoded again on use";
}

}  // namespace
