// Shared set-up of the shell tests: a temporary program folder (the platform's simulation
// state inside it), the controller stored in the holder, and the kit as the program sets it
// up (headless unless asked), with test resources added after the program's own.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/client_core.h"
#include "kit/sres_provider.h"
#include "kit/sui_driver.h"
#include "platform/config.h"
#include "support/temp_dir.h"
#include "ui/shell/app/kit_setup.h"

namespace shelltest {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets up the kit (once); resources added to `res` before count.
    CKitSetup& Kit(KitSetupOptions::Display display = KitSetupOptions::Display::kHeadless);
    SOUI::SApplication& App() { return Kit().App(); }
    SOUI::SUiDriver& Driver();
    CClientCore& Core();
    // Takes the controller out of the holder and destroys it (its workers end first).
    void DestroyCore();

    void AddLayout(const wchar_t* name, const std::string& xml) { res.Add(L"LAYOUT", name, xml); }

    testsupport::TempDir dir;
    SOUI::SResProviderMem res;

private:
    plat::PlatformConfig m_savedConfig;
    std::unique_ptr<CClientCore> m_core;
    std::unique_ptr<CKitSetup> m_kit;
    std::unique_ptr<SOUI::SUiDriver> m_driver;
};

}  // namespace shelltest
