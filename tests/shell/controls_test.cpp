// The program's own controls: icon button, animated button, image-list skin
// and animated tab control, driven through the kit's UI driver on the fake
// clock, read back from a recording of their painting and from screenshots.
#include <string>
#include <vector>

#include "controls_fixture.h"
#include "ui/shell/controls/button_ex.h"
#include "ui/shell/controls/gs_anim_button.h"
#include "ui/shell/controls/gs_skin_img_list.h"
#include "ui/shell/controls/gs_tab_ctrl.h"

namespace ctrls_test {
namespace {

using namespace SOUI;

// Frame colours of the test skins: a blue ramp for the six-frame animation.
constexpr uint32_t kAnimColors[6] = {0xFFE5E5E5u, 0xFFB8DCF5u, 0xFF8CC8F0u,
                                     0xFF5FB4EBu, 0xFF009BFFu, 0xFF0088E0u};
// These are the fills of the four button frames in state order. The tests below read state 1 as
// hovered, 2 as pushed and 3 as disabled.
constexpr uint32_t kBtnColors[4] = {0xFF009BFFu, 0xFF00BAFFu, 0xFF0088E0u, 0xFFBBBBBBu};

// Each imglist cuts its strip into its number of states. skin_anim is instead the program's
// gsimglist, built from six separate images with one frame each, the last of which is the down
// frame.
const char kUiDef[] = R"(<uidef><font face="微软雅黑" size="12"/><skin>
  <imglist name="skin_btn" src="PNG:t_btn" states="4"/>
  <imglist name="skin_glass" src="PNG:t_glass" states="4"/>
  <imglist name="skin_icon1" src="PNG:t_icon1"/>
  <imglist name="skin_icon2" src="PNG:t_icon2" states="2"/>
  <gsimglist name="skin_anim" imglist="PNG:t_a0;PNG:t_a1;PNG:t_a2;PNG:t_a3;PNG:t_a4;PNG:t_a5" states="6"/>
  <imglist name="skin_tab" src="PNG:t_tab" states="3"/>
  <imglist name="skin_hover" src="PNG:t_hover" states="4"/>
</skin></uidef>)";

// The buttons sit in rows at y 8 and y 48, each 32 tall. The tab control starts at y 96 with three
// headers, each 96 wide and 32 tall. The strip between y 80 and y 96 holds no control, which Away
// relies on.
const char kLayout[] = R"(<SOUI name="ctrlWnd" title="controls" size="320,200">
  <root colorBkgnd="#FFFFFF">
    <buttonex name="btn_plain" pos="8,8" size="96,32" skin="skin_btn" colorText="#FFFFFF">刷新</buttonex>
    <buttonex name="btn_icon_text" pos="112,8" size="96,32" skin="skin_btn" hasskin="0"
              iconSkin="skin_icon1" icon-y="8" text-x="18" colorText="#555555">联系客服</buttonex>
    <buttonex name="btn_icon_only" pos="216,8" size="96,32" skin="skin_btn" iconSkin="skin_icon2"
              icon-x="0x10" icon-y="8" colorText="#FFFFFF">续费会员</buttonex>
    <buttonex name="btn_two" pos="8,48" size="96,32" skin="skin_glass" colorText="#333333">两态</buttonex>
    <buttonex name="btn_hovershow" pos="112,48" size="96,32" skin="skin_btn" hovershow="1" colorText="#FFFFFF">悬停</buttonex>
    <gsanibtn name="btn_anim" pos="216,48" size="32,32" skin="skin_anim"/>
    <gsanibtn name="btn_still" pos="256,48" size="32,32" skin="skin_anim" animate="0"/>
    <gstabctrl name="tabs" pos="8,96" size="304,96" tabHeight="32" tabWidth="96"
               tabSkin="skin_tab" anihover="skin_hover" colorText="#333333" curSel="0">
      <page title="节点"/><page title="设置"/><page title="日志"/>
    </gstabctrl>
  </root>
</SOUI>)";

