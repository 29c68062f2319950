// PNG images are measured at load and decoded when their pixels are first used.
#include <chrono>
#include <thread>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "app/background_work.h"
#include "kit_fixture.h"
#include "render/lazy_bitmap.h"
#include "support/gif_bytes.h"
#include "support/thread_priority.h"

namespace {

using kit_test::KitTest;

TEST_F(KitTest, PngImagesKeepTheirSizeAndDecodeOnFirstUse) {
    res.Add(L"PNG", L"dot", kit_test::MakePng(3, 2, 0xFF112233u));
    std::string broken = kit_test::MakePng(4, 5, 0xFF112233u);
    broken.resize(40);  // header kept, image data cut
    res.Add(L"PNG", L"broken", broken);
    res.Add(L"PNG", L"not_png", "plain text");

    SOUI::SAutoRefPtr<SOUI::IBitmap> dot = app->LoadImage(L"PNG:dot");
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->Size(), SOUI::CSize(3, 2));
    EXPECT_EQ(dot->GetSourceKey(), SOUI::SStringW(L"PNG:dot"));
    EXPECT_EQ(dot->GetPixelBits()[5], 0xFF112233u);

    SOUI::SAutoRefPtr<SOUI::IBitmap> cut = app->LoadImage(L"PNG:broken");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->Size(), SOUI::CSize(4, 5));
    EXPECT_EQ(cut->GetPixelBits()[0], 0u) << "an image that does not decode is transparent";

    EXPECT_FALSE(app->LoadImage(L"PNG:not_png"));
    EXPECT_FALSE(app->LoadImage(L"PNG:missing"));
}

// A built-in PNG decodes from the program's own bytes; one added over it takes its place, and
// a GIF (no lazy image) still decodes whole.
TEST_F(KitTest, BuiltInPngImagesDecodeWhereTheyAre) {
    static const std::string kDot = kit_test::MakePng(2, 2, 0xFF445566u);
    res.AddStatic("PNG", "dot", reinterpret_cast<const unsigned char*>(kDot.data()), kDot.size());
    SOUI::SAutoRefPtr<SOUI::IBitmap> dot = app->LoadImage(L"PNG:dot");
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->Size(), SOUI::CSize(2, 2));
    EXPECT_EQ(dot->GetPixelBits()[3], 0xFF445566u);
    EXPECT_EQ(kDot, kit_test::MakePng(2, 2, 0xFF445566u)) << "the built-in bytes stay as they are";

    res.Add(L"PNG", L"dot", kit_test::MakePng(1, 1, 0xFF010203u));
    SOUI::SAutoRefPtr<SOUI::IBitmap> replaced = app->LoadImage(L"PNG:dot");
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->Size(), SOUI::CSize(1, 1));
    EXPECT_EQ(replaced->GetPixelBits()[0], 0xFF010203u);

    static const std::string kGif = test_support::MakeGif({{0, 10}}, 3, 2);
    res.AddStatic("GIF", "still", reinterpret_cast<const unsigned char*>(kGif.data()), kGif.size());
    SOUI::SAutoRefPtr<SOUI::IBitmap> gif = app->LoadImage(L"GIF:still");
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->Size(), SOUI::CSize(3, 2));
}

// A window's build hands the images of the skins its shown windows use to a helper that decodes
// them while the set-up goes on; the images of other skins, and of skins only hidden windows
// use, wait for their first use. The hidden ones come first in the layout: the helper decodes in
// layout order, so once the shown one is decoded a hidden one handed over would be too.
TEST_F(KitTest, ImagesOfTheSkinsAWindowUsesAreDecodedBesideItsSetUp) {
    res.Add(L"PNG", L"used", kit_test::MakePng(40, 10, 0xFF0000FFu));
    res.Add(L"PNG", L"other", kit_test::MakePng(4, 4, 0xFF00FF00u));
    res.Add(L"PNG", L"page", kit_test::MakePng(4, 4, 0xFF00FF00u));
    res.Add(L"PNG", L"tip", kit_test::MakePng(4, 4, 0xFF00FF00u));
    LoadUiDef(R"(<uidef><skin><imglist name="skin_used" src="PNG:used" states="4"/>
        <imglist name="skin_other" src="PNG:other"/><imglist name="skin_page" src="PNG:page"/>
        <imglist name="skin_tip" src="PNG:tip"/></skin></uidef>)");
    AddLayout(L"prep", R"(<SOUI size="200,100"><root>
        <window name="page" pos="0,0" size="200,100" show="0">
          <imgbtn name="p" pos="10,10" size="40,20" skin="skin_page"/></window>
        <imgbtn name="tip" pos="10,10" size="40,20" skin="skin_tip" show="0"/>
        <imgbtn name="a" pos="10,10" size="40,20" skin="skin_used"/>
        <imgbtn name="b" pos="60,10" size="40,20" skin="skin_used"/></root></SOUI>)");
    auto lazy = [this](const wchar_t* skin) {
        const auto* list = dynamic_cast<SOUI::SSkinImgList*>(app->GetSkin(skin));
        return list ? dynamic_cast<const SOUI::SLazyPngBitmap*>(list->GetImage()) : nullptr;
    };
    ASSERT_TRUE(lazy(L"skin_used") && lazy(L"skin_other") && lazy(L"skin_page") &&
                lazy(L"skin_tip"));
    EXPECT_FALSE(lazy(L"skin_used")->IsDecoded());
    {
        SOUI::SHostWnd host(L"LAYOUT:prep");
        ASSERT_NE(host.Create(0), 0u);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!lazy(L"skin_used")->IsDecoded() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(lazy(L"skin_used")->IsDecoded());
        EXPECT_EQ(lazy(L"skin_used")->GetPixelBits()[399], 0xFF0000FFu);
        EXPECT_FALSE(lazy(L"skin_page")->IsDecoded()) << "its window's parent is hidden";
        EXPECT_FALSE(lazy(L"skin_tip")->IsDecoded()) << "its window is hidden";
    }
    EXPECT_FALSE(lazy(L"skin_other")->IsDecoded());
    EXPECT_EQ(lazy(L"skin_other")->GetPixelBits()[15], 0xFF00FF00u);
}

