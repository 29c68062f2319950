/*
 * Gives the shell UI tests a kit that is started before each test and stopped after it, a way to
 * load a uidef from text into the app, and plain hosts that are created, shown and pumped idle
 * before they are handed back. The PNG and golden-image helpers forward to the golden test
 * library.
 */
#include "controls_fixture.h"

#include "golden/golden_image.h"

namespace ctrls_test {

using namespace SOUI;

std::string Png(int w, int h, const std::function<uint32_t(int x, int y)>& fn) {
    return golden_test::MakePng(w, h, fn);
}

void ShellUiTest::SetUp() {
    StartKit();
}

void ShellUiTest::TearDown() {
    StopKit();
}

void ShellUiTest::LoadUiDef(const std::string& xml) {
    pugi::xml_document doc;
    // A malformed XML string fails the test fatally here and returns, so Load is never called with
    // an empty document.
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

::testing::AssertionResult MatchesGolden(const SBitmap& shot, const std::string& name,
                                         int tolerance) {
    return golden_test::MatchesGoldenImage(shot, "shell", name, tolerance);
}

}  // namespace ctrls_test
