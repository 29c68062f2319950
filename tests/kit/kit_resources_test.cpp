// Resources, UI definition, named ids, translator, image decoding.
#include <zlib.h>

#include <cstdlib>
#include <functional>
#include <string_view>

#include "kit/simg_decoder.h"
#include "kit_fixture.h"

namespace {

using namespace SOUI;
using kit_test::KitTest;
using kit_test::MakePng;

// Lookup folds ASCII letter case in both the type and the name, so all three spellings in the loop
// must find the single entry added just below.
TEST(ResProvider, LookupIgnoresCaseOfTypeAndName) {
    SResProviderMem res;
    res.Add(L"LAYOUT", L"XML_Login", "<a/>");
    std::string out;
    for (const auto& key :
         {std::make_pair(L"layout", L"xml_login"), std::make_pair(L"LAYOUT", L"XML_LOGIN"),
          std::make_pair(L"Layout", L"xml_Login")}) {
        EXPECT_TRUE(res.GetRes(key.first, key.second, &out));
        EXPECT_EQ(out, "<a/>");
    }
    // Missing a name that differs by one trailing character, or the right name under another type,
    // shows that folding case is the only leniency.
    EXPECT_FALSE(res.HasRes(L"LAYOUT", L"XML_LOGIN2"));
    EXPECT_FALSE(res.HasRes(L"PNG", L"XML_LOGIN"));
    // Only ASCII letters fold: other characters must match.
    res.Add(L"values", L"模式1", "x");
    EXPECT_TRUE(res.HasRes(L"VALUES", L"模式1"));
    // The stored name and this one differ in one non-letter character, so the lookup must miss
    // even though letter case is folded.
    EXPECT_FALSE(res.HasRes(L"VALUES", L"模式2"));
}

// Built-in resources are read where they are; one added as a string over them replaces them.
TEST(ResProvider, BuiltInResourcesAreReadWhereTheyAre) {
    // sizeof counts the terminating NUL, so the `sizeof kLayout - 1` below passes the seven bytes
    // of "<SOUI/>" without it.
    static const unsigned char kLayout[] = "<SOUI/>";
    SResProviderMem res;
    // AddStatic takes narrow type and name; the lookups below use wide strings in other letter
    // cases and must still match.
    res.AddStatic("LAYOUT", "Login", kLayout, sizeof kLayout - 1);
    std::string_view view;
    ASSERT_TRUE(res.GetBuiltInRes(L"layout", L"LOGIN", &view));
    // Pointers are compared, not contents: the view must point into kLayout itself, which shows
    // GetBuiltInRes hands out the static bytes in place.
    EXPECT_EQ(static_cast<const void*>(view.data()), static_cast<const void*>(kLayout));
    EXPECT_EQ(view.size(), sizeof kLayout - 1);
    std::string copy;
    // GetRes also serves built-in entries, as a std::string filled with their bytes.
    ASSERT_TRUE(res.GetRes(L"LAYOUT", L"Login", &copy));
    EXPECT_EQ(copy, "<SOUI/>");

    // A string resource added under the same key (here in another case) takes the key over, so
    // GetBuiltInRes then reports false while GetRes returns the new text.
    res.Add(L"LAYOUT", L"login", "<mine/>");
    EXPECT_FALSE(res.GetBuiltInRes(L"LAYOUT", L"Login", &view));
    ASSERT_TRUE(res.GetRes(L"LAYOUT", L"Login", &copy));
    EXPECT_EQ(copy, "<mine/>");
    // Adding the static bytes again takes the key back, so whichever kind was added last is the
    // one served.
    res.AddStatic("LAYOUT", "Login", kLayout, sizeof kLayout - 1);
    ASSERT_TRUE(res.GetRes(L"LAYOUT", L"Login", &copy));
    EXPECT_EQ(copy, "<SOUI/>");
    EXPECT_FALSE(res.GetBuiltInRes(L"LAYOUT", L"missing", &view));
}

// Only the first colon splits: "ICON:ICON_LOGO:32" gives type ICON and name "ICON_LOGO:32", colon
// kept. A key with no colon, or with nothing before the colon, is refused.
TEST(ResProvider, SplitKeyAtFirstColon) {
    SStringW type, name;
    EXPECT_TRUE(SplitResKey(L"ICON:ICON_LOGO:32", &type, &name));
    EXPECT_EQ(type, L"ICON");
    EXPECT_EQ(name, L"ICON_LOGO:32");
    EXPECT_FALSE(SplitResKey(L"nocolon", &type, &name));
    EXPECT_FALSE(SplitResKey(L":name", &type, &name));
}

TEST_F(KitTest, EmbeddedSystemResourcesAreThere) {
    // The system layouts are found without the test adding them, under a lower-case key here and
    // an upper-case key on the next load.
    EXPECT_TRUE(app->HasResource(L"layout:sys_xml_msgbox"));
    pugi::xml_document doc;
    EXPECT_TRUE(app->LoadXmlDocment(doc, L"LAYOUT:SYS_XML_MSGBOX"));
    // The program's providers come first.
    res.Add(L"LAYOUT", L"SYS_XML_MSGBOX", "<SOUI name=\"mine\"/>");
    // Once the fixture's provider holds the same key, loading returns its document, recognised by
    // name="mine" instead of the embedded one.
    ASSERT_TRUE(app->LoadXmlDocment(doc, L"LAYOUT:SYS_XML_MSGBOX"));
    EXPECT_STREQ(doc.document_element().attribute("name").value(), "mine");
}

// A uidef resource names other value resources by "type:name" in src attributes; adding the
// provider with that key loads fonts, strings, colours, skins and styles into the app.
TEST_F(KitTest, UiDefinitionTablesAndStyles) {
    res.Add(L"values", L"string",
            R"(<string><title value="棱枫代理"/><ver value="1.0.3.0"/></string>)");
    res.Add(L"values", L"color", R"(<color red="#ff0000" gray="#808080"/>)");
    // A 60 x 20 image; the imglist over it below declares three states, so each state is 60 / 3 =
    // 20 pixels wide.
    res.Add(L"PNG", L"sys_close", MakePng(60, 20, 0xFF112233));
    res.Add(L"values", L"skin", R"(<skin>
        <imglist name="skin_sys_close" src="PNG:sys_close" states="3"/>
        <colorrect name="TrayMenu_menu_sep" normal="#cccccc"/>
        <nosuchskin name="x"/></skin>)");
    res.Add(L"UIDEF", L"XML_INIT", R"(<uidef>
        <font face="微软雅黑" size="12"/>
        <string src="values:string"/><color src="values:color"/><skin src="values:skin"/>
        <style><class name="cls_txt_white" font="face:微软雅黑,bold:1,size:14" colorText="#FFFFFF"/></style>
        </uidef>)");
    // Registering the provider with the uidef key also loads the definition, so every string,
    // colour and skin checked below depends on this call succeeding.
    ASSERT_TRUE(app->AddResProvider(&res, L"uidef:xml_init"));
    EXPECT_EQ(app->GetString(L"title"), L"棱枫代理");
    EXPECT_EQ(app->GetString(L"ver"), L"1.0.3.0");
    Color c = 0;
    // "@color/red" is looked up in the colour table; the six-digit "#ff0000" comes back with full
    // alpha, as 0xFFFF0000.
    ASSERT_TRUE(ParseColorAttr(L"@color/red", &c));
    EXPECT_EQ(c, 0xFFFF0000u);
    ISkinObj* skin = app->GetSkin(L"skin_sys_close");
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GetStates(), 3);
    // Skin size is one state: 60 px wide split into 3 states gives 20 x 20.
    EXPECT_EQ(skin->GetSkinSize(), CSize(20, 20));
    ASSERT_NE(app->GetSkin(L"TrayMenu_menu_sep"), nullptr);
    // The unknown element nosuchskin is skipped, so only imglist and colorrect are counted.
    EXPECT_EQ(app->GetUiDef().GetSkinCount(), 2u);
    EXPECT_EQ(ResolveStringAttr(L"@string/title"), L"棱枫代理");
    // Each %name% is replaced by its string-table entry, and the text between them is kept.
    EXPECT_EQ(ResolveStringAttr(L"%title%:%ver%"), L"棱枫代理:1.0.3.0");
    // A lone percent sign and a %name% with no table entry are both left as written.
    EXPECT_EQ(ResolveStringAttr(L"100% %unknown% ok"), L"100% %unknown% ok");

    // A style's attributes come before the element's own.
    AddLayout(L"styled", R"(<SOUI size="100,100"><root>
        <text name="a" class="cls_txt_white"/>
        <text name="b" class="cls_txt_white" colorText="#000001"/></root></SOUI>)");
    SHostWnd host(L"LAYOUT:styled");
    ASSERT_NE(host.Create(0), 0u);
    // Node a takes every attribute from cls_txt_white: white text and a bold face of size 14.
    EXPECT_EQ(host.FindChildByName(L"a")->GetTextColor(0), 0xFFFFFFFFu);
    EXPECT_EQ(host.FindChildByName(L"a")->GetFont(0).size, 14);
    EXPECT_TRUE(host.FindChildByName(L"a")->GetFont(0).bold);
    // Node b sets colorText itself, which overrides the class value because the style's attributes
    // are applied first.
    EXPECT_EQ(host.FindChildByName(L"b")->GetTextColor(0), 0xFF000001u);
}

// With the sorted flag TRUE, lookup bisects the table, so the entries must already be in code-unit
// order: 'M' comes before '_', which comes before the lower-case 'r' and 's'.
TEST(NamedId, SortedTableIsBisected) {
    std::vector<SNamedIdEntry> table(4);
    auto set = [](SNamedIdEntry& e, const wchar_t* name, int id) {
        // wcsncpy copies at most 51 characters and does not terminate a name that long, so index
        // 51 is set to 0 by hand.
        std::wcsncpy(e.strName, name, 51);
        e.strName[51] = 0;
        e.nID = id;
    };
    set(table[0], L"MemberCenterClose", 65724);
    set(table[1], L"_name_start", 65535);
    set(table[2], L"radio2_1", 10000);
    set(table[3], L"start_auto", 102);
    SNamedID ids;
    ids.Init(table.data(), 4, TRUE);
    EXPECT_EQ(ids.Name2ID(L"MemberCenterClose"), 65724);
    EXPECT_EQ(ids.Name2ID(L"_name_start"), 65535);
    EXPECT_EQ(ids.Name2ID(L"start_auto"), 102);
    EXPECT_EQ(ids.Name2ID(L"radio2_1"), 10000);
    // The comparison is exact, unlike resource lookup: the same name in other letter case gives 0,
    // the same result as an absent name.
    EXPECT_EQ(ids.Name2ID(L"membercenterclose"), 0);  // exact
    EXPECT_EQ(ids.Name2ID(L"zzz"), 0);
    // ID2Name maps back from an id to its name.
    EXPECT_EQ(ids.ID2Name(102), L"start_auto");
}

// The named-id table gives a control its id through the control's name; an explicit id attribute
// takes precedence, and a name that is not in the table leaves the id at 0.
TEST_F(KitTest, NamedIdsGiveIdsToNamedControlsButExplicitIdsWin) {
    std::vector<SNamedIdEntry> table(3);
    std::wcscpy(table[0].strName, L"btn_close");
    table[0].nID = 65569;
    std::wcscpy(table[1].strName, L"radio2_1");
    table[1].nID = 65600;
    std::wcscpy(table[2].strName, L"tab_tip_main");
    table[2].nID = 65770;
    // The three names are in ascending order, as TRUE (sorted) requires for bisection.
    app->InitXmlNamedID(table.data(), 3, TRUE);
    AddLayout(L"ids", R"(<SOUI size="100,100"><root>
        <imgbtn name="btn_close"/><radio name="radio2_1" id="10000"/><text name="unlisted"/>
        </root></SOUI>)");
    SHostWnd host(L"LAYOUT:ids");
    ASSERT_NE(host.Create(0), 0u);
    EXPECT_EQ(host.FindChildByName(L"btn_close")->GetID(), 65569);
    EXPECT_EQ(host.FindChildByName(L"radio2_1")->GetID(), 10000);
    EXPECT_EQ(host.FindChildByName(L"unlisted")->GetID(), 0);
    // The id taken from the table also works for lookup by id, giving the same control as lookup
    // by name.
    EXPECT_EQ(host.FindChildByID(65569), host.FindChildByName(L"btn_close"));
}

// A language is loaded from a <language> element with one <context> of message pairs; Tr looks up
// by context and source text.
TEST(Translator, MessageBoxContext) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<language name="简体中文"><context name="messagebox">
        <message><source>ok</source><translation>确定</translation></message>
        <message><source>cancel</source><translation>取消</translation></message>
        <message><source>retry</source><translation>重试</translation></message>
        </context></language>)"));
    STranslatorMgr tr;
    auto lang = tr.CreateLang();
    ASSERT_TRUE(lang->Load(doc.document_element()));
    EXPECT_EQ(lang->GetName(), L"简体中文");
    tr.InstallLang(std::move(lang));
    EXPECT_EQ(tr.Tr(L"messagebox", L"ok"), L"确定");
    EXPECT_EQ(tr.Tr(L"messagebox", L"retry"), L"重试");
    // A context the language does not have returns the source text unchanged.
    EXPECT_EQ(tr.Tr(L"other", L"ok"), L"ok");
    // first_child is the <context> element, not a <language> element, so Load refuses it.
    EXPECT_FALSE(tr.CreateLang()->Load(doc.document_element().first_child()));
}

