// Painting through the render targets.
#include "kit_fixture.h"

namespace {

using namespace SOUI;
using kit_test::KitTest;
using kit_test::MakePng;

TEST(TextMetrics, CjkIsOneSizeWideOthersHalf) {
    EXPECT_EQ(MeasureTextDeterministic(L"ab", 12), CSize(12, 12));
    EXPECT_EQ(MeasureTextDeterministic(L"登录", 12), CSize(24, 12));
    EXPECT_EQ(MeasureTextDeterministic(L"a", 13), CSize(7, 13));
    EXPECT_EQ(MeasureTextDeterministic(L"ab\r\nabcd", 10), CSize(20, 20));
    EXPECT_EQ(MeasureTextDeterministic(L"", 10), CSize(0, 0));
    EXPECT_EQ(MeasureTextDeterministic(L"（）", 10), CSize(20, 10));  // full-width forms
}

// Builds a 200x100 window with a four-state skinned button, a password edit and a frame holding a
// text.
class RenderTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // A 40x10 image, split into four 10x10 states by skin_btn.
        res.Add(L"PNG", L"btn", MakePng(40, 10, 0xFF0000FF));
        LoadUiDef(R"(<uidef><font face="微软雅黑" size="12"/><skin>
            <imglist name="skin_btn" src="PNG:btn" states="4"/></skin></uidef>)");
        AddLayout(L"paint", R"(<SOUI size="200,100"><root colorBkgnd="#FFFFFF">
            <imgbtn name="btn" pos="10,10" size="40,20" skin="skin_btn" colorText="#385e8b"
                    colorTextDisable="#91a7c0" font="bold:1">登录</imgbtn>
            <edit name="pass" pos="10,40" size="100,20" password="1" cueText="密码"/>
            <window name="frame" pos="120,10" size="60,60">
              <text name="inner" pos="0,0" size="60,20" colorText="#111111">x</text>
            </window>
            </root></SOUI>)");
        host = std::make_unique<SHostWnd>(L"LAYOUT:paint");
        ASSERT_NE(host->Create(0), 0u);
    }
    void TearDown() override {
        host.reset();
        KitTest::TearDown();
    }
    // Renders the host and returns the state of the last skin drawn by the named window, or -1 if
    // none.
    int SkinState(const wchar_t* name) {
        auto rt = driver->Render(*host);
        const SRenderOp* op = rt->LastSkinOf(name);
        return op ? op->state : -1;
    }
    std::unique_ptr<SHostWnd> host;
};

TEST_F(RenderTest, SkinStateFollowsTheButtonState) {
    // State 0 is normal, 1 hover, 2 pressed and 3 disabled.
    EXPECT_EQ(SkinState(L"btn"), 0);
    driver->Hover(*host, L"btn");
    EXPECT_EQ(SkinState(L"btn"), 1);
    driver->Press(*host, L"btn");
    EXPECT_EQ(SkinState(L"btn"), 2);
    driver->Release(*host, L"btn");
    // Releasing while still hovered goes back to 1.
    EXPECT_EQ(SkinState(L"btn"), 1);
    host->FindChildByName(L"btn")->EnableWindow(FALSE);
    EXPECT_EQ(SkinState(L"btn"), 3);
}

TEST_F(RenderTest, TextIsDrawnWithTheStateFontAndColour) {
    auto rt = driver->Render(*host);
    const SRenderOp* text = rt->FindText(L"登录");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->painter, L"btn");
    // The layout colour #385e8b gains an opaque alpha.
    EXPECT_EQ(text->color, 0xFF385E8Bu);
    EXPECT_TRUE(text->font.bold);
    EXPECT_EQ(text->font.face, L"微软雅黑");
    EXPECT_EQ(text->format, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The clip is the button's own rectangle, 10,10 to 50,30.
    EXPECT_EQ(text->clip, CRect(10, 10, 50, 30));
    host->FindChildByName(L"btn")->EnableWindow(FALSE);
    rt = driver->Render(*host);
    EXPECT_EQ(rt->FindText(L"登录")->color, 0xFF91A7C0u);
    // A disabled frame draws its contents disabled too (unset colour: the normal one).
    host->FindChildByName(L"frame")->EnableWindow(FALSE);
    rt = driver->Render(*host);
    // The inner text has no colorTextDisable, so its normal colour stays.
    EXPECT_EQ(rt->FindText(L"x")->color, 0xFF111111u);
    // A hidden window draws nothing.
    host->FindChildByName(L"frame")->SetAttribute(L"show", L"0");
    rt = driver->Render(*host);
    // show="0" removes the frame and its text from painting.
    EXPECT_EQ(rt->FindText(L"x"), nullptr);
}

