// Class factory: registration rules, class tests along the base chain.
#include "kit_fixture.h"

namespace {

using namespace SOUI;
using kit_test::KitTest;

// Registers under the tag "buttonex" with SImageButton as its base, and counts its constructions
// in created so a test can tell how many instances a layout built. The class tests later expect it
// to answer to "imgbtn" and "button" as well.
class SFactoryProbe : public SImageButton {
    SOUI_CLASS_NAME(SFactoryProbe, SImageButton, L"buttonex")
public:
    // Counts every construction, stack instances included, so a test must reset it before
    // counting.
    static int created;
    SFactoryProbe() { ++created; }
};
int SFactoryProbe::created = 0;

// Claims the same tag, "buttonex", with a different base, so that registering it collides with
// SFactoryProbe's key.
class SFactoryRival : public SWindow {
    SOUI_CLASS_NAME(SFactoryRival, SWindow, L"buttonex")
};

// A second registration under a taken key returns false and leaves the first factory in place;
// only passing true as the second argument replaces it. The first lookup spells the tag as
// "BUTTONEX" and still finds the lower-case registration.
TEST(ObjectFactory, RegisterKeepsTheFirstClassUnlessReplacing) {
    SObjectFactoryMgr mgr;
    EXPECT_TRUE(mgr.RegisterFactory(TplSObjectFactory<SFactoryProbe>()));
    EXPECT_FALSE(mgr.RegisterFactory(TplSObjectFactory<SFactoryRival>()));
    std::unique_ptr<SObject> obj = mgr.CreateObject(SObjectInfo(L"BUTTONEX", kObjectWindow));
    ASSERT_TRUE(obj);
    EXPECT_NE(dynamic_cast<SFactoryProbe*>(obj.get()), nullptr);

    // With replacing on, the rival now answers for "buttonex", so the new object is an
    // SFactoryRival.
    EXPECT_TRUE(mgr.RegisterFactory(TplSObjectFactory<SFactoryRival>(), true));
    obj = mgr.CreateObject(SObjectInfo(L"buttonex", kObjectWindow));
    EXPECT_NE(dynamic_cast<SFactoryRival*>(obj.get()), nullptr);
}

// The key is the tag together with the object kind: "gif" registered as a skin is not found as a
// window, and CreateObject returns null for a key that has no factory.
TEST(ObjectFactory, KeyIsTagAndKind) {
    SObjectFactoryMgr mgr;
    EXPECT_TRUE(mgr.RegisterFactory(TplSObjectFactory<SSkinGif>()));  // "gif", skin
    EXPECT_TRUE(mgr.HasFactory(SObjectInfo(L"gif", kObjectSkin)));
    EXPECT_FALSE(mgr.HasFactory(SObjectInfo(L"gif", kObjectWindow)));
    EXPECT_EQ(mgr.CreateObject(SObjectInfo(L"gif", kObjectWindow)), nullptr);
    EXPECT_EQ(mgr.BaseClassName(SObjectInfo(L"gif", kObjectSkin)), L"skinani");
}

// Unregistering succeeds once and returns false the second time. The "gif" skin factory stays
// registered throughout.
TEST(ObjectFactory, UnregisterRemovesOnlyThatKey) {
    SObjectFactoryMgr mgr;
    mgr.RegisterFactory(TplSObjectFactory<SGifPlayer>());
    mgr.RegisterFactory(TplSObjectFactory<SSkinGif>());
    EXPECT_TRUE(mgr.UnregisterFactory(SObjectInfo(L"gifplayer", kObjectWindow)));
    EXPECT_FALSE(mgr.UnregisterFactory(SObjectInfo(L"gifplayer", kObjectWindow)));
    EXPECT_FALSE(mgr.HasFactory(SObjectInfo(L"gifplayer", kObjectWindow)));
    EXPECT_TRUE(mgr.HasFactory(SObjectInfo(L"gif", kObjectSkin)));
}

// Each row pairs a factory with the tag, kind and base tag it must report. A fresh object from
// each factory must pass the class test for both its own tag and its base's, and must report the
// same kind. The factories are held by unique_ptr, so rows are moved into the vector.
TEST(ObjectFactory, RegistrationTableBaseTags) {
    struct Row {
        std::unique_ptr<IObjectFactory> factory;
        const wchar_t* tag;
        int kind;
        const wchar_t* base;
    };
    std::vector<Row> rows;
    auto add = [&rows](std::unique_ptr<IObjectFactory> f, const wchar_t* tag, int kind,
                       const wchar_t* base) {
        rows.push_back({std::move(f), tag, kind, base});
    };
    add(std::make_unique<TplSObjectFactory<SSkinGif>>(), L"gif", kObjectSkin, L"skinani");
    add(std::make_unique<TplSObjectFactory<SGifPlayer>>(), L"gifplayer", kObjectWindow, L"window");
    add(std::make_unique<TplSObjectFactory<SRadioBox2>>(), L"radio2", kObjectWindow, L"radio");
    add(std::make_unique<TplSObjectFactory<SCheckBox2>>(), L"checkbox2", kObjectWindow, L"check");
    add(std::make_unique<TplSObjectFactory<SSkinVScrollbar>>(), L"vscrollbar", kObjectSkin,
        L"scrollbar");
    add(std::make_unique<TplSObjectFactory<SRadioGroup>>(), L"radiogroup", kObjectWindow,
        L"window");
    add(std::make_unique<TplSObjectFactory<SImgCanvas>>(), L"imgcanvas", kObjectWindow, L"img");
    add(std::make_unique<TplSObjectFactory<SToggleEx>>(), L"toogleex", kObjectWindow, L"toggle");
    add(std::make_unique<TplSObjectFactory<SMutexToggle>>(), L"mutextoggle", kObjectWindow,
        L"window");
    add(std::make_unique<TplSObjectFactory<SItemEx>>(), L"itemex", kObjectWindow, L"window");
    add(std::make_unique<TplSObjectFactory<SToolbox>>(), L"toolbox", kObjectWindow, L"button");
    add(std::make_unique<TplSObjectFactory<SStars>>(), L"stars", kObjectWindow, L"window");
    add(std::make_unique<TplSObjectFactory<SEditEx>>(), L"editex", kObjectWindow, L"edit");
    add(std::make_unique<TplSObjectFactory<SWndCanvas>>(), L"wndcanvas", kObjectWindow, L"window");
    add(std::make_unique<TplSObjectFactory<SScrollText>>(), L"scrolltext", kObjectWindow, L"text");
    add(std::make_unique<TplSObjectFactory<SIECtrl>>(), L"iectrl", kObjectWindow, L"activex");
    add(std::make_unique<TplSObjectFactory<SLink>>(), L"link", kObjectWindow, L"window");
    add(std::make_unique<TplSObjectFactory<SShellNotifyIcon>>(), L"shellnotifyicon", kObjectWindow,
        L"window");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        const SObjectInfo info = row.factory->GetObjectInfo();
        EXPECT_EQ(info.name, row.tag);
        EXPECT_EQ(info.type, row.kind);
        EXPECT_EQ(row.factory->BaseClassName(), row.base);
        std::unique_ptr<SObject> obj = row.factory->NewObject();
        EXPECT_TRUE(obj->IsClass(row.tag));
        EXPECT_TRUE(obj->IsClass(row.base));
        EXPECT_EQ(obj->GetObjectType(), row.kind);
    }
}