// The factory name must match exactly: letter case and a trailing space both make the lookup
// return null.
TEST(ImageDecoder, ChosenByExactName) {
    for (const wchar_t* name :
         {L"imgdecoder-wic", L"imgdecoder-stb", L"imgdecoder-png", L"imgdecoder-gdip"}) {
        auto f = CreateImgDecoderFactory(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f->GetName(), name);
    }
    EXPECT_EQ(CreateImgDecoderFactory(L"imgdecoder-GDIP"), nullptr);
    EXPECT_EQ(CreateImgDecoderFactory(L"ImgDecoder-gdip"), nullptr);
    EXPECT_EQ(CreateImgDecoderFactory(L"imgdecoder-gdip "), nullptr);
}

// A PNG of 8-bit samples: the colour type, its unfiltered rows (samples only), the filter type
// of each row in turn (a type outside 0 to 4 is written as it is), and the zlib data split into
// IDAT chunks of `piece` bytes with an empty chunk first. `edit` may change the zlib data.
struct PngParts {
    // Colour type as written in IHDR; 6 is RGBA.
    int colorType = 6;
    int width = 0;
    // Samples per pixel; EncodePng also uses it as the byte distance to the left neighbour.
    int channels = 4;
    std::vector<std::vector<unsigned char>> rows;
    // Together with palette, trns is written only when non-empty; trns gives alpha for the first
    // palette entries in order.
    std::vector<unsigned char> palette;  // RGB triples
    std::vector<unsigned char> trns;
};

