// The kit as the program sets it up: its classes in order, the decoder chosen by name, the
// translator, the edit menu template, the program folder as current folder.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "kit/sdl/ssdl_backend.h"
#include "kit/shost_dialog.h"
#include "kit/sobject.h"
#include "kit/sstatics.h"
#include "kit/surl_opener.h"
#include "platform/fs.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "res/program_resources.h"
#include "resources_fixture.h"

namespace {

using shelltest::ShellTest;
using SOUI::SObjectInfo;

constexpr int kWnd = SOUI::kObjectWindow;
constexpr int kSkin = SOUI::kObjectSkin;

constexpr char kLangCn[] = R"(<language name="简体中文"><context name="messagebox">
  <message><source>ok</source><translation>确定</translation></message>
  <message><source>cancel</source><translation>取消</translation></message>
</context></language>)";

constexpr char kEditMenu[] =
    R"(<editmenu><item id="1" text="剪切"/><item id="2" text="复制"/></editmenu>)";

class KitSetup : public ShellTest {};

// The classes the set-up registers before the QR-code control, in order.
std::vector<SObjectInfo> ExpectedClasses() {
    return {
        {L"gif", kSkin},        {L"gifplayer", kWnd},   {L"radio2", kWnd},
        {L"checkbox2", kWnd},   {L"vscrollbar", kSkin}, {L"buttonex", kWnd},
        {L"radiogroup", kWnd},  {L"imgcanvas", kWnd},   {L"toogleex", kWnd},
        {L"mutextoggle", kWnd}, {L"itemex", kWnd},      {L"toolbox", kWnd},
        {L"stars", kWnd},       {L"editex", kWnd},      {L"wndcanvas", kWnd},
        {L"scrolltext", kWnd},  {L"iectrl", kWnd},      {L"link", kWnd},
        {L"gsimglist", kSkin},  {L"gsanibtn", kWnd},    {L"gstabctrl", kWnd},
    };
}

// A stand-in for the QR-code control, registered through the entry's seam.
class FakeQrCtrl : public SOUI::SImageWnd {
    SOUI_CLASS_NAME(FakeQrCtrl, SOUI::SImageWnd, L"qrctrl")
};

// A headless set-up in the test's folder with the stand-in QR control.
KitSetupOptions HeadlessWithQr(const SOUI::IObjectFactory& qr) {
    KitSetupOptions options;
    options.display = KitSetupOptions::Display::kHeadless;
    options.setCurrentDir = false;
    options.qrCtrlFactory = &qr;
    return options;
}

TEST_F(KitSetup, RegistersTheProgramsClassesInOrderThenTheTrayIcon) {
    SOUI::TplSObjectFactory<FakeQrCtrl> qr;
    const KitSetupOptions options = HeadlessWithQr(qr);
    CKitSetup kit(options);
    std::vector<SObjectInfo> expected = ExpectedClasses();
    expected.push_back({L"qrctrl", kWnd});
    expected.push_back({L"shellnotifyicon", kWnd});
    const std::vector<SObjectInfo>& got = kit.RegisteredClasses();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(got[i].name, expected[i].name) << i;
        EXPECT_EQ(got[i].type, expected[i].type) << i;
    }
    // Tags build their classes, base classes as the table gives them.
    SOUI::SObjectFactoryMgr& factories = kit.App().GetObjFactoryMgr();
    EXPECT_EQ(factories.BaseClassName({L"toogleex", kWnd}), SOUI::SStringW(L"toggle"));
    EXPECT_EQ(factories.BaseClassName({L"qrctrl", kWnd}), SOUI::SStringW(L"img"));
    EXPECT_EQ(factories.BaseClassName({L"gif", kSkin}), SOUI::SStringW(L"skinani"));
    EXPECT_TRUE(kit.App().CreateWindowByName(L"scrolltext")->IsClass(L"text"));

    kit.UnregisterGifPlayer();
    EXPECT_FALSE(factories.HasFactory({L"gifplayer", kWnd}));
    EXPECT_TRUE(factories.HasFactory({L"gif", kSkin})) << "only the window class goes";
}

// Every element of the program's layouts that makes a window names a class the set-up knows:
// a misspelt tag would otherwise leave a hole in a window without a word.
TEST_F(KitSetup, EveryControlTagOfTheProgramsLayoutsHasAClass) {
    SOUI::TplSObjectFactory<FakeQrCtrl> qr;
    const KitSetupOptions options = HeadlessWithQr(qr);
    CKitSetup kit(options);
    // Elements that describe rather than make a window (a tab control makes its own pages).
    const std::set<std::string> described = {"SOUI",     "root",      "include",   "style",
                                             "class",    "template",  "item",      "sep",
                                             "editmenu", "editstyle", "liststyle", "page"};
    std::set<std::string> seen;
    int layouts = 0;
    for (const auto& entry : resources_test::ReadManifest("xml")) {
        if (entry.type != "LAYOUT")
            continue;
        SCOPED_TRACE(entry.name);
        ++layouts;
        pugi::xml_document doc;
        ASSERT_TRUE(resources_test::LoadXml(entry.type + ":" + entry.name, &doc));
        for (pugi::xpath_node n : doc.select_nodes("//*")) {
            const std::string tag = n.node().name();
            if (described.count(tag))
                continue;
            seen.insert(tag);
            EXPECT_TRUE(kit.App().GetObjFactoryMgr().HasFactory(
                {SOUI::SStringW(plat::Utf8ToWide(tag)), kWnd}))
                << "<" << tag << ">: no such control";
        }
    }
    EXPECT_GE(layouts, 14);
    // The program's own controls are among them.
    for (const char* own : {"buttonex", "gsanibtn", "qrctrl"})
        EXPECT_TRUE(seen.count(own)) << own;
}

