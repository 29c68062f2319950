// The gif skin and the gif player: every frame, at its delay.
#include "kit_fixture.h"
#include "support/gif_bytes.h"

namespace {

using namespace SOUI;
using kit_test::KitTest;
using test_support::MakeGif;

class GifTest : public KitTest {
protected:
    // Registers an animated GIF and a one-frame PNG, loads a gif skin for each, then builds a host
    // holding one player per skin, so every test starts with the animated player at frame 0 and
    // not yet ticking.
    void SetUp() override {
        KitTest::SetUp();
        // 100 ms, 200 ms, then a delay of 0 (shown 100 ms).
        res.Add(L"GIF", L"anim", MakeGif({{0, 10}, {1, 20}, {2, 0}}, 4, 3));
        // Only a PNG, with no frames of its own, backs the second skin, which therefore has a
        // single state.
        res.Add(L"PNG", L"still", kit_test::MakePng(4, 3, 0xFF00FF00u));
        LoadUiDef(R"(<uidef><skin>
            <gif name="skin_anim" src="GIF:anim"/>
            <gif name="skin_still" src="PNG:still"/></skin></uidef>)");
        AddLayout(L"main", R"(<SOUI size="100,60"><root>
            <gifplayer name="player" pos="10,10" size="40,30" skin="skin_anim"/>
            <gifplayer name="still" pos="60,10" size="4,3" skin="skin_still"/>
            </root></SOUI>)");
        // The host comes after the skins and the layout because its layout names both skins.
        host = std::make_unique<SHostWnd>(L"LAYOUT:main");
        ASSERT_NE(host->Create(0), 0u);
        host->ShowWindow(SW_SHOW);
        player = host->FindChildByName2<SGifPlayer>(L"player");
        ASSERT_NE(player, nullptr);
    }
    void TearDown() override {
        // The host goes first, so the window and its players are destroyed while the application
        // still exists.
        host.reset();
        KitTest::TearDown();
    }
    // The frame the player draws now.
    int DrawnFrame() {
        // The player's frame is the state of the skin op it painted; with no such op (for instance
        // when it is hidden) the result is -1.
        auto rt = driver->Render(*host);
        for (const auto& op : rt->Ops())
            if (op.kind == SRenderOp::kSkin && op.painter == L"player")
                return op.state;
        return -1;
    }

    std::unique_ptr<SHostWnd> host;
    SGifPlayer* player = nullptr;
};

TEST_F(GifTest, SkinHoldsEveryFrameWithItsDelay) {
    auto* gif = static_cast<SSkinGif*>(app->GetSkin(L"skin_anim"));
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->GetStates(), 3);
    EXPECT_EQ(gif->GetSkinSize(), CSize(4, 3));
    EXPECT_EQ(gif->GetFrameDelay(0), 100);
    EXPECT_EQ(gif->GetFrameDelay(1), 200);
    EXPECT_EQ(gif->GetFrameDelay(2), 100);  // none given
    auto* still = static_cast<SSkinGif*>(app->GetSkin(L"skin_still"));
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->GetStates(), 1);
}

TEST_F(GifTest, PlayerShowsEachFrameForItsDelayAndLoops) {
    EXPECT_EQ(DrawnFrame(), 0);  // painting starts it
    // (ms after the start, frame shown)
    const std::pair<DWORD, int> steps[] = {{90, 0},  {100, 1}, {290, 1}, {300, 2},
                                           {390, 2}, {400, 0}, {500, 1}};
    // at holds the time already advanced, so each step advances only the difference: from 90 to
    // 100 ms it adds 10.
    DWORD at = 0;
    for (const auto& [t, frame] : steps) {
        driver->AdvanceTime(t - at);
        at = t;
        // The player's own counter and what a paint draws are checked at each point, so the two
        // cannot drift apart.
        EXPECT_EQ(player->GetCurFrame(), frame) << "at " << t << " ms";
        EXPECT_EQ(DrawnFrame(), frame) << "at " << t << " ms";
    }
}

TEST_F(GifTest, HiddenPlayerStopsAndGoesOnWhenShownAgain) {
    DrawnFrame();
    driver->AdvanceTime(100);
    EXPECT_EQ(player->GetCurFrame(), 1);
    // Hidden at frame 1, so the next 1000 ms must leave it there.
    player->SetVisible(FALSE);
    driver->AdvanceTime(1000);
    EXPECT_EQ(player->GetCurFrame(), 1);
    player->SetVisible(TRUE);
    DrawnFrame();
    // After the show and the paint, frame 1 still needs its full 200 ms: at 190 ms it is shown, at
    // 200 ms frame 2.
    driver->AdvanceTime(190);
    EXPECT_EQ(player->GetCurFrame(), 1);
    driver->AdvanceTime(10);
    EXPECT_EQ(player->GetCurFrame(), 2);
    // A long stall skips whole loops: 400 ms a loop.
    driver->AdvanceTime(40000);
    // 40000 ms is exactly 100 loops of 400 ms with nothing left over, so the frame ends where it
    // was.
    EXPECT_EQ(player->GetCurFrame(), 2);
}

TEST_F(GifTest, StillImageDoesNotTick) {
    auto* still = host->FindChildByName2<SGifPlayer>(L"still");
    ASSERT_NE(still, nullptr);
    DrawnFrame();
    player->SetVisible(FALSE);
    driver->AdvanceTime(20);  // the animated one stops ticking
    driver->AdvanceTime(1000);
    EXPECT_EQ(still->GetCurFrame(), 0);
    // The animated player was hidden 20 ms after its start, before its first 100 ms delay ran out,
    // so it never left frame 0.
    EXPECT_EQ(player->GetCurFrame(), 0);
}

}  // namespace