// Paeth prediction picks whichever of left (a), above (b) and upper-left (c) is nearest to p = a +
// b - c, with ties going to a, then b. Example: a=10, b=20, c=15 gives p=15 with distances 5, 5
// and 0, so c.
int PaethPredictor(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// The chunk length is big-endian and counts only the data; the CRC-32 covers the type and the
// data, but not the length field.
void PutPngChunk(std::string& png, const std::string& type, const std::string& data) {
    auto be32 = [&png](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(static_cast<char>(v >> shift));
    };
    be32(static_cast<uint32_t>(data.size()));
    const std::string body = type + data;
    png += body;
    be32(static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// The rows are filtered into one buffer, each row led by its filter byte, then compressed with
// zlib; after the optional edit, the chunks are written in this order: IHDR, PLTE, tRNS, an empty
// IDAT, the data IDATs, then IEND.
std::string EncodePng(const PngParts& parts, const std::vector<int>& filters, size_t piece,
                      const std::function<void(std::string&)>& edit = nullptr) {
    std::string raw;
    const size_t bpp = static_cast<size_t>(parts.channels);
    for (size_t y = 0; y < parts.rows.size(); ++y) {
        // Filter types cycle through the list: with {4, 3, 2, 1, 0} each of the four rows gets its
        // own type, and {4, 4, 4, 5} puts 5 on the last row only.
        const int type = filters[y % filters.size()];
        raw.push_back(static_cast<char>(type));
        const std::vector<unsigned char>& cur = parts.rows[y];
        const std::vector<unsigned char> zero(cur.size(), 0);
        // For the first row the row above is taken as all zeros, as PNG defines.
        const std::vector<unsigned char>& up = y > 0 ? parts.rows[y - 1] : zero;
        for (size_t i = 0; i < cur.size(); ++i) {
            // The left and upper-left neighbours are `bpp` bytes back, the same channel of the
            // previous pixel; for the first pixel of a row they count as 0.
            const int a = i >= bpp ? cur[i - bpp] : 0;
            const int b = up[i];
            const int c = i >= bpp ? up[i - bpp] : 0;
            // Type 0, and any type outside 1 to 4 such as the faulty 5, predicts 0, so that row's
            // samples are written as they are.
            const int predicted = type == 1   ? a
                                  : type == 2 ? b
                                  : type == 3 ? (a + b) / 2
                                  : type == 4 ? PaethPredictor(a, b, c)
                                              : 0;
            // The filtered byte is the sample minus the prediction, modulo 256: a sample of 5 with
            // a prediction of 200 gives 61.
            raw.push_back(static_cast<char>((cur[i] - predicted) & 0xFF));
        }
    }
    // compressBound gives a buffer large enough for any input; compress then sets len to the real
    // size, and z is cut down to it.
    uLongf len = compressBound(static_cast<uLong>(raw.size()));
    std::string z(len, '\0');
    compress(reinterpret_cast<Bytef*>(&z[0]), &len, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    z.resize(len);
    // The edit changes the complete zlib stream, header and check value included, before it is
    // split into chunks.
    if (edit)
        edit(z);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    for (uint32_t v :
         {static_cast<uint32_t>(parts.width), static_cast<uint32_t>(parts.rows.size())})
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr.push_back(static_cast<char>(v >> shift));
    // Bit depth 8, the colour type, then 0 for compression, filter and interlace; IHDR data is 13
    // bytes in all.
    ihdr += std::string{8, static_cast<char>(parts.colorType), 0, 0, 0};
    PutPngChunk(png, "IHDR", ihdr);
    if (!parts.palette.empty())
        PutPngChunk(png, "PLTE", std::string(parts.palette.begin(), parts.palette.end()));
    if (!parts.trns.empty())
        PutPngChunk(png, "tRNS", std::string(parts.trns.begin(), parts.trns.end()));
    // An empty IDAT comes first, so a decoder must accept a zero-length data chunk; when the edit
    // clears the stream, this is the only IDAT.
    PutPngChunk(png, "IDAT", "");
    // The stream is cut every `piece` bytes, and the last chunk may be shorter; with a piece of 1
    // every byte gets its own chunk.
    for (size_t at = 0; at < z.size(); at += piece)
        PutPngChunk(png, "IDAT", z.substr(at, piece));
    PutPngChunk(png, "IEND", "");
    return png;
}

// A 5 x 4 image of the colour type with varied samples, and the pixels it stands for.
PngParts MakePngParts(int colorType, std::vector<uint32_t>* expected) {
    PngParts parts;
    parts.colorType = colorType;
    parts.width = 5;
    // Colour type 4 is grey plus alpha (2 samples); types 0 and 3 have one sample, grey or a
    // palette index.
    parts.channels = colorType == 6 ? 4 : colorType == 2 ? 3 : colorType == 4 ? 2 : 1;
    if (colorType == 3) {
        parts.palette = {10, 20, 30, 200, 100, 50, 0, 255, 0, 90, 90, 90};
        // Only indices 0 and 1 have tRNS entries (alpha 0 and 128); indices 2 and 3 fall back to
        // 255.
        parts.trns = {0, 128};  // entries 2 and 3 opaque
    }
    expected->clear();
    for (int y = 0; y < 4; ++y) {
        std::vector<unsigned char> row;
        for (int x = 0; x < parts.width; ++x) {
            unsigned char s[4];
            for (int c = 0; c < parts.channels; ++c)
                s[c] = static_cast<unsigned char>((x * 37 + y * 91 + c * 53 + x * y * 11) % 256);
            if (colorType == 3)
                s[0] = static_cast<unsigned char>((x + 2 * y) % 4);
            row.insert(row.end(), s, s + parts.channels);
            switch (colorType) {
                case 6:
                    expected->push_back(MakeArgb(s[3], s[0], s[1], s[2]));
                    break;
                case 2:
                    expected->push_back(MakeArgb(255, s[0], s[1], s[2]));
                    break;
                case 0:
                    expected->push_back(MakeArgb(255, s[0], s[0], s[0]));
                    break;
                case 4:
                    // The grey sample fills red, green and blue, and the second sample is the
                    // alpha.
                    expected->push_back(MakeArgb(s[1], s[0], s[0], s[0]));
                    break;
                default: {
                    const unsigned char* rgb = &parts.palette[s[0] * 3u];
                    // Indices past the end of trns are opaque, matching the rule in the decoder
                    // under test.
                    const BYTE alpha = s[0] < parts.trns.size() ? parts.trns[s[0]] : 255;
                    expected->push_back(MakeArgb(alpha, rgb[0], rgb[1], rgb[2]));
                }
            }
        }
        parts.rows.push_back(row);
    }
    return parts;
}

// Every colour type is checked against each filter set and against IDAT pieces of 4096 (one
// chunk), 7 and 1 byte, so the decoder must join data across chunk boundaries.
TEST(ImageDecoder, PngFilterTypesColourTypesAndSplitData) {
    const std::vector<std::vector<int>> filterSets = {{0}, {1}, {2}, {3}, {4}, {4, 3, 2, 1, 0}};
    for (int colorType : {6, 2, 0, 4, 3}) {
        std::vector<uint32_t> expected;
        const PngParts parts = MakePngParts(colorType, &expected);
        for (const std::vector<int>& filters : filterSets) {
            for (size_t piece : {size_t{4096}, size_t{7}, size_t{1}}) {
                SCOPED_TRACE("colour type " + std::to_string(colorType) + ", filters from " +
                             std::to_string(filters.front()) + ", pieces of " +
                             std::to_string(piece));
                SAutoRefPtr<SBitmap> bmp = DecodePng(EncodePng(parts, filters, piece));
                ASSERT_TRUE(bmp);
                ASSERT_EQ(bmp->Size(), CSize(5, 4));
                for (int i = 0; i < 20; ++i)
                    EXPECT_EQ(bmp->GetPixel(i % 5, i / 5), expected[static_cast<size_t>(i)]) << i;
            }
        }
    }
}

TEST(ImageDecoder, PngWithFaultyImageDataIsRefused) {
    std::vector<uint32_t> expected;
    const PngParts parts = MakePngParts(6, &expected);
    const std::vector<int> paeth = {4};
    // This baseline must decode, so each refusal below comes from its edit alone.
    ASSERT_TRUE(DecodePng(EncodePng(parts, paeth, 7)));
    struct Fault {
        const char* name;
        std::vector<int> filters;
        std::function<void(std::string&)> edit;
    };
    const std::vector<Fault> faults = {
        {"an unknown filter type in the last row", {4, 4, 4, 5}, nullptr},
        {"the data cut short", paeth, [](std::string& z) { z.resize(z.size() - 9); }},
        {"a wrong check value", paeth, [](std::string& z) { z.back() ^= 0x01; }},
        {"no data", paeth, [](std::string& z) { z.clear(); }},
    };
    for (const Fault& fault : faults)
        for (size_t piece : {size_t{4096}, size_t{3}})
            EXPECT_FALSE(DecodePng(EncodePng(parts, fault.filters, piece, fault.edit)))
                << fault.name << ", pieces of " << piece;
    // A row more than the header says.
    PngParts longer = parts;
    longer.rows.push_back(parts.rows.back());
    std::string png = EncodePng(longer, paeth, 4096);
    // Offset 23 is 8 (signature) + 4 (length) + 4 (type) + 7: the low byte of the big-endian
    // height, so 5 becomes 4.
    png[23] = 4;  // the header's height (low byte) back to 4
    // The 17 bytes from offset 12 are the IHDR type and its 13 data bytes, the span the CRC
    // covers; the new CRC replaces bytes 29 to 32, big-endian.
    const std::string header = png.substr(12, 17);
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(header.data()), static_cast<uInt>(header.size())));
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    EXPECT_FALSE(DecodePng(png));
}

// An image larger than the decoder's blocks, its check value over many thousand bytes, and the
// zlib headers zlib itself refuses.
TEST(ImageDecoder, LargePngAndTheZlibHeader) {
    // Each 300-pixel RGBA row is 1200 bytes plus its filter byte, so the filtered data is 61 *
    // 1201 = 73261 bytes before compression.
    PngParts parts;
    parts.width = 300;
    std::vector<uint32_t> expected;
    for (int y = 0; y < 61; ++y) {
        std::vector<unsigned char> row;
        for (int x = 0; x < parts.width; ++x) {
            unsigned char s[4];
            for (int c = 0; c < 4; ++c)
                s[c] = static_cast<unsigned char>((x * 37 + y * 91 + c * 53 + x * y * 11) % 256);
            row.insert(row.end(), s, s + 4);
            expected.push_back(MakeArgb(s[3], s[0], s[1], s[2]));
        }
        parts.rows.push_back(row);
    }
    const std::vector<int> filters = {0, 1, 2, 3, 4};
    SAutoRefPtr<SBitmap> bmp = DecodePng(EncodePng(parts, filters, 5000));
    ASSERT_TRUE(bmp);
    ASSERT_EQ(bmp->Size(), CSize(300, 61));
    // Every seventh pixel is checked, enough to span all 61 rows.
    for (size_t i = 0; i < expected.size(); i += 7)
        ASSERT_EQ(bmp->GetPixel(static_cast<int>(i % 300), static_cast<int>(i / 300)), expected[i])
            << i;
    // A header of the given first byte and flags, its check bits made to fit.
    auto header = [](unsigned char cmf, unsigned char flags) {
        return [cmf, flags](std::string& z) {
            unsigned char flg = flags;
            flg = static_cast<unsigned char>(flg + (31 - ((cmf << 8) | flg) % 31) % 31);
            z[0] = static_cast<char>(cmf);
            z[1] = static_cast<char>(flg);
        };
    };
    const struct {
        const char* name;
        std::function<void(std::string&)> edit;
    } faults[] = {
        {"a wrong check value", [](std::string& z) { z[z.size() - 3] ^= 0x40; }},
        {"the check value cut short", [](std::string& z) { z.resize(z.size() - 2); }},
        {"a window over 32 KiB", header(0x88, 0x80)},
        {"a preset dictionary", header(0x78, 0xA0)},
        {"another method", header(0x77, 0x80)},
        {"a header that does not check", [](std::string& z) { z[1] ^= 0x01; }},
    };
    for (const auto& fault : faults)
        for (size_t piece : {size_t{5000}, size_t{1}})
            EXPECT_FALSE(DecodePng(EncodePng(parts, filters, piece, fault.edit)))
                << fault.name << ", pieces of " << piece;
    // A header that names a smaller window than zlib's largest is taken, as zlib takes it.
    EXPECT_TRUE(DecodePng(EncodePng(parts, filters, 5000, header(0x68, 0x80))));
}

TEST(ImageDecoder, PngPixelsAndBadInput) {
    const std::vector<uint32_t> px = {0xFF000000, 0x80FF0000, 0x00000000,
                                      0xFF00FF00, 0xFFFFFFFF, 0x40123456};
    // Alpha values of 0x80, 0x00 and 0x40 read back exactly as given, colour bits included.
    SAutoRefPtr<SBitmap> bmp = DecodePng(kit_test::MakePng(3, 2, px));
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->Size(), CSize(3, 2));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bmp->GetPixel(i % 3, i / 3), px[static_cast<size_t>(i)]) << i;
    std::string broken = kit_test::MakePng(3, 2, px);
    // Dropping the last 20 bytes leaves the file incomplete, so it must fail as a whole instead of
    // giving a partial image.
    broken.resize(broken.size() - 20);
    EXPECT_FALSE(DecodePng(broken));
    EXPECT_FALSE(DecodePng("not a png"));
    // A GIF gives its size.
    const std::string gif = std::string("GIF89a") + std::string("\x0a\x00\x05\x00", 4);
    SAutoRefPtr<SBitmap> g = DecodeGifFirstFrameSize(gif);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Size(), CSize(10, 5));
}

TEST_F(KitTest, LoadImageByKeyWithIconSize) {
    res.Add(L"ICON", L"ICON_LOGO", MakePng(32, 32, 0xFFFFFFFF));
    SAutoRefPtr<IBitmap> icon = app->LoadImage(L"ICON_LOGO:32");
    // By SplitResKey's first-colon rule this key reads as type "ICON_LOGO" and name "32", so
    // nothing is found.
    EXPECT_FALSE(icon);  // a bare name is no key
    icon = app->LoadImage(L"icon:ICON_LOGO:32");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->Width(), 32);
    // The source key is kept as given, lower-case type and size suffix included.
    EXPECT_EQ(icon->GetSourceKey(), L"icon:ICON_LOGO:32");
    EXPECT_FALSE(app->LoadImage(L"PNG:missing"));
}

}  // namespace
