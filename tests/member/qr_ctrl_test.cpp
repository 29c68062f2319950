// The QR control: encodes its text on every text change and size change, keeps its picture
// for a text it cannot encode, and draws black modules on white with a quiet zone.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kit/sref.h"
#include "ui/member/qr/qr_encoder.h"
#include "ui/member/qr_ctrl.h"

namespace {

using SOUI::CRect;
using SOUI::IBitmap;
using SOUI::SAutoRefPtr;

// Copies width × height 32-bit pixels from GetPixelBits, so an image can be compared after the
// control has replaced it.
std::vector<uint32_t> Pixels(IBitmap* bmp) {
    return std::vector<uint32_t>(bmp->GetPixelBits(),
                                 bmp->GetPixelBits() + bmp->Width() * bmp->Height());
}

TEST(QrCtrl, EncodesEachTextAndKeepsThePictureForAnEmptyOne) {
    auto qr = std::make_unique<SQrCtrl>();
    qr->SetWindowText(L"http://127.0.0.1/pay/page?trade_no=T1");
    IBitmap* first = qr->GetImage();
    ASSERT_NE(first, nullptr);
    const auto firstPixels = Pixels(first);
    // The same text again still makes a new bitmap object, with identical pixels.
    qr->SetWindowText(L"http://127.0.0.1/pay/page?trade_no=T1");
    IBitmap* second = qr->GetImage();
    EXPECT_NE(second, first);  // encoded again
    EXPECT_EQ(Pixels(second), firstPixels);
    // An empty text leaves the last image in place while the window text becomes empty.
    qr->SetWindowText(L"");
    EXPECT_EQ(qr->GetImage(), second);
    EXPECT_EQ(qr->GetWindowText(), L"");
}

TEST(QrCtrl, BlackModulesOnWhiteWithAQuietZoneMirroredAboutTheDiagonal) {
    auto qr = std::make_unique<SQrCtrl>();
    // The encoder takes bytes and a length; sizeof less one drops the terminating null.
    const char text[] = "wxp://f2f0abc";
    qr->SetWindowText(L"wxp://f2f0abc");
    CQrEncoder* encoder = new CQrEncoder;
    // Encode answers 1 on success; m_nModules is then the side of the code and m_matrix marks its
    // dark modules.
    ASSERT_EQ(encoder->Encode(text, sizeof(text) - 1), 1);
    const int n = encoder->m_nModules;
    auto* bmp = static_cast<SOUI::SBitmap*>(qr->GetImage());
    // One pixel per module with a four-module quiet zone on each side, so the side is n + 8.
    ASSERT_EQ(bmp->Width(), n + 8);
    ASSERT_EQ(bmp->Height(), n + 8);
    for (int y = 0; y < n + 8; ++y)
        for (int x = 0; x < n + 8; ++x) {
            // Modules occupy [4, n + 4) on both axes; everything outside is quiet-zone white.
            const bool inside = x >= 4 && y >= 4 && x < n + 4 && y < n + 4;
            const bool dark = inside && encoder->m_matrix[y - 4][x - 4];
            ASSERT_EQ(bmp->GetPixel(x, y), dark ? 0xFF000000u : 0xFFFFFFFFu) << x << "," << y;
        }
    delete encoder;
}

TEST(QrCtrl, ASizeChangeEncodesAgainTheSameSizeDoesNot) {
    auto qr = std::make_unique<SQrCtrl>();
    // The first layout sets a 140 × 140 size before any text is encoded.
    qr->OnRelayout(CRect(0, 0, 140, 140));
    qr->SetWindowText(L"payment");
    IBitmap* before = qr->GetImage();
    // A move that keeps 140 × 140 keeps the image; widening to 160 makes a new one.
    qr->OnRelayout(CRect(10, 10, 150, 150));  // moved, same size
    EXPECT_EQ(qr->GetImage(), before);
    qr->OnRelayout(CRect(10, 10, 170, 150));
    EXPECT_NE(qr->GetImage(), before);
}

TEST(QrCtrl, QrRectIsReadFromTheLayout) {
    auto qr = std::make_unique<SQrCtrl>();
    EXPECT_TRUE(qr->GetQrRect().IsRectEmpty());
    // The rect is read as left, top, right, bottom, and 1 means the attribute was handled.
    EXPECT_EQ(qr->SetAttributeW(L"QrRect", L"92,139,199,246", TRUE), 1);
    const CRect rc = qr->GetQrRect();
    EXPECT_EQ(rc.left, 92);
    EXPECT_EQ(rc.top, 139);
    EXPECT_EQ(rc.right, 199);
    EXPECT_EQ(rc.bottom, 246);
}

TEST(QrCtrl, ItsOwnAttributesAnswerTheirResultCodes) {
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
        HRESULT result;
    };
    // The lowercase qrrect and the uppercase ICONINDEX both answer 1, while skin and tile answer
    // 0.
    const Case cases[] = {{L"qrrect", L"1,2,3,4", 1},
                          {L"skin", L"", 0},
                          {L"ICONINDEX", L"0x2", 1},
                          {L"tile", L"1", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name);
        auto qr = std::make_unique<SQrCtrl>();
        EXPECT_EQ(qr->SetAttributeW(c.name, c.value, FALSE), c.result);
    }
}

TEST(QrCtrl, WithASkinTheLightModulesOfQrRectBecomeTransparent) {
    // A 4 x 4 code bitmap: one dark module (opaque) at (1, 2), the rest transparent.
    SAutoRefPtr<SOUI::SBitmap> code = SOUI::SBitmap::Create(4, 4);
    // Fill(0) leaves every pixel transparent; the single opaque pixel is the dark module.
    code->Fill(0);
    code->SetPixel(1, 2, 0xFFFFFFFF);
    struct Case {
        const wchar_t* qrrect;  // nullptr: none (all zero)
        CRect cleared;          // where the code lies in the 20 x 20 target (empty: nowhere)
    };
    const Case cases[] = {
        {nullptr, CRect(0, 0, 4, 4)},         // laid unscaled at the top-left corner
        {L"4,6,12,14", CRect(4, 6, 12, 14)},  // stretched into qrrect
        {L"10,10,30,30", CRect()},            // does not fit: the skin stays whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.qrrect ? c.qrrect : L"none"));
        auto qr = std::make_unique<SQrCtrl>();
        if (c.qrrect)
            qr->SetAttributeW(L"qrrect", c.qrrect, TRUE);
        SAutoRefPtr<SOUI::SBitmap> target = SOUI::SBitmap::Create(20, 20);
        target->Fill(0xFF336699);  // as the skin drew it
        // Composes the code over the skin-coloured target; light modules of the code area are
        // cleared.
        qr->ComposeImage(nullptr, *target, *code);
        // For 4,6,12,14 the area is 8 wide, so scale is 2 and the dark module covers x 6 to 7 and
        // y 10 to 11.
        const int scale = c.cleared.IsRectEmpty() ? 1 : c.cleared.Width() / 4;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool inCode = c.cleared.PtInRect(SOUI::CPoint(x, y)) != FALSE;
                const bool dark =
                    inCode && (x - c.cleared.left) / scale == 1 && (y - c.cleared.top) / scale == 2;
                // Inside the code area, light modules become 0 and the dark one keeps the skin
                // colour; outside it the skin stays.
                ASSERT_EQ(target->GetPixel(x, y), inCode && !dark ? 0u : 0xFF336699u)
                    << x << "," << y;
            }
    }
}

}  // namespace