// Each test gets fresh test images, the skins, the layout and one open host. The helpers find that
// host's controls by name.
class ControlsTest : public ShellUiTest {
protected:
    void SetUp() override {
        ShellUiTest::SetUp();
        if (HasFatalFailure())
            return;
        // Four 24 x 24 frames sit side by side, each with a 1 px edge. The fill is chosen by x /
        // 24 from kBtnColors.
        res.Add(L"PNG", L"t_btn", Png(4 * 24, 24, [](int x, int y) {
                    const bool edge = x % 24 == 0 || x % 24 == 23 || y == 0 || y == 23;
                    return edge ? 0xFF0088E0u : kBtnColors[x / 24];
                }));
        // A frame that is transparent inside, drawn over the button's own painting.
        res.Add(L"PNG", L"t_glass", Png(4 * 24, 24, [](int x, int y) {
                    const bool edge = x % 24 == 0 || x % 24 == 23 || y == 0 || y == 23;
                    const uint32_t colors[4] = {0xFFE5E5E5u, 0xFF009BFFu, 0xFF0088E0u, 0xFFBBBBBBu};
                    // The inside of each frame is translucent blue: alpha 0x40 in frame 1 and 0x10
                    // in the others. The edge takes the frame's own colour.
                    return edge ? colors[x / 24]
                                : ((x / 24 == 1 ? 0x40u : 0x10u) << 24) | 0x009BFFu;
                }));
        res.Add(L"PNG", L"t_icon1", Png(16, 16, [](int x, int y) {
                    // This draws a filled disc of radius 6 around (8, 8) on a transparent
                    // background; the squared distance must be below 36.
                    return (x - 8) * (x - 8) + (y - 8) * (y - 8) < 36 ? 0xFF555555u : 0u;
                }));
        res.Add(L"PNG", L"t_icon2", Png(32, 16, [](int x, int y) {
                    // There are two 16 x 16 frames. Each holds an 8 x 8 square from 4 to 11, white
                    // in frame 0 and dark grey in frame 1.
                    const int cx = x % 16;
                    const bool on = cx > 3 && cx < 12 && y > 3 && y < 12;
                    return on ? (x < 16 ? 0xFFFFFFFFu : 0xFF333333u) : 0u;
                }));
        for (int i = 0; i < 6; ++i) {
            const uint32_t c = kAnimColors[i];
            // Each frame is its ramp colour crossed by both dark diagonals. The colour is captured
            // by value for each image.
            res.Add(L"PNG", (L"t_a" + std::to_wstring(i)).c_str(), Png(16, 16, [c](int x, int y) {
                        const bool cross = x == y || x == 15 - y;
                        return cross ? 0xFF333333u : c;
                    }));
        }
        res.Add(L"PNG", L"t_tab", Png(3 * 16, 16, [](int x, int) {
                    const uint32_t colors[3] = {0xFFF8F8F8u, 0xFFF3F3F3u, 0xFFFFFFFFu};
                    return colors[x / 16];
                }));
        res.Add(L"PNG", L"t_hover", Png(4 * 16, 16, [](int x, int y) {
                    // Frame k of the four has alpha 40k (0, 40, 80, 120) over colour 0x43BFFF.
                    // Rows 13 to 15 are an underline in 0x009BFF whose alpha comes from alpha * 6.
                    const uint32_t alpha = static_cast<uint32_t>(x / 16) * 40u;
                    return y >= 13 ? 0xFF009BFFu & (0x00FFFFFFu | ((alpha * 6) << 24))
                                   : (alpha << 24) | 0x0043BFFFu;
                }));
        // The uidef and the layout are added before Open, which builds the controls from them.
        LoadUiDef(kUiDef);
        AddLayout(L"controls", kLayout);
        host = Open(L"LAYOUT:controls");
        // "2states" is no XML attribute name (it starts with a digit): set by code.
        ASSERT_EQ(driver->Find(*host, L"btn_two")->SetAttribute(L"2states", L"1"), S_OK);
    }
    void TearDown() override {
        // The host is destroyed while the kit is still running; StopKit comes only after it.
        host.reset();
        ShellUiTest::TearDown();
    }

