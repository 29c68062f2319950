#include "controls_fixture.h"

#include <cstdlib>

#include "kit/sdl/ssdl_backend.h"
#include "kit/sdl/ssdl_image.h"

namespace ctrls_test {

using namespace SOUI;

std::string Png(int w, int h, const std::function<uint32_t(int x, int y)>& fn) {
    SAutoRefPtr<SBitmap> bmp = SBitmap::Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp->SetPixel(x, y, fn(x, y));
    std::string out;
    EXPECT_TRUE(EncodePng(*bmp, &out));
    return out;
}

void ShellUiTest::SetUp() {
    KitSetupOptions options;
    options.display = KitSetupOptions::Display::kOffscreen;
    options.setCurrentDir = false;
    options.extraResources = &res;
    kit = std::make_unique<CKitSetup>(options);
    ASSERT_NE(kit->Sdl(), nullptr) << "SDL's offscreen driver did not start";
    app = &kit->App();
    app->UseFakeClock();
    driver = std::make_unique<SUiDriver>(*app);
}

void ShellUiTest::TearDown() {
    driver.reset();
    app = nullptr;
    kit.reset();
}

void ShellUiTest::LoadUiDef(const std::string& xml) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    app->GetUiDef().Load(doc.document_element());
}

std::unique_ptr<SHostWnd> ShellUiTest::Open(const wchar_t* layout) {
    auto host = std::make_unique<SHostWnd>(layout);
    EXPECT_NE(host->Create(0, 100, 80), 0u);
    host->ShowWindow(SW_SHOW);
    driver->PumpIdle();
    return host;
}

SAutoRefPtr<SBitmap> ShellUiTest::Shot(const SHostWnd& host) {
    return kit->Sdl()->Snapshot(host.GetHostHwnd());
}

::testing::AssertionResult MatchesGolden(const SBitmap& shot, const std::string& name,
                                         int tolerance) {
    const std::string golden = std::string(BRIMLA_SOURCE_DIR) + "/tests/shell/golden/" + name;
    const char* update = std::getenv("BRIMLA_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        if (!SavePng(shot, golden))
            return ::testing::AssertionFailure() << "cannot write " << golden;
        return ::testing::AssertionSuccess();
    }
    const std::string actual = std::string(BRIMLA_BINARY_DIR) + "/shell_actual_" + name;
    SAutoRefPtr<SBitmap> want = LoadImageFile(golden);
    if (!want) {
        SavePng(shot, actual);
        return ::testing::AssertionFailure()
               << "no golden image " << golden << " (BRIMLA_UPDATE_GOLDEN=1 writes it)";
    }
    if (want->Width() != shot.Width() || want->Height() != shot.Height()) {
        SavePng(shot, actual);
        return ::testing::AssertionFailure()
               << "size " << shot.Width() << "x" << shot.Height() << ", golden " << want->Width()
               << "x" << want->Height() << "; this run's image: " << actual;
    }
    int bad = 0;
    for (int y = 0; y < shot.Height(); ++y)
        for (int x = 0; x < shot.Width(); ++x) {
            const uint32_t a = shot.GetPixel(x, y);
            const uint32_t b = want->GetPixel(x, y);
            for (int shift = 0; shift < 32; shift += 8) {
                const int d =
                    static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
                if (d > tolerance || d < -tolerance) {
                    ++bad;
                    break;
                }
            }
        }
    if (bad == 0)
        return ::testing::AssertionSuccess();
    SavePng(shot, actual);
    return ::testing::AssertionFailure()
           << bad << " pixels differ from " << golden << " by more than " << tolerance
           << "; this run's image: " << actual;
}

}  // namespace ctrls_test