// IsClass walks up from the object's own class through its bases. sobj_cast follows the same
// chain: it succeeds for SRadioBox, which is a base, and yields null for SCheckBox, which is not.
TEST(ObjectFactory, ClassTestWalksTheBaseChain) {
    SRadioBox2 radio;
    EXPECT_TRUE(radio.IsClass(L"radio2"));
    EXPECT_TRUE(radio.IsClass(L"radio"));
    EXPECT_TRUE(radio.IsClass(L"window"));
    EXPECT_FALSE(radio.IsClass(L"check"));
    EXPECT_EQ(sobj_cast<SCheckBox>(&radio), nullptr);
    EXPECT_EQ(sobj_cast<SRadioBox>(&radio), &radio);
    SFactoryProbe probe;
    EXPECT_TRUE(probe.IsClass(L"buttonex"));
    EXPECT_TRUE(probe.IsClass(L"imgbtn"));
    EXPECT_TRUE(probe.IsClass(L"button"));
    EXPECT_STREQ(probe.GetObjectClass(), L"buttonex");
}

// A registered tag in a layout builds exactly one probe. An unknown tag builds no child, and the
// host is still created.
TEST_F(KitTest, LayoutTagUsesTheRegisteredClass) {
    SFactoryProbe::created = 0;
    EXPECT_TRUE(app->RegisterObjFactory(TplSObjectFactory<SFactoryProbe>()));
    AddLayout(L"probe", R"(<SOUI size="100,100"><root>
        <buttonex name="b1" pos="0,0" size="10,10"/><nosuchtag name="n"/></root></SOUI>)");
    SHostWnd host(L"LAYOUT:probe");
    ASSERT_NE(host.Create(0), 0u);
    EXPECT_EQ(SFactoryProbe::created, 1);
    EXPECT_NE(host.FindChildByName2<SFactoryProbe>(L"b1"), nullptr);
    EXPECT_EQ(host.FindChildByName(L"n"), nullptr);

    // After unregistering, the tag no longer creates a window.
    EXPECT_TRUE(app->UnregisterObjFactory(SObjectInfo(L"buttonex", kObjectWindow)));
    // The same layout loaded after unregistering creates the host, but no window named b1.
    SHostWnd other(L"LAYOUT:probe");
    ASSERT_NE(other.Create(0), 0u);
    EXPECT_EQ(other.FindChildByName(L"b1"), nullptr);
}

}  // namespace
