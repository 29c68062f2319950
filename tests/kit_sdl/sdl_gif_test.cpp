// The connecting animation on the raster backend: the frames' real pixels.
#include "sdl_fixture.h"
#include "support/gif_bytes.h"

namespace {

using namespace SOUI;
using sdl_test::SdlTest;

TEST_F(SdlTest, GifPlayerDrawsEveryFrameAtItsDelay) {
    // The fake clock lets only AdvanceTime move the animation, so each frame change falls exactly
    // on the listed times.
    app->UseFakeClock();
    app->RegisterObjFactory(TplSObjectFactory<SSkinGif>());
    app->RegisterObjFactory(TplSObjectFactory<SGifPlayer>());
    // Three frames with delays of 10, 20 and 5 hundredths of a second show for 100, 200 and 50 ms,
    // so they start at 0, 100 and 300 ms, and the first comes back at 350 ms.
    res.Add(L"GIF", L"anim", test_support::MakeGif({{0, 10}, {1, 20}, {2, 5}}, 1, 1));
    res.Add(L"LAYOUT", L"anim", R"(<SOUI size="40,40"><root colorBkgnd="#FFFFFF">
        <gifplayer name="player" pos="10,10" size="20,20" skin="skin_anim"/></root></SOUI>)");
    pugi::xml_document doc;
    ASSERT_TRUE(
        doc.load_string(R"(<uidef><skin><gif name="skin_anim" src="GIF:anim"/></skin></uidef>)"));
    app->GetUiDef().Load(doc.document_element());
    auto* gif = static_cast<SSkinGif*>(app->GetSkin(L"skin_anim"));
    ASSERT_NE(gif, nullptr);
    // Each frame of the GIF is one state of the skin.
    ASSERT_EQ(gif->GetStates(), 3);
    auto host = Open(L"LAYOUT:anim");
    // (ms after the start, colour shown)
    const std::pair<DWORD, uint32_t> steps[] = {
        {0, 0xFFFF0000u}, {100, 0xFF00FF00u}, {300, 0xFF0000FFu}, {350, 0xFFFF0000u}};
    DWORD at = 0;
    for (const auto& [t, color] : steps) {
        // Steps hold times from the start, so the clock moves on only by the gap since the
        // previous step, e.g. 300 - 100 = 200 ms.
        driver->AdvanceTime(t - at);
        at = t;
        // (20, 20) is the centre of the player, which covers 10 to 30 on both axes.
        EXPECT_EQ(PixelAt(*host, 20, 20), color) << "at " << t << " ms";
    }
}

}  // namespace