// A window hidden before it was first shown (created hidden, as the main window's companions
// are) leaves its images to its first show: they are not decoded while it stays hidden, and are
// handed to the helper when it shows, that once.
TEST_F(KitTest, AWindowHiddenBeforeItShowsDecodesItsImagesWhenItShows) {
    res.Add(L"PNG", L"later", kit_test::MakePng(40, 10, 0xFF0000FFu));
    LoadUiDef(R"(<uidef><skin><imglist name="skin_later" src="PNG:later" states="4"/></skin>
        </uidef>)");
    AddLayout(L"hidden", R"(<SOUI size="200,100"><root>
        <imgbtn name="a" pos="10,10" size="40,20" skin="skin_later"/></root></SOUI>)");
    const auto* list = dynamic_cast<SOUI::SSkinImgList*>(app->GetSkin(L"skin_later"));
    const auto* lazy = list ? dynamic_cast<const SOUI::SLazyPngBitmap*>(list->GetImage()) : nullptr;
    ASSERT_NE(lazy, nullptr);
    // The helper is held busy, so the window's images still wait when it hides.
    struct Hold {
        std::promise<void> release;
        ~Hold() { Release(); }
        void Release() {
            if (!done)
                release.set_value();
            done = true;
        }
        bool done = false;
    } hold;
    std::shared_future<void> released = hold.release.get_future().share();
    app->RunInBackground([released] { released.wait(); });
    // Every piece handed over before a marker has run once the marker has.
    auto helperDone = [this] {
        auto marker = std::make_shared<std::promise<void>>();
        std::future<void> ran = marker->get_future();
        app->RunInBackground([marker] { marker->set_value(); });
        return ran.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    };
    SOUI::SHostWnd host(L"LAYOUT:hidden");
    ASSERT_NE(host.Create(0), 0u);
    host.ShowWindow(SW_HIDE);
    hold.Release();
    ASSERT_TRUE(helperDone());
    EXPECT_FALSE(lazy->IsDecoded()) << "decoded for a window nobody sees";

    host.ShowWindow(SW_SHOWNORMAL);
    ASSERT_TRUE(helperDone());
    EXPECT_TRUE(lazy->IsDecoded());
    // Later shows decode what their paint draws, not what the build found.
    host.ShowWindow(SW_HIDE);
    const_cast<SOUI::SLazyPngBitmap*>(lazy)->ReleasePixels();
    host.ShowWindow(SW_SHOWNORMAL);
    ASSERT_TRUE(helperDone());
    EXPECT_FALSE(lazy->IsDecoded());
}

// The UI thread and a helper asking for the same image at once get the same pixels.
TEST_F(KitTest, AnImageAskedForOnTwoThreadsAtOnceGivesBothTheSamePixels) {
    for (int round = 0; round < 20; ++round) {
        const std::wstring name = L"img" + std::to_wstring(round);
        res.Add(L"PNG", name.c_str(), kit_test::MakePng(64, 64, 0xFF123456u));
        SOUI::SAutoRefPtr<SOUI::IBitmap> image = app->LoadImage((L"PNG:" + name).c_str());
        ASSERT_TRUE(image);
        const uint32_t* seen = nullptr;
        std::thread helper([&image, &seen] { seen = image->GetPixelBits(); });
        const uint32_t* here = image->GetPixelBits();
        helper.join();
        EXPECT_EQ(seen, here);
        EXPECT_EQ(here[64 * 64 - 1], 0xFF123456u);
    }
}

