// Set-up of the own-control and box tests: the kit as the program sets it up,
// on SDL's offscreen driver (no display needed) with a fake clock, test
// resources added after the program's own, and golden screenshots.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "window_support/window_kit.h"

namespace ctrls_test {

// PNG bytes of a w x h image whose pixels fn gives (ARGB, straight alpha).
std::string Png(int w, int h, const std::function<uint32_t(int x, int y)>& fn);

class ShellUiTest : public ::testing::Test, public testsupport::WindowKit {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds a layout or a uidef given as text.
    void AddLayout(const wchar_t* name, const std::string& xml) { res.Add(L"LAYOUT", name, xml); }
    void LoadUiDef(const std::string& xml);

    // Creates and shows a plain host of a layout.
    std::unique_ptr<SOUI::SHostWnd> Open(const wchar_t* layout);
    // Ticks of the host's animation timeline (10 ms each) on the fake clock.
    void Ticks(int n) { driver->AdvanceTime(static_cast<DWORD>(n) * 10); }
};

// Compares a screenshot with tests/shell/golden/<name>.png, every channel of
// every pixel within `tolerance`. With BRIMLA_UPDATE_GOLDEN=1 in the
// environment the golden image is written instead.
::testing::AssertionResult MatchesGolden(const SOUI::SBitmap& shot, const std::string& name,
                                         int tolerance = 8);

}  // namespace ctrls_test
