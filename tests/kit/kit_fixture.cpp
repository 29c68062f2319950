/*
 * Provides the shared test support: a minimal PNG encoder for image fixtures, registration of the
 * program's extra window and skin classes, and the KitTest lifecycle. SetUp builds a fresh
 * application for each test, registers the classes, adds the resource provider, switches to a fake
 * clock and only then builds the UI driver on the application. TearDown releases the driver before
 * the application it was built on.
 */
#include "kit_fixture.h"

#include <zlib.h>

namespace kit_test {

using namespace SOUI;

namespace {

// Writes v most significant byte first, as PNG requires; 300 (0x12C) becomes 00 00 01 2C.
void PutBe32(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

// The length counts the data only, while the CRC32 covers the four type bytes plus the data. type
// must therefore point at four or more characters.
void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutBe32(out, static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    PutBe32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                             static_cast<uInt>(body.size()))));
}

}  // namespace

// argb must hold w*h pixels in row-major order. Each row starts with filter byte 0, and each pixel
// is reordered from ARGB to RGBA bytes; 0x80FF0000 becomes FF 00 00 80. All rows go into a single
// IDAT chunk.
std::string MakePng(int w, int h, const std::vector<uint32_t>& argb) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    PutBe32(ihdr, static_cast<uint32_t>(w));
    PutBe32(ihdr, static_cast<uint32_t>(h));
    // Bit depth 8, colour type 6 (RGBA), then compression 0, filter 0 and no interlace.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
    PutChunk(png, "IHDR", ihdr);
    std::string raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);  // filter none
        for (int x = 0; x < w; ++x) {
            const uint32_t p = argb[static_cast<size_t>(y * w + x)];
            raw.push_back(static_cast<char>(p >> 16));
            raw.push_back(static_cast<char>(p >> 8));
            raw.push_back(static_cast<char>(p));
            raw.push_back(static_cast<char>(p >> 24));
        }
    }
    // The buffer is sized to zlib's worst case, then cut to the length that compress writes back
    // into len.
    uLongf len = compressBound(static_cast<uLong>(raw.size()));
    std::string z(len, '\0');
    compress(reinterpret_cast<Bytef*>(&z[0]), &len, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    z.resize(len);
    PutChunk(png, "IDAT", z);
    PutChunk(png, "IEND", "");
    return png;
}

// Builds a solid w by h image of one colour.
std::string MakePng(int w, int h, uint32_t fill) {
    return MakePng(w, h, std::vector<uint32_t>(static_cast<size_t>(w * h), fill));
}

void RegisterProgramKitClasses(SApplication& app) {
    app.RegisterObjFactory(TplSObjectFactory<SSkinGif>());
    app.RegisterObjFactory(TplSObjectFactory<SGifPlayer>());
    app.RegisterObjFactory(TplSObjectFactory<SRadioBox2>());
    app.RegisterObjFactory(TplSObjectFactory<SCheckBox2>());
    app.RegisterObjFactory(TplSObjectFactory<SSkinVScrollbar>());
    app.RegisterObjFactory(TplSObjectFactory<SRadioGroup>());
    app.RegisterObjFactory(TplSObjectFactory<SImgCanvas>());
    app.RegisterObjFactory(TplSObjectFactory<SToggleEx>());
    app.RegisterObjFactory(TplSObjectFactory<SMutexToggle>());
    app.RegisterObjFactory(TplSObjectFactory<SItemEx>());
    app.RegisterObjFactory(TplSObjectFactory<SToolbox>());
    app.RegisterObjFactory(TplSObjectFactory<SStars>());
    app.RegisterObjFactory(TplSObjectFactory<SEditEx>());
    app.RegisterObjFactory(TplSObjectFactory<SWndCanvas>());
    app.RegisterObjFactory(TplSObjectFactory<SScrollText>());
    app.RegisterObjFactory(TplSObjectFactory<SIECtrl>());
    app.RegisterObjFactory(TplSObjectFactory<SLink>());
    app.RegisterObjFactory(TplSObjectFactory<SShellNotifyIcon>());
}

void KitTest::SetUp() {
    app = std::make_unique<SApplication>();
    RegisterProgramKitClasses(*app);
    app->AddResProvider(&res, nullptr);
    app->SetModalWatchdog(5000);
    // Points into the application's fake clock, so it is valid only until TearDown resets app.
    clock = &app->UseFakeClock();
    driver = std::make_unique<SUiDriver>(*app);
}

void KitTest::TearDown() {
    driver.reset();
    app.reset();
}

// A failed parse ends this function through ASSERT_TRUE, leaving the UI definition untouched.
void KitTest::LoadUiDef(const std::string& xml) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    app->GetUiDef().Load(doc.document_element());
}

}  // namespace kit_test