    // Renders the whole host into a recording and keeps only the skin and text calls made for the
    // named window, in paint order.
    std::vector<SRenderOp> OpsOf(const wchar_t* name) {
        std::unique_ptr<SRecordingRenderTarget> rt = driver->Render(*host);
        std::vector<SRenderOp> ops;
        for (const SRenderOp& op : rt->OpsOf(name))
            if (op.kind == SRenderOp::kSkin || op.kind == SRenderOp::kText)
                ops.push_back(op);
        return ops;
    }
    // Produces, for example, "skin_btn/0 text:刷新": each skin call becomes name/state and each text
    // call becomes text:, joined by single spaces.
    std::wstring Describe(const std::vector<SRenderOp>& ops) {
        std::wstring out;
        for (const SRenderOp& op : ops) {
            if (!out.empty())
                out += L" ";
            out += op.kind == SRenderOp::kSkin ? op.skin.str() + L"/" + std::to_wstring(op.state)
                                               : L"text:" + op.text.str();
        }
        return out;
    }
    CRect RectOf(const wchar_t* name) { return driver->Find(*host, name)->GetWindowRect(); }
    GSAnimButton* Anim(const wchar_t* name = L"btn_anim") {
        return sobj_cast<GSAnimButton>(driver->Find(*host, name));
    }
    GSTabCtrl* Tabs() { return sobj_cast<GSTabCtrl>(driver->Find(*host, L"tabs")); }
    // Headers are 96 wide and 32 tall from the tab control's top left, so header i centres at (96i
    // + 48, 16).
    CPoint HeaderCenter(int i) {
        const CRect rc = RectOf(L"tabs");
        return CPoint(rc.left + 96 * i + 48, rc.top + 16);
    }
    // The point (300, 90) lies over no control, so any hover on a button or tab header ends.
    void Away() { driver->MoveMouse(*host, CPoint(300, 90)); }

    std::unique_ptr<SHostWnd> host;
};

TEST_F(ControlsTest, LayoutTagsGetTheProgramsClasses) {
    EXPECT_NE(sobj_cast<SButtonEx>(driver->Find(*host, L"btn_plain")), nullptr);
    EXPECT_NE(Anim(), nullptr);
    EXPECT_NE(Tabs(), nullptr);
    ISkinObj* skin = app->GetSkin(L"skin_anim");
    ASSERT_NE(skin, nullptr);
    // The program's gsimglist also counts as an imgframe skin.
    EXPECT_TRUE(skin->IsClass(L"gsimglist"));
    EXPECT_TRUE(skin->IsClass(L"imgframe"));
    SWindow* btn = driver->Find(*host, L"btn_plain");
    // A buttonex counts as an image button and as a button. The animated button counts as a button
    // but not as an image button.
    EXPECT_TRUE(btn->IsClass(L"buttonex") && btn->IsClass(L"imgbtn") && btn->IsClass(L"button"));
    EXPECT_TRUE(Anim()->IsClass(L"button") && !Anim()->IsClass(L"imgbtn"));
    EXPECT_TRUE(Tabs()->IsClass(L"tabctrl"));
}

