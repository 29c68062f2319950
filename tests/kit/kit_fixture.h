// Shared set-up of the kit tests: an application with a fake clock, a resource
// table filled from strings, the kit classes the program registers, a driver.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/kit.h"
#include "kit/sui_driver.h"

namespace kit_test {

// A PNG of w x h pixels (ARGB, straight alpha), for image resources.
std::string MakePng(int w, int h, const std::vector<uint32_t>& argb);
std::string MakePng(int w, int h, uint32_t fill);

// The kit classes of the program's registration table (its own controls aside).
void RegisterProgramKitClasses(SOUI::SApplication& app);

class KitTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void AddLayout(const wchar_t* name, const std::string& xml) { res.Add(L"LAYOUT", name, xml); }
    // Loads a uidef document given as text.
    void LoadUiDef(const std::string& xml);

    SOUI::SResProviderMem res;  // outlives the application
    std::unique_ptr<SOUI::SApplication> app;
    SOUI::SFakeClock* clock = nullptr;
    std::unique_ptr<SOUI::SUiDriver> driver;
};

}  // namespace kit_test
