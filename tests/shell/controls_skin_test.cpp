// The image-list skin: frames from an image list, a numbered folder or a
// strip, the frame size and source rectangles, the mask and the tile offset.
#include <filesystem>
#include <string>

#include "controls_fixture.h"
#include "kit/sdl/ssdl_image.h"
#include "support/temp_dir.h"
#include "ui/shell/controls/gs_skin_img_list.h"

namespace ctrls_test {
namespace {

using namespace SOUI;

// Adds three solid images, img0 to img2, each 8 tall and 10, 11 and 12 wide. It also adds a 30 x
// 100 strip whose blue channel equals its row number, so any drawn pixel tells which strip row it
// came from.
class SkinTest : public ShellUiTest {
protected:
    void SetUp() override {
        ShellUiTest::SetUp();
        // An ASSERT that fails in the base set-up only returns from that call, so this check is
        // what keeps the resources from being added on a failed start.
        if (HasFatalFailure())
            return;
        for (int i = 0; i < 3; ++i)
            res.Add(L"PNG", (L"img" + std::to_wstring(i)).c_str(),
                    Png(10 + i, 8, [](int, int) { return 0xFF336699u; }));
        res.Add(L"PNG", L"strip", Png(30, 100, [](int, int y) { return 0xFF000000u | y; }));
    }