TEST_F(RenderTest, PasswordsAreMaskedAndCueShownWhileEmpty) {
    auto rt = driver->Render(*host);
    ASSERT_NE(rt->FindText(L"密码"), nullptr);
    driver->Type(*host, L"pass", L"secret");
    EXPECT_EQ(host->FindChildByName(L"pass")->GetWindowText(), L"secret");
    rt = driver->Render(*host);
    EXPECT_EQ(rt->FindText(L"密码"), nullptr);
    EXPECT_EQ(rt->FindText(L"secret"), nullptr);
    // One asterisk per character: six for "secret".
    EXPECT_NE(rt->FindText(L"******"), nullptr);
}

TEST_F(KitTest, EditTextKeepsAnInnerMarginUnlessTheLayoutGivesOne) {
    AddLayout(L"edits", R"(<SOUI size="300,200"><root>
        <edit name="plain" pos="0,0" size="100,30">one</edit>
        <edit name="multi" pos="0,40" size="100,60" multiLines="1">two</edit>
        <edit name="given" pos="110,0" size="100,30" margin-x="10" margin-y="2">three</edit>
        <edit name="flat" pos="110,40" size="100,60" margin-x="0" margin-y="0" multiLines="1">four</edit>
        <richedit name="rich" pos="0,110" size="100,60" multiLines="1" wordWrap="1">five</richedit>
        </root></SOUI>)");
    SHostWnd host(L"LAYOUT:edits");
    ASSERT_NE(host.Create(0), 0u);
    auto rt = driver->Render(host);
    // Each rectangle is where the edit's text is drawn.
    const struct {
        const wchar_t* text;
        CRect rect;
    } cases[] = {
        {L"one", CRect(8, 0, 92, 30)},      {L"two", CRect(8, 48, 92, 92)},
        {L"three", CRect(120, 2, 200, 28)}, {L"four", CRect(110, 40, 210, 100)},
        {L"five", CRect(8, 118, 92, 162)},
    };
    for (const auto& c : cases) {
        const SRenderOp* op = rt->FindText(c.text);
        ASSERT_NE(op, nullptr) << c.text;
        EXPECT_EQ(op->rect, c.rect) << c.text;
    }
}