TEST_F(ControlsTest, IconButtonPaintsIconTextAndSkinByItsAttributes) {
    // Neither icon nor text offset: a plain image button.
    EXPECT_EQ(Describe(OpsOf(L"btn_plain")), L"skin_btn/0 text:刷新");
    // No background skin: icon at its own size, text 18 px from the left edge.
    const std::vector<SRenderOp> iconText = OpsOf(L"btn_icon_text");
    EXPECT_EQ(Describe(iconText), L"skin_icon1/0 text:联系客服");
    const CRect rc = RectOf(L"btn_icon_text");
    // The icon keeps its 16 x 16 size. It sits at icon-y 8 and at the left edge, since no icon-x
    // is set.
    EXPECT_EQ(iconText[0].rect, CRect(rc.left, rc.top + 8, rc.left + 16, rc.top + 24));
    EXPECT_EQ(iconText[1].rect.left, rc.left + 18);
    EXPECT_EQ(iconText[1].rect.top, rc.top);
    // An icon and no text offset: no text at all; "0x10" is sixteen.
    const std::vector<SRenderOp> iconOnly = OpsOf(L"btn_icon_only");
    EXPECT_EQ(Describe(iconOnly), L"skin_btn/0 skin_icon2/0");
    // The value 0x10 is read as hexadecimal, which gives 16 px.
    EXPECT_EQ(iconOnly[1].rect.left, RectOf(L"btn_icon_only").left + 16);
}

TEST_F(ControlsTest, IconButtonStatesPickSkinAndIconStates) {
    struct Case {
        const wchar_t* name;
        const wchar_t* normal;
        const wchar_t* hover;
        const wchar_t* pushed;
    };
    const Case cases[] = {
        // A one-state icon keeps its look.
        {L"btn_icon_text", L"skin_icon1/0 text:联系客服", L"skin_icon1/0 text:联系客服",
         L"skin_icon1/0 text:联系客服"},
        // A two-state icon shows state 1 when hovered or pushed; the skin follows 0/1/2.
        {L"btn_icon_only", L"skin_btn/0 skin_icon2/0", L"skin_btn/1 skin_icon2/1",
         L"skin_btn/2 skin_icon2/1"},
        // Two-state mode: the plain button, then the skin hovered only while not pushed.
        {L"btn_two", L"skin_glass/0 text:两态 skin_glass/0", L"skin_glass/1 text:两态 skin_glass/1",
         L"skin_glass/2 text:两态 skin_glass/0"},
    };
    // Each case starts with the mouse away, then hovers, presses and releases. The release leaves
    // the button at rest for the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.name));
        Away();
        EXPECT_EQ(Describe(OpsOf(c.name)), c.normal);
        ASSERT_TRUE(driver->Hover(*host, c.name));
        EXPECT_EQ(Describe(OpsOf(c.name)), c.hover);
        ASSERT_TRUE(driver->Press(*host, c.name));
        EXPECT_EQ(Describe(OpsOf(c.name)), c.pushed);
        ASSERT_TRUE(driver->Release(*host, c.name));
    }
    // Disabled: the skin's state 3 and the icon's state 1.
    driver->Find(*host, L"btn_icon_only")->SetAttribute(L"enable", L"0");
    EXPECT_EQ(Describe(OpsOf(L"btn_icon_only")), L"skin_btn/3 skin_icon2/1");
}

TEST_F(ControlsTest, HoverShowButtonHidesItselfWhenTheMouseLeaves) {
    ASSERT_TRUE(driver->Hover(*host, L"btn_hovershow"));
    // The show attribute reads 1 while the mouse is over the button and 0 once it has left.
    EXPECT_EQ(driver->GetAttr(*host, L"btn_hovershow", L"show"), L"1");
    Away();
    EXPECT_EQ(driver->GetAttr(*host, L"btn_hovershow", L"show"), L"0");
    EXPECT_FALSE(driver->IsShown(*host, L"btn_hovershow"));
}