    // Draws one state at full opacity (0xFF) into a 100 x 100 recording target and returns the
    // calls the skin made there. The destination is 30 x 20 unless the caller gives another
    // rectangle.
    std::vector<SRenderOp> DrawOps(GSSkinImgList& skin, int state, CRect rc = CRect(0, 0, 30, 20)) {
        SRecordingRenderTarget rt(CSize(100, 100));
        skin.Draw(rt, rc, state, 0xFF);
        return rt.Ops();
    }
};

TEST_F(SkinTest, ImageListSkipsKeysThatLoadNothing) {
    GSSkinImgList skin;
    ASSERT_EQ(skin.SetAttribute(L"states", L"9"), S_OK);
    EXPECT_EQ(skin.SetAttribute(L"imglist", L"PNG:img0;PNG:missing;PNG:img2"), S_OK);
    // The missing key is dropped, so two images are left. The state count follows the image count
    // rather than the 9 asked for earlier.
    EXPECT_EQ(skin.GetImageCount(), 2);
    EXPECT_EQ(skin.GetStates(), 2);
    EXPECT_EQ(skin.GetSkinSize(), CSize(10, 8));  // the first image's size
    // Frame i is the i-th image, a frame past the list the first.
    EXPECT_EQ(DrawOps(skin, 1).at(0).bitmapKey, L"PNG:img2");
    EXPECT_EQ(DrawOps(skin, 7).at(0).bitmapKey, L"PNG:img0");
    // No key loads: the list is emptied, states stay.
    EXPECT_EQ(skin.SetAttribute(L"imglist", L"PNG:nothing;PNG:none"), S_OK);
    EXPECT_EQ(skin.GetImageCount(), 0);
    EXPECT_EQ(skin.GetStates(), 2);
    EXPECT_TRUE(DrawOps(skin, 0).empty());  // no strip and no list: nothing drawn
}

TEST_F(SkinTest, ImageFolderEndsAtTheFirstMissingNumber) {
    testsupport::TempDir dir;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(SavePng(*SBitmap::Create(4, 4), dir.file(std::to_string(i) + ".png")));
    GSSkinImgList skin;
    EXPECT_EQ(skin.SetAttribute(L"imgpath", SStringW(dir.path().wstring())), S_OK);
    // The files 0.png to 4.png give five frames.
    EXPECT_EQ(skin.GetStates(), 5);
    ASSERT_TRUE(std::filesystem::remove(dir.file("3.png")));
    EXPECT_EQ(skin.SetAttribute(L"imgpath", SStringW(dir.path().wstring())), S_OK);
    // With 3.png gone the scan stops at the gap: only 0, 1 and 2 count, and 4.png is no longer
    // reached.
    EXPECT_EQ(skin.GetStates(), 3);
}

TEST_F(SkinTest, StripFramesFollowSizeAndStates) {
    GSSkinImgList skin;
    ASSERT_EQ(skin.SetAttribute(L"src", L"PNG:strip"), S_OK);
    ASSERT_EQ(skin.SetAttribute(L"vertical", L"1"), S_OK);
    ASSERT_EQ(skin.SetAttribute(L"states", L"4"), S_OK);
    // The vertical strip of height 100 is split into 4 states, so each frame is 30 x 25 and frame
    // 1 covers rows 25 to 50.
    EXPECT_EQ(skin.GetSkinSize(), CSize(30, 25));
    EXPECT_EQ(skin.FrameSource(1), CRect(0, 25, 30, 50));
    ASSERT_EQ(skin.SetAttribute(L"SIZE-Y", L"20"), S_OK);  // names ignore case
    EXPECT_EQ(skin.GetSkinSize(), CSize(30, 20));
    EXPECT_EQ(skin.FrameSource(1), CRect(0, 20, 30, 40));  // (100 - 20) / 4 down
    EXPECT_EQ(DrawOps(skin, 1).at(0).src, CRect(0, 20, 30, 40));
}

TEST_F(SkinTest, OffsetShiftsATiledSourceLargerThanTheDestination) {
    GSSkinImgList skin;
    ASSERT_EQ(skin.SetAttribute(L"src", L"PNG:strip"), S_OK);
    // A single number is rejected because the offset needs both fractions.
    EXPECT_EQ(skin.SetAttribute(L"offset", L"0.5"), E_INVALIDARG);
    EXPECT_EQ(skin.SetAttribute(L"offset", L"0.1,0.25"), S_OK);
    // The source here is the whole 30 x 100 strip, since no states were set.
    EXPECT_EQ(DrawOps(skin, 0).at(0).src, CRect(0, 0, 30, 100));  // not tiled: no shift
    ASSERT_EQ(skin.SetAttribute(L"tile", L"1"), S_OK);
    // Tiled into a 30 x 20 destination, the source shifts by 0.1 x 30 = 3 across and 0.25 x 100 =
    // 25 down.
    EXPECT_EQ(DrawOps(skin, 0).at(0).src, CRect(3, 25, 30, 100));
    // A 60 x 120 destination is larger than the 30 x 100 source both ways, so the source is not
    // shifted.
    EXPECT_EQ(DrawOps(skin, 0, CRect(0, 0, 60, 120)).at(0).src, CRect(0, 0, 30, 100));
}

TEST_F(SkinTest, MaskClearsThePixelsWhereItIsTransparent) {
    // The mask is transparent in columns 0 to 9 and opaque elsewhere. Its size is 30 x 20, the
    // size of one frame of the 5-state strip (100 / 5).
    res.Add(L"PNG", L"mask", Png(30, 20, [](int x, int) { return x < 10 ? 0u : 0xFF000000u; }));
    GSSkinImgList skin;
    ASSERT_EQ(skin.SetAttribute(L"src", L"PNG:strip"), S_OK);
    ASSERT_EQ(skin.SetAttribute(L"vertical", L"1"), S_OK);
    ASSERT_EQ(skin.SetAttribute(L"states", L"5"), S_OK);
    // A mask key that loads nothing is refused with E_FAIL.
    EXPECT_EQ(skin.SetAttribute(L"mask", L"PNG:no_such_mask"), E_FAIL);
    ASSERT_EQ(skin.SetAttribute(L"mask", L"PNG:mask"), S_OK);
    const std::vector<SRenderOp> ops = DrawOps(skin, 2);
    ASSERT_EQ(ops.size(), 1u);
    ASSERT_TRUE(ops[0].bitmap);
    // The call draws a masked copy of the frame, so its source starts at the origin rather than at
    // row 40.
    EXPECT_EQ(ops[0].src, CRect(0, 0, 30, 20));
    const IBitmap& frame = *ops[0].bitmap;
    // Column 4 lies under the transparent part of the mask.
    EXPECT_EQ(frame.GetPixelBits()[5 * 30 + 4], 0u);                 // masked out
    // Column 20 is under the opaque part of the mask. Row 5 of frame 2 is strip row 40 + 5 = 45,
    // which is its blue value.
    EXPECT_EQ(frame.GetPixelBits()[5 * 30 + 20], 0xFF000000u | 45);  // frame 2 starts at row 40
}

}  // namespace
}  // namespace ctrls_test