// A decoder whose first decode (a helper's) waits until it is let go; later ones run at once.
class HeldDecoder : public SOUI::IImgDecoderFactory {
public:
    HeldDecoder() : m_released(m_release.get_future().share()) {}
    ~HeldDecoder() override { Release(); }
    SOUI::SStringW GetName() const override { return L"held"; }
    SOUI::SAutoRefPtr<SOUI::SBitmap> Decode(std::string_view bytes) const override {
        if (m_calls.fetch_add(1) == 0) {
            m_started.set_value();
            m_released.wait();
        }
        return SOUI::DecodePng(bytes);
    }
    bool WaitStarted() {
        return m_started.get_future().wait_for(std::chrono::seconds(30)) ==
               std::future_status::ready;
    }
    void Release() {
        if (!m_done.exchange(true))
            m_release.set_value();
    }

private:
    mutable std::atomic<int> m_calls{0};
    mutable std::promise<void> m_started;
    std::promise<void> m_release;
    std::shared_future<void> m_released;
    std::atomic<bool> m_done{false};
};

// The UI thread never waits for a helper's decode of an image: it decodes the image itself.
// Pixels it gave back while the helper's decode ran are not kept from that decode.
TEST(LazyImage, TheUiThreadDoesNotWaitForAHelpersDecode) {
    for (const bool giveBack : {false, true}) {
        SCOPED_TRACE(giveBack ? "given back" : "used");
        HeldDecoder decoder;
        SOUI::SAutoRefPtr<SOUI::IBitmap> image = SOUI::SLazyPngBitmap::Create(
            kit_test::MakePng(8, 8, 0xFF445566u), &decoder, L"PNG:held");
        ASSERT_TRUE(image);
        auto* lazy = dynamic_cast<SOUI::SLazyPngBitmap*>(image.get());
        ASSERT_NE(lazy, nullptr);
        std::thread helper([lazy] { lazy->Prepare(); });
        struct Join {
            HeldDecoder& decoder;
            std::thread& helper;
            ~Join() {
                decoder.Release();
                helper.join();
            }
        } join{decoder, helper};
        ASSERT_TRUE(decoder.WaitStarted());
        if (giveBack) {
            lazy->ReleasePixels();
            decoder.Release();
            helper.join();
            helper = std::thread([] {});
            EXPECT_FALSE(lazy->IsDecoded());
        } else {
            // While the helper's decode runs (asked on a thread of its own, so that a wait
            // fails here instead of hanging the test).
            std::future<uint32_t> pixel =
                std::async(std::launch::async, [&image] { return image->GetPixelBits()[63]; });
            ASSERT_EQ(pixel.wait_for(std::chrono::seconds(30)), std::future_status::ready);
            EXPECT_EQ(pixel.get(), 0xFF445566u);
            EXPECT_TRUE(lazy->IsDecoded());
        }
    }
}

// The wait for the kit's background work returns once every piece has ended and let go of
// what it held.
TEST(BackgroundWork, WaitEndsAfterEveryPieceAndWhatItHeld) {
    SOUI::detail::SBackgroundWork work;
    std::atomic<int> ended{0};
    auto held = std::make_shared<int>(0);
    for (int i = 0; i < 4; ++i)
        work.Run([&ended, held, i] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20 * i));
            ++ended;
        });
    work.Wait();
    EXPECT_EQ(ended.load(), 4);
    EXPECT_EQ(held.use_count(), 1);
    work.Wait();  // nothing running: at once
}

// Pieces run one at a time in the order they were handed over; an owner's pieces still waiting
// are dropped when it withdraws them, those of others run.
TEST(BackgroundWork, RunsInOrderAndDropsAWithdrawnOwnersWaitingPieces) {
    SOUI::detail::SBackgroundWork work;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::mutex lock;
    std::vector<int> order;
    auto record = [&lock, &order](int n) {
        std::lock_guard<std::mutex> guard(lock);
        order.push_back(n);
    };
    const int keep = 0;
    const int drop = 0;
    work.Run([released, &record] {
        released.wait();
        record(0);
    });
    for (int i = 1; i <= 4; ++i)
        work.Run([&record, i] { record(i); }, i % 2 ? &keep : &drop);
    work.Cancel(&drop);
    release.set_value();
    work.Wait();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 3}));
}

// Pieces run at the priority of the thread that made the work until it is asked to yield; a
// piece that starts after that, on the thread already running or on a new one, runs below it.
TEST(BackgroundWork, PiecesYieldOnlyOnceAskedTo) {
    using testsupport::ThreadPriority;
    using testsupport::YieldsTo;
    const int normal = ThreadPriority();
    SOUI::detail::SBackgroundWork work;
    int first = 0;
    work.Run([&first] { first = ThreadPriority(); });
    work.Wait();
    EXPECT_EQ(first, normal);

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> start;
    int running = 0;
    int next = 0;
    work.Run([released, &start, &running] {
        running = ThreadPriority();
        start.set_value();
        released.wait();
    });
    start.get_future().wait();
    work.RunBelowNormal();
    work.Run([&next] { next = ThreadPriority(); });
    release.set_value();
    work.Wait();
    EXPECT_EQ(running, normal) << "a piece already running keeps its priority";
    EXPECT_TRUE(YieldsTo(next, normal)) << next << " vs " << normal;

    int later = 0;
    work.Run([&later] { later = ThreadPriority(); });
    work.Wait();
    EXPECT_TRUE(YieldsTo(later, normal)) << "a new thread yields too: " << later;
}

}  // namespace
