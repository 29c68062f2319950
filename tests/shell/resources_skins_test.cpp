// The skin table over the embedded images, and the UI definition the kit loads.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "brimla_version.h"
#include "common/app_version.h"
#include "kit/kit.h"
#include "kit/sdl/sraster_render_target.h"
#include "kit/simg_decoder.h"
#include "kit/sricheditmenu.h"
#include "kit/sskin.h"
#include "res/program_resources.h"
#include "resources_fixture.h"

namespace {

using resources_test::LoadXml;
using resources_test::PngSize;
using resources_test::Resource;

// The number of frames of a GIF (image descriptors after a graphic control block).
int GifFrames(const std::string& bytes) {
    int frames = 0;
    // A graphic control extension is 21 F9 04, four data bytes and a 00 terminator, so an image
    // descriptor (0x2C) directly following it sits at at + 8; the bound check keeps that read
    // inside the bytes.
    for (size_t at = bytes.find("\x21\xF9\x04"); at != std::string::npos;
         at = bytes.find("\x21\xF9\x04", at + 3))
        if (at + 8 < bytes.size() && bytes[at + 8] == '\x2C')
            ++frames;
    return frames;
}

TEST(ProgramSkins, EverySkinResolvesToAnEmbeddedImageWithItsStates) {
    pugi::xml_document doc;
    ASSERT_TRUE(LoadXml("values:skin", &doc));
    std::map<std::string, int> byClass;
    std::set<std::string> names;
    for (pugi::xml_node skin : doc.document_element().children()) {
        // Text and other non-element children of the table are not skins.
        if (skin.type() != pugi::node_element)
            continue;
        const std::string cls = skin.name();
        const std::string name = skin.attribute("name").value();
        SCOPED_TRACE(cls + " " + name);
        ++byClass[cls];
        EXPECT_TRUE(names.insert(name).second) << "skin named twice";
        // A skin without a states attribute counts as having one state.
        const int states = skin.attribute("states").as_int(1);
        // These classes draw from one PNG named by src.
        if (cls == "imglist" || cls == "imgframe" || cls == "scrollbar" || cls == "vscrollbar") {
            const std::string bytes = Resource(skin.attribute("src").value());
            int w = 0, h = 0;
            // ASSERT ends the test at the first skin whose src is missing or is not a PNG.
            ASSERT_TRUE(PngSize(bytes, &w, &h)) << skin.attribute("src").value();
            ASSERT_GT(states, 0);
            // States lie side by side (stacked for the vertical scroll bar), whole pixels each.
            const int along = cls == "vscrollbar" ? h : w;
            // An imglist of 3 states on a 60 px wide image gives 20 px a state; a 61 px image
            // would leave a remainder and fail.
            EXPECT_EQ(along % states, 0) << along << " px for " << states << " states";
            EXPECT_TRUE(SOUI::DecodePng(bytes));
            if (cls == "imgframe") {
                // The nine-patch margins fit into one state.
                int l = 0, t = 0, r = 0, b = 0;
                ASSERT_EQ(
                    std::sscanf(skin.attribute("margin").value(), "%d,%d,%d,%d", &l, &t, &r, &b),
                    4);
                // Left plus right must be narrower than one state, and top plus bottom lower than
                // the image: 90 px with 3 states gives 30 px a state, so left and right margins of
                // 14 and 14 pass while 15 and 15 fail.
                EXPECT_LT(l + r, w / states);
                EXPECT_LT(t + b, h);
            }
        } else if (cls == "gsimglist") {
            // imglist holds ';'-separated resource keys, each of which must be a PNG, so
            // "PNG:a;PNG:b" counts 2. Because the loop runs while start <= size, a trailing ';' or
            // an empty attribute yields an empty key that fails PngSize.
            std::string list = skin.attribute("imglist").value();
            int count = 0;
            for (size_t start = 0; start <= list.size();) {
                size_t end = list.find(';', start);
                if (end == std::string::npos)
                    end = list.size();
                int w = 0, h = 0;
                EXPECT_TRUE(PngSize(Resource(list.substr(start, end - start)), &w, &h))
                    << list.substr(start, end - start);
                ++count;
                start = end + 1;
            }
            // Each listed image is one state of the skin.
            EXPECT_EQ(count, states);
        } else if (cls == "gif") {
            const std::string bytes = Resource(skin.attribute("src").value());
            // Only a file with the GIF89a signature passes, not GIF87a.
            ASSERT_EQ(bytes.compare(0, 6, "GIF89a"), 0);
            // The connecting animation really moves.
            EXPECT_GT(GifFrames(bytes), 1);
        } else {
            // Every other class must be colorrect, so an unexpected class fails here as well as in
            // the totals.
            EXPECT_EQ(cls, "colorrect");
        }
    }
    // The totals cover every skin in the table, 157 in all; adding or removing a skin means
    // changing its class's count.
    const std::map<std::string, int> expected = {
        {"imglist", 132}, {"imgframe", 19}, {"gsimglist", 2}, {"colorrect", 1},
        {"gif", 1},       {"scrollbar", 1}, {"vscrollbar", 1}};
    EXPECT_EQ(byClass, expected);
    // A spot check of individual skin names on top of the per-class totals.
    for (const char* name :
         {"skin_sys_close", "skin_traymenu_icons", "skin_close", "skin_mini", "skin_backbox",
          "skin_backbox_CF", "reg_border", "skin_main_gif", "TrayMenu_menu_sep", "skin_okbtn1",
          "skin_cencelbtn", "skin_popupwnd_bg", "skin_notice_btn", "skin_combox_border"})
        EXPECT_TRUE(names.count(name)) << name;
}

TEST(ProgramSkins, StateCountsTheKitReads) {
    pugi::xml_document doc;
    ASSERT_TRUE(LoadXml("values:skin", &doc));
    const pugi::xml_node table = doc.document_element();
    // as_int gives 0 when the skin or its states attribute is missing, so an absent skin fails its
    // check.
    auto states = [&](const char* name) {
        return table.find_child_by_attribute("name", name).attribute("states").as_int();
    };
    EXPECT_EQ(states("skin_sys_close"), 3);
    EXPECT_EQ(states("skin_traymenu_icons"), 9);
    EXPECT_EQ(states("skin_vscrollbar"), 3);
    EXPECT_EQ(states("skin_close"), 6);
    EXPECT_EQ(states("skin_mini"), 6);
    // Check boxes: four plain states, then the four checked ones.
    EXPECT_EQ(states("skin_login_check"), 8);
    EXPECT_EQ(states("skin_check_opt"), 8);
    EXPECT_EQ(states("skin_tipbox_btn_again"), 4);
}

class ProgramUiDef : public ::testing::Test {
protected:
    // res is filled before the application is created, then handed to it together with the key of
    // the UI definition, written here in lower case.
    void SetUp() override {
        BrimlaRegisterProgramResources(res);
        app = std::make_unique<SOUI::SApplication>();
        ASSERT_TRUE(app->AddResProvider(&res, L"uidef:xml_init"));
    }
    // Declared before app, res is destroyed after it, so the provider outlives the application
    // that holds a pointer to it.
    SOUI::SResProviderMem res;
    std::unique_ptr<SOUI::SApplication> app;
};

TEST_F(ProgramUiDef, LoadsStringsColoursStylesAndSkins) {
    // After SetUp the UI definition's strings, colours, styles, default font and skins must all be
    // reachable through the application.
    EXPECT_EQ(app->GetString(L"title"), L"棱枫代理");
    // One version number: the kit string is the program's version record.
    EXPECT_EQ(app->GetString(L"ver"), GetAppVersionText());
    EXPECT_EQ(GetAppVersionText(), SOUI::SStringW(BRIMLA_VERSION_WTEXT));
    for (const wchar_t* colour : {L"red", L"green", L"blue", L"white", L"gray"}) {
        SOUI::Color c = 0;
        // Only that each colour name resolves is checked, not its value.
        EXPECT_TRUE(app->GetUiDef().GetColor(colour, &c)) << colour;
    }
    // The shared style classes with their attributes.
    struct Attr {
        const wchar_t* cls;
        const char* name;
        const char* value;
    };
    const Attr styles[] = {
        {L"normalbtn", "colorText", "#385e8b"},
        {L"normalbtn", "colorTextDisable", "#91a7c0"},
        {L"normalbtn", "textMode", "0x25"},
        {L"normalbtn", "cursor", "hand"},
        {L"normalbtn", "margin-x", "0"},
        {L"cls_btn_weblink", "cursor", "hand"},
        {L"cls_btn_weblink", "colorText", "#1e78d5"},
        {L"cls_btn_weblink", "colorTextHover", "#1e78d5"},
        {L"cls_btn_weblink", "font", "italic:1"},
        {L"cls_btn_weblink", "fontHover", "underline:1,italic:1"},
        {L"cls_edit", "ncSkin", "skin_combox_border"},
        {L"cls_edit", "margin-x", "6"},
        {L"cls_edit", "margin-y", "2"},
        {L"cls_edit1", "ncSkin", "skin_combox_border1"},
        {L"cls_edit1", "margin-x", "3"},
        {L"cls_edit1", "margin-y", "3"},
        {L"cls_txt_white", "font", "face:微软雅黑,bold:1,size:14"},
        {L"cls_txt_white", "colorText", "#FFFFFF"},
    };
    // Styles come back as XML nodes, and each listed attribute must carry exactly the given text.
    for (const Attr& a : styles) {
        const pugi::xml_node style = app->GetUiDef().GetStyle(a.cls);
        SCOPED_TRACE(a.name);
        ASSERT_TRUE(style);
        EXPECT_STREQ(style.attribute(a.name).value(), a.value);
    }
    EXPECT_EQ(app->GetUiDef().GetDefFont().face, L"微软雅黑");
    EXPECT_EQ(app->GetUiDef().GetDefFont().size, 12);
    SOUI::ISkinObj* close = app->GetSkin(L"skin_sys_close");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetStates(), 3);
    // Only a positive width is checked for the close skin; the tray icons' size is checked exactly
    // below.
    EXPECT_GT(close->GetSkinSize().cx, 0);
    SOUI::ISkinObj* tray = app->GetSkin(L"skin_traymenu_icons");
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->GetSkinSize(), SOUI::CSize(16, 16));
}