TEST_F(ControlsTest, AnimatedButtonStepsForwardEveryThirdTickAndStopsAtTheLastHoverFrame) {
    GSAnimButton* btn = Anim();
    ASSERT_TRUE(driver->Hover(*host, L"btn_anim"));
    EXPECT_EQ(btn->GetDirection(), 1);
    std::vector<int> frames{btn->GetFrame()};
    // Only every third tick may change the frame; on the ticks between, the frame must stay where
    // it was.
    for (int tick = 1; tick <= 15; ++tick) {
        Ticks(1);
        if (tick % 3 == 0)
            frames.push_back(btn->GetFrame());
        else
            EXPECT_EQ(btn->GetFrame(), frames.back()) << "tick " << tick;
    }
    // Steps come on ticks 3, 6, 9 and 12 and reach frame 4. At tick 15 frame 4 is the last hover
    // frame, so the frame stays and the direction drops to 0.
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 4, 4}));
    EXPECT_EQ(btn->GetDirection(), 0);
    EXPECT_EQ(Describe(OpsOf(L"btn_anim")), L"skin_anim/4");
    Away();
    // Leaving reverses the direction at once, before any tick.
    EXPECT_EQ(btn->GetDirection(), -1);
    // Going back takes four steps of 3 ticks each, so 12 ticks run from frame 4 to frame 0.
    Ticks(12);
    EXPECT_EQ(btn->GetFrame(), 0);
    EXPECT_EQ(btn->GetDirection(), 0);
    EXPECT_EQ(Describe(OpsOf(L"btn_anim")), L"skin_anim/0");
}

TEST_F(ControlsTest, AnimatedButtonReversesFromTheFrameItReached) {
    GSAnimButton* btn = Anim();
    ASSERT_TRUE(driver->Hover(*host, L"btn_anim"));
    // Six ticks make two steps, which reaches frame 2.
    Ticks(6);
    EXPECT_EQ(btn->GetFrame(), 2);
    Away();
    // One step back brings it to frame 1.
    Ticks(3);
    EXPECT_EQ(btn->GetFrame(), 1);
    ASSERT_TRUE(driver->Hover(*host, L"btn_anim"));
    EXPECT_EQ(btn->GetDirection(), 1);
    // Hovering again runs forward from frame 1, not from 0.
    Ticks(3);
    EXPECT_EQ(btn->GetFrame(), 2);
    // A leave before the first step ends at frame 0, never below.
    Away();
    Ticks(30);
    EXPECT_EQ(btn->GetFrame(), 0);
    // Here the leave follows the hover with no tick between them.
    ASSERT_TRUE(driver->Hover(*host, L"btn_anim"));
    Away();
    Ticks(30);
    EXPECT_EQ(btn->GetFrame(), 0);
    EXPECT_EQ(btn->GetDirection(), 0);
}

TEST_F(ControlsTest, AnimatedButtonShowsTheDownFrameOnlyPushedOutsideOrDisabled) {
    GSAnimButton* btn = Anim();
    ASSERT_TRUE(driver->Hover(*host, L"btn_anim"));
    // Fifteen ticks reach frame 4 and hold it.
    Ticks(15);
    ASSERT_TRUE(driver->Press(*host, L"btn_anim"));
    EXPECT_EQ(Describe(OpsOf(L"btn_anim")), L"skin_anim/4");  // pushed inside: hover frame
    // The press holds the capture, so the mouse outside stops the animation and shows the down
    // frame, 5.
    driver->MoveMouse(*host, CPoint(300, 90));                // captured, outside
    EXPECT_EQ(btn->GetDirection(), 0);
    EXPECT_EQ(Describe(OpsOf(L"btn_anim")), L"skin_anim/5");
    // Moving back inside while still pressed returns to hover frame 4.
    driver->MoveMouse(*host, RectOf(L"btn_anim").CenterPoint());
    EXPECT_EQ(Describe(OpsOf(L"btn_anim")), L"skin_anim/4");
    ASSERT_TRUE(driver->Release(*host, L"btn_anim"));
    Away();
    Ticks(15);
    // Once the backward run has settled, disabling the button also shows the down frame.
    btn->SetAttribute(L"enable", L"0");
    EXPECT_EQ(Describe(OpsOf(L"btn_anim")), L"skin_anim/5");
    // Without animation the skin follows the button state.
    EXPECT_EQ(Describe(OpsOf(L"btn_still")), L"skin_anim/0");
    ASSERT_TRUE(driver->Hover(*host, L"btn_still"));
    // With animate=0 the hover shows state 1 straight away and sets no direction.
    EXPECT_EQ(Describe(OpsOf(L"btn_still")), L"skin_anim/1");
    EXPECT_EQ(Anim(L"btn_still")->GetDirection(), 0);
}

