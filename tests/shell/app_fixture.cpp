/*
 * Points the platform configuration at a per-test temporary folder with a scaled clock, and
 * creates the kit, the UI driver and the client core on first use. TearDown releases them in
 * reverse order and restores the saved configuration.
 */
#include "app_fixture.h"

#include "core/client_facade.h"

namespace shelltest {

void ShellTest::SetUp() {
    // Kept so that TearDown can restore the configuration each test started with.
    m_savedConfig = plat::Config();
    plat::PlatformConfig config = m_savedConfig;
    config.simDir = dir.file("state");
    config.exePathOverride = dir.file("Brimla");
    config.userDataDir = dir.file("user-data");  // the user's data-protection key
    config.secretService = false;
    config.timeScale = 0.1;
    plat::SetConfig(config);
}

void ShellTest::TearDown() {
    DestroyCore();
    m_driver.reset();
    m_kit.reset();
    plat::SetConfig(m_savedConfig);
}

CKitSetup& ShellTest::Kit(KitSetupOptions::Display display) {
    // The display argument only matters on the first call; later calls return the existing kit
    // whatever they pass.
    if (!m_kit) {
        KitSetupOptions options;
        options.display = display;
        options.setCurrentDir = false;
        options.extraResources = &res;
        m_kit = std::make_unique<CKitSetup>(options);
    }
    return *m_kit;
}

SOUI::SUiDriver& ShellTest::Driver() {
    if (!m_driver)
        m_driver = std::make_unique<SOUI::SUiDriver>(App());
    return *m_driver;
}

CClientCore& ShellTest::Core() {
    if (!m_core) {
        m_core = std::make_unique<CClientCore>();
        CClientFacade::GetInstance()->SetCore(m_core.get());
        m_core->LoadSavedAccounts();  // as the program does once it is the one client
    }
    return *m_core;
}

void ShellTest::DestroyCore() {
    // The facade is cleared before the core is freed, so it never points at a destroyed core.
    CClientFacade::GetInstance()->SetCore(nullptr);
    m_core.reset();
}

}  // namespace shelltest