// The framed skins (edit frames, outlined and secondary buttons) that layouts draw at other sizes
// than their images: at every size each state keeps its four 1 px edge lines, crisp and at the
// edges, as the skin draws them at its own size.
TEST_F(ProgramUiDef, FramedSkinsKeepTheirEdgeLinesAtOtherSizes) {
    const wchar_t* const framed[] = {L"skin_combox_border",
                                     L"skin_combox_border1",
                                     L"skin_infor_bg_btn",
                                     L"skin_send_auth_code",
                                     L"skin_send_auth_code_reg",
                                     L"skin_tipbox_btn_again",
                                     L"skin_infor_set_edit_miao",
                                     L"skin_main_one_key_IP_btn",
                                     L"skin_combox_frame_MemberCenter",
                                     L"reg_border"};
    // Width and height added to the image's: narrower, lower, wider, higher and much larger.
    const SOUI::CSize deltas[] = {{-16, 0}, {0, -2}, {-24, -4}, {8, 0}, {0, 4}, {120, 8}};
    SOUI::SRasterRenderFactory raster;
    for (const wchar_t* name : framed) {
        SOUI::ISkinObj* skin = app->GetSkin(name);
        ASSERT_NE(skin, nullptr) << std::wstring(name);
        // Each state is first drawn at the skin's own size as the reference.
        const SOUI::CSize own = skin->GetSkinSize();
        for (int state = 0; state < skin->GetStates(); ++state) {
            auto ref = raster.CreateRasterTarget(own);
            ref->DrawSkin(skin, SOUI::CRect(0, 0, own.cx, own.cy), state, 255);
            const SOUI::SBitmap& r = ref->Pixels();
            // Each delta changes one or both dimensions away from the skin's own size.
            for (const SOUI::CSize& d : deltas) {
                const SOUI::CSize size(own.cx + d.cx, own.cy + d.cy);
                SCOPED_TRACE(testing::Message() << std::wstring(name) << " state " << state
                                                << " at " << size.cx << "x" << size.cy);
                auto rt = raster.CreateRasterTarget(size);
                rt->DrawSkin(skin, SOUI::CRect(0, 0, size.cx, size.cy), state, 255);
                const SOUI::SBitmap& p = rt->Pixels();
                // Each edge line and the pixel inside it, half-way along the edge.
                for (int i = 0; i < 2; ++i) {
                    EXPECT_EQ(p.GetPixel(size.cx / 2, i), r.GetPixel(own.cx / 2, i)) << "top " << i;
                    EXPECT_EQ(p.GetPixel(size.cx / 2, size.cy - 1 - i),
                              r.GetPixel(own.cx / 2, own.cy - 1 - i))
                        << "bottom " << i;
                    EXPECT_EQ(p.GetPixel(i, size.cy / 2), r.GetPixel(i, own.cy / 2))
                        << "left " << i;
                    EXPECT_EQ(p.GetPixel(size.cx - 1 - i, size.cy / 2),
                              r.GetPixel(own.cx - 1 - i, own.cy / 2))
                        << "right " << i;
                }
            }
        }
    }
}

