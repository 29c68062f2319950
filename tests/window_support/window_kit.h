// The kit for tests that run the program's real windows:
//
//   WindowKit   the kit as the program sets it up (SDL's offscreen driver by default, so
//               windows are drawn and can be photographed without a display), a fake clock,
//               the UI test driver, test resources added after the program's own, and, when
//               asked, a modal watchdog and the notify centre. Mixed into a fixture, it gives
//               it the members kit, app, driver, notifyCenter and res.
//   WindowTest  a controller test (CoreTest: devserver, program folder, simulation) with a
//               WindowKit started in SetUp and stopped in TearDown after the controller.
//
//   class PageTest : public testsupport::WindowTest {
//       WindowKitOptions KitOptions() const override { return {.modalWatchdogMs = 10000}; }
//   };
#pragma once

#include <functional>
#include <memory>

#include "kit/kit.h"
#include "kit/snotify_center.h"
#include "kit/sres_provider.h"
#include "kit/sui_driver.h"
#include "support/core_harness.h"
#include "ui/shell/app/kit_setup.h"

namespace testsupport {

struct WindowKitOptions {
    KitSetupOptions::Display display = KitSetupOptions::Display::kOffscreen;
    // A modal loop nobody ends fails after this many real ms (0: none).
    DWORD modalWatchdogMs = 0;
    // Builds the notify centre after the application.
    bool notifyCenter = false;
    // The QR-code control's factory (null: none).
    const SOUI::IObjectFactory* qrCtrlFactory = nullptr;
};

class WindowKit {
public:
    WindowKit() = default;
    ~WindowKit();
    WindowKit(const WindowKit&) = delete;
    WindowKit& operator=(const WindowKit&) = delete;

    // Sets the kit up (the current folder left as it is). With the offscreen driver the
    // calling test fails when SDL does not start.
    void StartKit(const WindowKitOptions& options = WindowKitOptions());
    // Notify centre, driver, then the kit; safe to call twice.
    void StopKit();

    // Pumps the UI until pred holds (real time); false on time-out.
    bool PumpUntil(const std::function<bool()>& pred, DWORD ms = testsupport::kWaitMs);
    // The host's window as it shows now (null when headless).
    SOUI::SAutoRefPtr<SOUI::SBitmap> Shot(const SOUI::SHostWnd& host);
    // The first shown window of that name under root, in tree order (pages repeat names).
    static SOUI::SWindow* FindShown(SOUI::SWindow& root, const wchar_t* name);

    SOUI::SResProviderMem res;  // outlives the application
    std::unique_ptr<CKitSetup> kit;
    SOUI::SApplication* app = nullptr;
    std::unique_ptr<SOUI::SUiDriver> driver;
    std::unique_ptr<SOUI::SNotifyCenter> notifyCenter;
};

class WindowTest : public CoreTest, public WindowKit {
protected:
    // CoreTest's set-up, the IP database written (the log-in looks the address up), the kit.
    void SetUp() override;
    // The controller (its workers end while the kit still serves their calls), the kit, then
    // CoreTest's teardown. A fixture closes its windows first.
    void TearDown() override;
    virtual WindowKitOptions KitOptions() const { return WindowKitOptions(); }

    // Logs in as "demo" through the controller, with the login and main views registered.
    void LogInDemo();
};

}  // namespace testsupport