TEST(MemRenderTarget, BitmapsSkinsAndNinePatch) {
    SMemRenderTarget rt(CSize(20, 20));
    rt.FillSolidRect(CRect(0, 0, 20, 20), 0xFFFFFFFF);
    // Alpha 0x80 black over white leaves the pixel opaque with a channel near 127.
    rt.FillSolidRect(CRect(0, 0, 10, 10), 0x80000000);  // half black over white
    const uint32_t blended = rt.GetBitmap()->GetPixelBits()[0];
    EXPECT_EQ(blended >> 24, 0xFFu);
    EXPECT_NEAR(static_cast<int>(blended & 0xFF), 127, 1);
    // A 3x3 source whose corners are red and middle blue, nine-patched with 1-px margins.
    std::vector<uint32_t> px(9, 0xFF0000FF);
    for (int i : {0, 2, 6, 8})
        px[static_cast<size_t>(i)] = 0xFFFF0000;
    SAutoRefPtr<SBitmap> src = SBitmap::Create(3, 3, px.data());
    SMemRenderTarget nine(CSize(10, 10));
    // With 1 px margins the red corners stay single pixels, while edges and centre stretch the
    // blue.
    nine.DrawBitmap9Patch(CRect(0, 0, 10, 10), src.get(), CRect(0, 0, 3, 3), CRect(1, 1, 1, 1),
                          kExpandStretch, 0xFF);
    SAutoRefPtr<IBitmap> out = nine.GetBitmap();
    auto at = [&out](int x, int y) { return out->GetPixelBits()[y * 10 + x]; };
    EXPECT_EQ(at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(at(9, 9), 0xFFFF0000u);
    EXPECT_EQ(at(1, 0), 0xFF0000FFu);
    EXPECT_EQ(at(5, 5), 0xFF0000FFu);
    // Clipping keeps pixels outside untouched.
    SMemRenderTarget clipped(CSize(4, 4));
    // Only the top-left 2x2 may be painted.
    clipped.PushClipRect(CRect(0, 0, 2, 2));
    clipped.FillSolidRect(CRect(0, 0, 4, 4), 0xFF00FF00);
    clipped.PopClip();
    EXPECT_EQ(clipped.GetBitmap()->GetPixelBits()[0], 0xFF00FF00u);
    // Pixel 15 is (3,3), outside the clip, so it keeps its initial 0.
    EXPECT_EQ(clipped.GetBitmap()->GetPixelBits()[15], 0u);
}

TEST(MemRenderTarget, StretchedFramesKeepTheirFourEdgeLines) {
    // 20 x 10: a 1 px red frame round white, stretched smaller and larger.
    const uint32_t R = 0xFFFF0000u;
    std::vector<uint32_t> px(200, 0xFFFFFFFFu);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            if (x == 0 || y == 0 || x == 19 || y == 9)
                px[static_cast<size_t>(y * 20 + x)] = R;
    SAutoRefPtr<SBitmap> src = SBitmap::Create(20, 10, px.data());
    // Sizes both smaller and larger than 20x10. Every one must keep a red line on all four edges.
    for (const CSize size :
         {CSize(11, 6), CSize(14, 8), CSize(19, 9), CSize(23, 11), CSize(40, 20)}) {
        SMemRenderTarget rt(size);
        rt.DrawBitmapEx(CRect(0, 0, size.cx, size.cy), src.get(), CRect(0, 0, 20, 10),
                        kExpandStretch, kFilterNone, 0xFF);
        const SAutoRefPtr<IBitmap> out = rt.GetBitmap();
        auto at = [&](int x, int y) { return out->GetPixelBits()[y * size.cx + x]; };
        for (int x = 0; x < size.cx; ++x) {
            EXPECT_EQ(at(x, 0), R) << size.cx << "x" << size.cy << " top " << x;
            EXPECT_EQ(at(x, size.cy - 1), R) << size.cx << "x" << size.cy << " bottom " << x;
        }
        for (int y = 0; y < size.cy; ++y) {
            EXPECT_EQ(at(0, y), R) << size.cx << "x" << size.cy << " left " << y;
            EXPECT_EQ(at(size.cx - 1, y), R) << size.cx << "x" << size.cy << " right " << y;
        }
    }
}

TEST_F(RenderTest, SkinsDrawTheirStateIntoPixelTargets) {
    // Four states side by side: state 2 is the third 10-px column.
    std::vector<uint32_t> px(40 * 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x)
            px[static_cast<size_t>(y * 40 + x)] = 0xFF000000u | static_cast<uint32_t>(x / 10 + 1);
    res.Add(L"PNG", L"strip", kit_test::MakePng(40, 10, px));
    LoadUiDef(
        R"(<uidef><skin><imglist name="skin_strip" src="PNG:strip" states="4"/></skin></uidef>)");
    ISkinObj* skin = app->GetSkin(L"skin_strip");
    ASSERT_NE(skin, nullptr);
    // The 40x10 strip in four states gives 10x10 per state.
    EXPECT_EQ(skin->GetSkinSize(), CSize(10, 10));
    SMemRenderTarget rt(CSize(10, 10));
    rt.DrawSkin(skin, CRect(0, 0, 10, 10), 2, 0xFF);
    // Pixel 55 is (5,5). State 2 is the third column group, whose value is 3.
    EXPECT_EQ(rt.GetBitmap()->GetPixelBits()[55], 0xFF000003u);
    rt.DrawSkin(skin, CRect(0, 0, 10, 10), 9, 0xFF);  // beyond the last: the last
    // State 9 falls back to the last state, whose value is 4.
    EXPECT_EQ(rt.GetBitmap()->GetPixelBits()[55], 0xFF000004u);
}

TEST_F(RenderTest, ImageWindowStretchesItsBitmap) {
    AddLayout(
        L"img",
        R"(<SOUI size="200,200"><root><img name="erweima" pos="0,0" size="140,140"/></root></SOUI>)");
    SHostWnd h(L"LAYOUT:img");
    ASSERT_NE(h.Create(0), 0u);
    auto* img = h.FindChildByName2<SImageWnd>(L"erweima");
    SAutoRefPtr<SBitmap> qr = SBitmap::Create(29, 29);
    qr->Fill(0xFFFFFFFF);
    // A 29x29 bitmap in a 140x140 window.
    img->SetImage(qr.get(), kFilterNone);
    auto rt = driver->Render(h);
    bool found = false;
    for (const SRenderOp& op : rt->Ops())
        if (op.kind == SRenderOp::kBitmap && op.painter == L"erweima") {
            found = true;
            // The whole bitmap is stretched to the window's full rectangle with no filter.
            EXPECT_EQ(op.rect, CRect(0, 0, 140, 140));
            EXPECT_EQ(op.src, CRect(0, 0, 29, 29));
            EXPECT_EQ(op.filter, kFilterNone);
            EXPECT_EQ(op.bitmap.get(), qr.get());
        }
    EXPECT_TRUE(found);
}

TEST_F(RenderTest, ComboDrawsItsArrowInTheSquareAtTheRightEndAndDropsOnItsReadOnlyText) {
    AddLayout(L"cbx", R"(<SOUI size="200,100"><root>
        <comboview name="cbx" pos="10,10" size="100,30" btnSkin="skin_btn"><editstyle/></comboview>
        </root></SOUI>)");
    SHostWnd h(L"LAYOUT:cbx");
    ASSERT_NE(h.Create(0), 0u);
    auto* combo = h.FindChildByName2<SComboView>(L"cbx");
    // The 10 x 10 arrow in the middle of the 30 x 30 square; the edit stops before the square.
    EXPECT_EQ(combo->GetButtonRect(), CRect(80, 10, 110, 40));
    // The edit ends where the square starts, at x 80.
    EXPECT_EQ(combo->GetEditCtrl()->GetWindowRect(), CRect(10, 10, 80, 40));
    auto arrow = [&] {
        auto rt = driver->Render(h);
        const SRenderOp* op = rt->LastSkinOf(L"cbx");
        return op ? std::make_pair(op->rect, op->state) : std::make_pair(CRect(), -1);
    };
    // The 10x10 arrow is centred in the square: 80+10 = 90 to 100, and 10+10 = 20 to 30.
    EXPECT_EQ(arrow(), std::make_pair(CRect(90, 20, 100, 30), 0));
    combo->DropDown();
    // Dropped down shows state 2; disabled shows state 3.
    EXPECT_EQ(arrow().second, 2);
    combo->CloseUp();
    combo->EnableWindow(FALSE);
    EXPECT_EQ(arrow().second, 3);
    combo->EnableWindow(TRUE);
    // A read-only text is part of the button: a press on it drops the list down.
    combo->GetEditCtrl()->SetAttribute(L"readOnly", L"1");
    // 20,25 lies inside the read-only edit; each press toggles the drop-down.
    driver->ClickAt(h, CPoint(20, 25));
    EXPECT_TRUE(combo->IsDropped());
    driver->ClickAt(h, CPoint(20, 25));
    EXPECT_FALSE(combo->IsDropped());
    // An edit that takes typing keeps its presses.
    combo->GetEditCtrl()->SetAttribute(L"readOnly", L"0");
    // The editable text keeps the press, so the list stays closed.
    driver->ClickAt(h, CPoint(20, 25));
    EXPECT_FALSE(combo->IsDropped());
}

}  // namespace