TEST_F(ControlsTest, TabHeadersReportHoverAndLeave) {
    std::vector<std::pair<int, int>> events;  // (event id, index)
    // Records each header hover and leave as a pair of event id and header index.
    Tabs()->subscribeEvent(EVT_TAB_ITEMHOVER, Subscriber([&events](EventArgs* e) {
                               events.emplace_back(EVT_TAB_ITEMHOVER,
                                                   static_cast<EventTabItemHover*>(e)->iHover);
                               return true;
                           }));
    Tabs()->subscribeEvent(EVT_TAB_ITEMLEAVE, Subscriber([&events](EventArgs* e) {
                               events.emplace_back(EVT_TAB_ITEMLEAVE,
                                                   static_cast<EventTabItemLeave*>(e)->iLeave);
                               return true;
                           }));
    driver->MoveMouse(*host, HeaderCenter(1));
    driver->MoveMouse(*host, HeaderCenter(2));
    // Moving within header 2 fires nothing new.
    driver->MoveMouse(*host,
                      CPoint(HeaderCenter(2).x + 10, HeaderCenter(2).y + 5));  // within header 2
    Away();
    const std::vector<std::pair<int, int>> want{{EVT_TAB_ITEMHOVER, 1},
                                                {EVT_TAB_ITEMLEAVE, 1},
                                                {EVT_TAB_ITEMHOVER, 2},
                                                {EVT_TAB_ITEMLEAVE, 2}};
    // Each change of header fires a leave for the old header, then a hover for the new one. Away
    // only fires the leave of header 2.
    EXPECT_EQ(events, want);
    // The selected header (0) fires its events but is not redrawn for them:
    // moving 2 -> 1 redraws both headers, 1 -> 0 only header 1.
    driver->MoveMouse(*host, HeaderCenter(2));
    int before = host->GetInvalidateCount();
    driver->MoveMouse(*host, HeaderCenter(1));
    EXPECT_EQ(host->GetInvalidateCount() - before, 2);
    events.clear();
    before = host->GetInvalidateCount();
    driver->MoveMouse(*host, HeaderCenter(0));
    EXPECT_EQ(events,
              (std::vector<std::pair<int, int>>{{EVT_TAB_ITEMLEAVE, 1}, {EVT_TAB_ITEMHOVER, 0}}));
    EXPECT_EQ(host->GetInvalidateCount() - before, 1);
}

