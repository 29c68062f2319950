// Layouts: positions, lookup order, includes, tabs, host attributes.
#include "kit_fixture.h"

namespace {

using namespace SOUI;
using kit_test::KitTest;

TEST_F(KitTest, PositionsCountFromTheFarEdgeWhenNegative) {
    AddLayout(L"pos", R"(<SOUI name="w" title="t" size="300,200" margin="2"><root>
        <window name="inset" pos="8,8,-8,-8">
          <window name="corner" pos="-20,-10" size="15,5"/>
          <window name="fill" pos="10,10"/>
        </window>
        <text name="label" pos="5,5">abc中文</text>
        <window name="full"/>
        </root></SOUI>)");
    SHostWnd host(L"LAYOUT:pos");
    // Create puts the host at 100,50 with the layout's 300 by 200 size.
    ASSERT_NE(host.Create(0, 100, 50), 0u);
    EXPECT_EQ(host.GetWindowRect(), CRect(100, 50, 400, 250));
    // The host's margin insets its children.
    EXPECT_EQ(host.FindChildByName(L"inset")->GetWindowRect(), CRect(10, 10, 290, 190));
    // corner counts from inset's far edges, 290-20 and 190-10, then adds its 15 by 5 size.
    EXPECT_EQ(host.FindChildByName(L"corner")->GetWindowRect(), CRect(270, 180, 285, 185));
    // fill gives only a start, 10,10 inside inset (20,20), and so stretches to inset's far edges.
    EXPECT_EQ(host.FindChildByName(L"fill")->GetWindowRect(), CRect(20, 20, 290, 190));
    // A text without a size takes its text's size (12 px font: 6 per Latin, 12 per CJK).
    EXPECT_EQ(host.FindChildByName(L"label")->GetWindowRect(),
              CRect(7, 7, 7 + 3 * 6 + 2 * 12, 7 + 12));
    // With no pos at all, the window fills the whole area inside the 2 px margin.
    EXPECT_EQ(host.FindChildByName(L"full")->GetWindowRect(), CRect(2, 2, 298, 198));
    EXPECT_EQ(host.GetTitle(), L"t");
    EXPECT_STREQ(host.GetName(), L"w");
}

TEST_F(KitTest, LookupFindsDirectChildrenBeforeDeeperOnes) {
    AddLayout(L"find", R"(<SOUI size="100,100"><root>
        <window name="page1"><window name="deep"><text name="phone_number1" id="1"/></window></window>
        <window name="page2"><text name="phone_number1" id="2"/></window>
        <text name="phone_number1" id="3"/>
        </root></SOUI>)");
    SHostWnd host(L"LAYOUT:find");
    ASSERT_NE(host.Create(0), 0u);
    // A direct child of the starting window wins over deeper ones.
    EXPECT_EQ(host.FindChildByName(L"phone_number1")->GetID(), 3);
    // From a subtree, that subtree's own one; depth limits the search.
    SWindow* page2 = host.FindChildByName(L"page2");
    EXPECT_EQ(page2->FindChildByName(L"phone_number1")->GetID(), 2);
    SWindow* page1 = host.FindChildByName(L"page1");
    // With a depth of 1 only page1's direct child deep is searched, and its name does not match.
    EXPECT_EQ(page1->FindChildByName(L"phone_number1", 1), nullptr);
    // Without a limit the search goes on into deep and finds id 1 two levels down.
    EXPECT_EQ(page1->FindChildByName(L"phone_number1")->GetID(), 1);
    // Names compare exactly; a typed search gives null for another class.
    EXPECT_EQ(host.FindChildByName(L"Phone_number1"), nullptr);
    EXPECT_NE(host.FindChildByName2<SStatic>(L"phone_number1"), nullptr);
    EXPECT_EQ(host.FindChildByName2<SEdit>(L"phone_number1"), nullptr);
    // The id search returns the same object as page2's first child, the text with id 2.
    EXPECT_EQ(host.FindChildByID2<SStatic>(2), page2->GetChild(0));
}

TEST_F(KitTest, MissingControlWritesAKitLogLine) {
    AddLayout(L"empty", R"(<SOUI size="10,10"><root/></SOUI>)");
    SHostWnd host(L"LAYOUT:empty");
    ASSERT_NE(host.Create(0), 0u);
    // The capture starts after Create, so the name it catches comes from the failed lookup.
    plat::LogCapture capture;
    EXPECT_EQ(host.FindChildByName(L"register_user_error"), nullptr);
    EXPECT_TRUE(capture.Contains(L"register_user_error"));
}

TEST_F(KitTest, IncludeAndTabPages) {
    AddLayout(L"page_login",
              R"(<include><edit name="login_password" pos="10,10" size="100,20"/></include>)");
    // The include names LAYOUT:PAGE_LOGIN while the layout was added as page_login; finding
    // login_password below proves the two names matched.
    AddLayout(L"XML_LOGIN", R"(<SOUI name="loginWindow" size="322,422"><root>
        <tabctrl name="tab_login_main" tabHeight="0" curSel="0">
          <page title="login"><include src="LAYOUT:PAGE_LOGIN"/></page>
          <page title="免费注册"><edit name="register_user" pos="0,0" size="10,10"/></page>
        </tabctrl></root></SOUI>)");
    SHostWnd host(L"LAYOUT:XML_LOGIN");
    ASSERT_NE(host.Create(0), 0u);
    auto* tab = host.FindChildByName2<STabCtrl>(L"tab_login_main");
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetItemCount(), 2);
    EXPECT_EQ(tab->GetItem(1)->GetTitle(), L"免费注册");
    SWindow* password = host.FindChildByName(L"login_password");
    ASSERT_NE(password, nullptr);
    // The included edit keeps its own position and size: 10,10 plus 100 by 20. The tab row, being
    // 0 px high, adds nothing.
    EXPECT_EQ(password->GetWindowRect(), CRect(10, 10, 110, 30));
    // Hidden pages keep their controls findable; only the current page shows.
    SWindow* user = host.FindChildByName(L"register_user");
    ASSERT_NE(user, nullptr);
    // The edit itself carries no show attribute; with TRUE it is reported hidden because its page
    // is not the current one.
    EXPECT_FALSE(user->IsVisible(TRUE));
    EXPECT_TRUE(password->IsVisible(TRUE));

