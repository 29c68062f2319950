#include "controls_fixture.h"

#include <cstdlib>

#include "golden/golden_image.h"
#include "kit/sdl/ssdl_backend.h"
#include "kit/sdl/ssdl_image.h"

namespace ctrls_test {

using namespace SOUI;

std::string Png(int w, int h, const std::function<uint32_t(int x, int y)>& fn) {
    return golden_test::MakePng(w, h, fn);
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
    return golden_test::MatchesGoldenImage(shot, "shell", name, tolerance);
}

}  // namespace ctrls_test