TEST_F(KitSetup, DecoderIsChosenByItsExactName) {
    struct Case {
        const wchar_t* name;
        bool found;
    };
    const Case cases[] = {{L"imgdecoder-gdip", true},
                          {L"imgdecoder-wic", true},
                          {L"imgdecoder-png", true},
                          {L"imgdecoder-stb", true},
                          {L"ImgDecoder-GDIP", false},
                          {L"imgdecoder-gdi", false},
                          {L"", false}};
    for (const Case& c : cases) {
        KitSetupOptions options;
        options.display = KitSetupOptions::Display::kHeadless;
        options.setCurrentDir = false;
        options.decoderName = c.name;
        CKitSetup kit(options);
        EXPECT_EQ(kit.Decoder() != nullptr, c.found) << SOUI::SStringW(c.name).str().size();
    }
    EXPECT_STREQ(kProgramImgDecoder, L"imgdecoder-gdip");
}

TEST_F(KitSetup, OnScreenTheChosenDecoderGoesToTheRenderFactory) {
    CKitSetup& kit = Kit(KitSetupOptions::Display::kOffscreen);
    ASSERT_NE(kit.Sdl(), nullptr);
    ASSERT_NE(kit.Decoder(), nullptr);
    EXPECT_EQ(kit.Sdl()->GetRenderFactory()->GetImgDecoderFactory(), kit.Decoder());
}

TEST_F(KitSetup, TranslatorAndEditMenuAreLoadedFromTheResources) {
    res.Add(L"translator", L"lang_cn", kLangCn);
    res.Add(L"LAYOUT", L"XML_EDITMENU", kEditMenu);
    CKitSetup& kit = Kit();
    EXPECT_TRUE(kit.TranslatorLoaded());
    EXPECT_EQ(kit.App().GetTranslator().Tr(L"messagebox", L"ok"), SOUI::SStringW(L"确定"));
    ASSERT_TRUE(kit.EditMenuTemplate());
    EXPECT_STREQ(kit.EditMenuTemplate().name(), "editmenu");
}

TEST_F(KitSetup, TheProgramsOwnResourcesAreInForce) {
    CKitSetup& kit = Kit();
    // The named-ID table, installed sorted: every name found by bisection.
    size_t count = 0;
    const SOUI::SNamedIdEntry* ids = BrimlaNamedIds(&count);
    ASSERT_EQ(kit.NamedIdCount(), static_cast<int>(count));
    EXPECT_EQ(kit.App().Name2ID(L"_name_start"), 65535);
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(kit.App().Name2ID(ids[i].strName), ids[i].nID) << i;
    // The UI definition, the translator and the edit menu of the program.
    EXPECT_EQ(kit.App().GetString(L"title"), SOUI::SStringW(L"棱枫代理"));
    EXPECT_FALSE(kit.App().GetString(L"ver").IsEmpty());
    EXPECT_TRUE(kit.TranslatorLoaded());
    EXPECT_EQ(kit.App().GetTranslator().Tr(L"messagebox", L"retry"), SOUI::SStringW(L"重试"));
    EXPECT_TRUE(kit.EditMenuTemplate());
    // Resource lookups ignore case.
    EXPECT_TRUE(kit.App().HasResource(L"uidef:xml_init"));
}

TEST_F(KitSetup, CurrentFolderBecomesTheProgramFolder) {
    const std::filesystem::path before = std::filesystem::current_path();
    {
        KitSetupOptions options;
        options.display = KitSetupOptions::Display::kHeadless;
        CKitSetup kit(options);
        EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(dir.path()));
    }
    std::filesystem::current_path(before);
}

// What the controller asks of the window layer: a link of a layout opens as the controller opens
// pages, and a page the desktop's shell could not take shows the address box, to copy.
TEST_F(KitSetup, LinksOpenThroughTheControllerAndAnUnopenedPageShowsTheAddressBox) {
    AddLayout(L"links", R"(<SOUI size="200,100"><root>
        <link name="terms" pos="0,0" size="120,20" href="https://www.brimla.example/protocol">terms</link>
        </root></SOUI>)");
    CKitSetup& kit = Kit();
    class Unreachable : public SOUI::IUrlOpener {
    public:
        plat::DWORD Open(const SOUI::SStringW& url) override {
            tried.push_back(url);
            return plat::shell::kErrorDesktopShellUnreachable;
        }
        std::vector<SOUI::SStringW> tried;
    } shell;
    kit.App().SetUrlOpener(&shell);
    SOUI::SStringW shown;
    Driver().OnNextModal(
        [&](SOUI::SHostDialog& box) {
            shown = Driver().GetText(box, L"url_text");
            box.EndDialog(IDOK);
        },
        L"LAYOUT:XML_URLBOX");
    SOUI::SHostWnd host(L"LAYOUT:links");
    ASSERT_NE(host.Create(0), 0u);
    host.ShowWindow(SW_SHOW);
    EXPECT_TRUE(Driver().Click(host, L"terms"));
    kit.App().SetUrlOpener(nullptr);
    EXPECT_EQ(shell.tried, std::vector<SOUI::SStringW>{L"https://www.brimla.example/protocol"});
    EXPECT_EQ(shown, L"https://www.brimla.example/protocol");
    host.DestroyWindow();
}

}  // namespace