    int changes = 0;
    // The handler insists on the 0 to 1 change; changes counts how often it runs, and the checks
    // below rely on that count.
    tab->subscribeEvent(EVT_TAB_SELCHANGED, Subscriber([&](EventArgs* e) {
                            auto* evt = EventCast<EventTabSelChanged>(e);
                            EXPECT_EQ(evt->uOldSel, 0);
                            EXPECT_EQ(evt->uNewSel, 1);
                            ++changes;
                            return true;
                        }));
    EXPECT_TRUE(tab->SetCurSel(1));
    EXPECT_TRUE(tab->SetCurSel(1));  // the same page: no event
    // The tab has only pages 0 and 1, so index 2 fails and fires no event.
    EXPECT_FALSE(tab->SetCurSel(2));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(user->IsVisible(TRUE));
    EXPECT_FALSE(password->IsVisible(TRUE));
}

TEST_F(KitTest, HostAttributesAndStyles) {
    AddLayout(L"XML_INFOR", R"(<SOUI name="inforWindow" size="580,550" appwin="0" toolWindow="1"
        translucent="1"><style><class name="errortxt" colorText="#666666" font="size:14"/></style>
        <root><text name="e" class="errortxt"/></root></SOUI>)");
    SHostWnd host(L"LAYOUT:XML_INFOR");
    // With width and height given as 0, the host takes the layout's 580 by 550.
    ASSERT_NE(host.Create(0, 0, 0, 0, 0), 0u);
    EXPECT_EQ(host.GetWindowRect().Size(), CSize(580, 550));
    // appwin="0" and toolWindow="1" become the two extended styles checked here.
    EXPECT_TRUE(host.GetExStyle() & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(host.GetExStyle() & WS_EX_APPWINDOW);
    // The style class supplies colour and font; #666666 reads back as opaque ARGB 0xFF666666.
    EXPECT_EQ(host.FindChildByName(L"e")->GetTextColor(0), 0xFF666666u);
    EXPECT_EQ(host.FindChildByName(L"e")->GetFont(0).size, 14);
    // An explicit size wins over the layout's.
    SHostWnd sized(L"LAYOUT:XML_INFOR");
    ASSERT_NE(sized.Create(0, 10, 20, 300, 200), 0u);
    // The position 10,20 plus the 300 by 200 size given to Create gives 310,220.
    EXPECT_EQ(sized.GetWindowRect(), CRect(10, 20, 310, 220));
    // A layout that does not exist creates nothing.
    SHostWnd missing(L"LAYOUT:nope");
    EXPECT_EQ(missing.Create(0), 0u);
    EXPECT_FALSE(missing.IsWindow());
}

TEST_F(KitTest, AttributesSetAndReadAsText) {
    AddLayout(L"attrs", R"(<SOUI size="200,100"><root>
        <window name="frame"><imgbtn name="btn" pos="0,0" size="20,20" text="登录"/></window>
        <progress name="autodown_process" pos="0,30" size="100,10" min="0" max="100" show="0"/>
        <link name="link_download" pos="0,50" size="40,10"/>
        </root></SOUI>)");
    SHostWnd host(L"LAYOUT:attrs");
    ASSERT_NE(host.Create(0), 0u);
    SWindow* frame = host.FindChildByName(L"frame");
    SWindow* btn = host.FindChildByName(L"btn");
    EXPECT_EQ(driver->GetAttr(host, L"btn", L"text"), L"登录");
    EXPECT_EQ(driver->GetAttr(host, L"autodown_process", L"show"), L"0");
    EXPECT_TRUE(
        SUCCEEDED(host.FindChildByName(L"autodown_process")->SetAttribute(L"value", L"37")));
    EXPECT_EQ(driver->GetAttr(host, L"autodown_process", L"value"), L"37");
    EXPECT_TRUE(SUCCEEDED(frame->SetAttribute(L"enable", L"0")));
    EXPECT_EQ(driver->GetAttr(host, L"frame", L"enable"), L"0");
    // A disabled frame disables what is inside it.
    EXPECT_FALSE(btn->IsDisabled(FALSE));
    EXPECT_TRUE(btn->IsDisabled(TRUE));
    EXPECT_TRUE(SUCCEEDED(btn->SetAttribute(L"colorText", L"#009bff")));
    // The colour is stored with full alpha added, while reading it back as text gives the string
    // just as it was set.
    EXPECT_EQ(btn->GetTextColor(0), 0xFF009BFFu);
    EXPECT_EQ(driver->GetAttr(host, L"btn", L"colorText"), L"#009bff");
    EXPECT_TRUE(SUCCEEDED(btn->SetAttribute(L"tip", L"zhang")));
    EXPECT_EQ(btn->GetToolTipText(), L"zhang");
    EXPECT_TRUE(SUCCEEDED(btn->SetAttribute(L"accel", L"ctrl+n")));
    // The key of ctrl+n is the upper-case 'N'.
    EXPECT_EQ(btn->GetAccel().vk, static_cast<UINT>('N'));
    // An empty value clears the accelerator, and it then reports empty.
    EXPECT_TRUE(SUCCEEDED(btn->SetAttribute(L"accel", L"")));
    EXPECT_TRUE(btn->GetAccel().IsEmpty());
    EXPECT_TRUE(SUCCEEDED(
        host.FindChildByName(L"link_download")->SetAttribute(L"href", L"https://x.test/download")));
    EXPECT_EQ(driver->GetAttr(host, L"link_download", L"href"), L"https://x.test/download");
    // "maybe" is no boolean value, so the set fails; an unknown name fails both for set and for
    // get.
    EXPECT_TRUE(FAILED(btn->SetAttribute(L"show", L"maybe")));
    EXPECT_TRUE(FAILED(btn->SetAttribute(L"nosuchattribute", L"1")));
    EXPECT_FALSE(btn->GetAttribute(L"nosuchattribute", nullptr));
}

TEST(AccelKey, ParsesCombinations) {
    EXPECT_EQ(SAccelKey::Parse(L"enter").vk, VK_RETURN);
    // Key names match regardless of case, as "Esc" shows.
    EXPECT_EQ(SAccelKey::Parse(L"Esc").vk, VK_ESCAPE);
    const SAccelKey ctrlN = SAccelKey::Parse(L"ctrl+n");
    EXPECT_EQ(ctrlN.vk, static_cast<UINT>('N'));
    EXPECT_EQ(ctrlN.mods, SAccelKey::kCtrl);
    // Function keys count up from VK_F1, so F5 is VK_F1 + 4; the two modifiers may come in either
    // order.
    EXPECT_EQ(SAccelKey::Parse(L"shift+ctrl+F5").vk, VK_F1 + 4);
    EXPECT_TRUE(SAccelKey::Parse(L"").IsEmpty());
    // A modifier with no key, or a key name that is unknown, gives an empty result.
    EXPECT_TRUE(SAccelKey::Parse(L"ctrl").IsEmpty());
    EXPECT_TRUE(SAccelKey::Parse(L"ctrl+nope").IsEmpty());
}

}  // namespace