TEST_F(ProgramUiDef, IconsAndTranslatorAndEditMenu) {
    EXPECT_TRUE(app->LoadImage(L"ICON:ICON_LOGO:32"));
    EXPECT_TRUE(app->LoadImage(L"ICON:LOGO_ICON_16"));
    EXPECT_TRUE(app->LoadImage(L"IMG:traymenu_icons"));
    pugi::xml_document lang;
    ASSERT_TRUE(app->LoadXmlDocment(lang, L"translator:lang_cn"));
    SOUI::SLang cn;
    // SLang loads from the translator document's root element.
    ASSERT_TRUE(cn.Load(lang.document_element()));
    EXPECT_EQ(cn.GetName(), L"简体中文");
    SOUI::SStringW out;
    for (const auto& [src, dst] : {std::pair<const wchar_t*, const wchar_t*>{L"ok", L"确定"},
                                   {L"cancel", L"取消"},
                                   {L"retry", L"重试"}}) {
        // Translations are looked up in the messagebox context.
        ASSERT_TRUE(cn.Tr(L"messagebox", src, &out)) << src;
        EXPECT_EQ(out, dst);
    }
    pugi::xml_document menu;
    ASSERT_TRUE(app->LoadXmlDocment(menu, L"LAYOUT:XML_EDITMENU"));
    EXPECT_STREQ(menu.document_element().name(), "editmenu");
    // The edits' menu: its item ids are the commands the kit's edit carries out.
    std::vector<std::pair<unsigned, std::string>> items;
    // Only item children are read, in document order, each as its numeric id and its text.
    for (pugi::xml_node item : menu.document_element().children("item"))
        items.emplace_back(item.attribute("id").as_uint(), item.text().get());
    const std::vector<std::pair<unsigned, std::string>> expected = {
        {SOUI::SRicheditMenuDef::kCut, "剪切"},
        {SOUI::SRicheditMenuDef::kCopy, "复制"},
        {SOUI::SRicheditMenuDef::kPaste, "粘贴"},
        {SOUI::SRicheditMenuDef::kDelete, "删除"},
        {SOUI::SRicheditMenuDef::kSelectAll, "全选"}};
    // Order matters: the menu must list the five commands in exactly this sequence.
    EXPECT_EQ(items, expected);
}

}  // namespace
