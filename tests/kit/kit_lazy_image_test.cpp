// PNG images are measured at load and decoded when their pixels are first used.
#include "kit_fixture.h"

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

}  // namespace