TEST_F(ControlsTest, TabHoverSkinFadesInAndOutAtOneFrameEveryFifthTick) {
    GSTabCtrl* tabs = Tabs();
    driver->MoveMouse(*host, HeaderCenter(1));
    // Fewer than five ticks give no step yet.
    Ticks(4);
    EXPECT_EQ(tabs->GetItemFrames(), (std::vector<int>{0, 0, 0}));
    Ticks(11);
    // Fifteen ticks make three steps, so header 1 reaches frame 3, the last of skin_hover's four
    // frames.
    EXPECT_EQ(tabs->GetItemFrames(), (std::vector<int>{0, 3, 0}));
    driver->MoveMouse(*host, HeaderCenter(2));
    Ticks(5);
    // Five ticks later header 1 is one step down at 2 and header 2 one step up at 1.
    EXPECT_EQ(tabs->GetItemFrames(), (std::vector<int>{0, 2, 1}));
    Ticks(10);
    // Ten more ticks take header 1 from 2 to 0 and header 2 from 1 to 3.
    EXPECT_EQ(tabs->GetItemFrames(), (std::vector<int>{0, 0, 3}));
    // Over each header the overlay is drawn with its frame.
    std::vector<int> overlay;
    for (const SRenderOp& op : OpsOf(L"tabs"))
        if (op.skin == L"skin_hover")
            overlay.push_back(op.state);
    EXPECT_EQ(overlay, (std::vector<int>{0, 0, 3}));
    // Once every frame rests the animation stops: no more redraws.
    Away();
    Ticks(20);
    // Twenty ticks cover the three steps that header 2 needs to get from 3 to 0.
    EXPECT_EQ(tabs->GetItemFrames(), (std::vector<int>{0, 0, 0}));
    const int before = host->GetInvalidateCount();
    Ticks(50);
    // Fifty further ticks bring no invalidation at all.
    EXPECT_EQ(host->GetInvalidateCount(), before);
}

TEST_F(ControlsTest, TabHeadersShowSkinsAndIconsButTitlesOnlyWithShowName) {
    auto texts = [this] {
        std::vector<std::wstring> out;
        for (const SRenderOp& op : OpsOf(L"tabs"))
            if (op.kind == SRenderOp::kText)
                out.push_back(op.text.str());
        return out;
    };
    // No titles are drawn by default.
    EXPECT_TRUE(texts().empty());
    // Without titles the headers still show their skin and icon: the icon of a header is its
    // own index (else its position) plus the header count times its state (2 selected,
    // 1 hovered, 0 other), at the icon offset.
    ASSERT_EQ(Tabs()->SetAttribute(L"iconSkin", L"skin_icon1"), S_OK);
    ASSERT_EQ(Tabs()->SetAttribute(L"icon-x", L"4"), S_OK);
    ASSERT_EQ(Tabs()->SetAttribute(L"icon-y", L"6"), S_OK);
    // Header 2 takes icon index 0 of its own. Headers 0 and 1 fall back to their positions.
    ASSERT_EQ(Tabs()->GetItem(2)->SetAttribute(L"iconIndex", L"0"), S_OK);
    driver->MoveMouse(*host, HeaderCenter(1));
    std::vector<std::pair<int, CPoint>> icons;  // (state, top left)
    std::vector<int> heads;
    for (const SRenderOp& op : OpsOf(L"tabs")) {
        if (op.skin == L"skin_icon1")
            icons.emplace_back(op.state, op.rect.TopLeft());
        if (op.skin == L"skin_tab")
            heads.push_back(op.state);
    }
    const CRect rc = RectOf(L"tabs");
    // The header skin states are 2 for the selected header 0, 1 for the hovered header 1 and 0 for
    // header 2.
    EXPECT_EQ(heads, (std::vector<int>{2, 1, 0}));
    // Icons sit at x = 4 + 96i. Header 0 uses 0 + 3 * 2 = 6, header 1 uses 1 + 3 * 1 = 4, and
    // header 2 uses its own index 0 + 3 * 0 = 0.
    EXPECT_EQ(icons, (std::vector<std::pair<int, CPoint>>{{0 + 3 * 2, {rc.left + 4, rc.top + 6}},
                                                          {1 + 3 * 1, {rc.left + 100, rc.top + 6}},
                                                          {0, {rc.left + 196, rc.top + 6}}}));
    // The value 0x1 turns on the titles, which are then drawn in header order.
    Tabs()->SetAttribute(L"tab_show_name", L"0x1");
    EXPECT_EQ(texts(), (std::vector<std::wstring>{L"节点", L"设置", L"日志"}));
}

// Screenshots of the controls at rest, hovered mid-animation, and pushed.
TEST_F(ControlsTest, GoldenControlStates) {
    SAutoRefPtr<SBitmap> rest = Shot(*host);
    ASSERT_TRUE(rest);
    EXPECT_TRUE(MatchesGolden(*rest, "controls_rest.png"));

    // Header 1 faded in, then the animated button two steps in (header 1 one step out).
    driver->MoveMouse(*host, HeaderCenter(1));
    // Fifteen ticks rest header 1 at frame 3.
    Ticks(15);
    ASSERT_TRUE(driver->Hover(*host, L"btn_anim"));
    // Hovering the button leaves header 1. In 6 ticks the button makes two steps (one every 3) and
    // header 1 one step down (one every 5).
    Ticks(6);
    ASSERT_EQ(Anim()->GetFrame(), 2);
    ASSERT_EQ(Tabs()->GetItemFrames(), (std::vector<int>{0, 2, 0}));
    // Moving to another button starts the animated button's way back before the shot, so the shot
    // catches frame 2 with direction -1.
    ASSERT_TRUE(driver->Hover(*host, L"btn_icon_only"));
    ASSERT_EQ(Anim()->GetDirection(), -1);
    SAutoRefPtr<SBitmap> hover = Shot(*host);
    ASSERT_TRUE(hover);
    EXPECT_TRUE(MatchesGolden(*hover, "controls_hover.png"));

    ASSERT_TRUE(driver->Press(*host, L"btn_two"));
    // The shot also shows a disabled icon-and-text button.
    driver->Find(*host, L"btn_icon_text")->SetAttribute(L"enable", L"0");
    SAutoRefPtr<SBitmap> pushed = Shot(*host);
    ASSERT_TRUE(pushed);
    EXPECT_TRUE(MatchesGolden(*pushed, "controls_pushed.png"));
    // The release keeps the test from ending with a button held down.
    driver->Release(*host, L"btn_two");
}

}  // namespace
}  // namespace ctrls_test

namespace ctrls_test {
namespace {

using namespace SOUI;

// The program's own animated close and minimise buttons on their image lists.
TEST_F(ShellUiTest, GoldenProgramCloseAndMinimiseButtons) {
    // No uidef is loaded here, so skin_mini and skin_close come from the resources the kit loads
    // for the program.
    AddLayout(L"head", R"(<SOUI name="headWnd" title="head" size="136,46">
      <root colorBkgnd="#009BFF">
        <gsanibtn name="btn_min" pos="8,8" size="30,30" skin="skin_mini"/>
        <gsanibtn name="btn_close" pos="48,8" size="30,30" skin="skin_close"/>
        <gsanibtn name="btn_close_off" pos="96,8" size="30,30" skin="skin_close" enable="0"/>
      </root>
    </SOUI>)");
    std::unique_ptr<SHostWnd> host = Open(L"LAYOUT:head");
    ISkinObj* skin = app->GetSkin(L"skin_close");
    ASSERT_NE(skin, nullptr);
    // Like skin_anim, the close skin has six frames.
    EXPECT_EQ(skin->GetStates(), 6);
    SAutoRefPtr<SBitmap> rest = Shot(*host);
    ASSERT_TRUE(rest);
    EXPECT_TRUE(MatchesGolden(*rest, "controls_head_rest.png"));
    ASSERT_TRUE(driver->Hover(*host, L"btn_close"));
    Ticks(15);
    // Fifteen ticks reach and hold frame 4, as with the test skin.
    EXPECT_EQ(sobj_cast<GSAnimButton>(driver->Find(*host, L"btn_close"))->GetFrame(), 4);
    ASSERT_TRUE(driver->Hover(*host, L"btn_min"));
    Ticks(6);  // the minimise button two steps in, the close button two steps back
    SAutoRefPtr<SBitmap> hover = Shot(*host);
    ASSERT_TRUE(hover);
    EXPECT_TRUE(MatchesGolden(*hover, "controls_head_hover.png"));
}

}  // namespace
}  // namespace ctrls_test
