/*
 * Starts and stops the window test kit and provides helpers over it. StartKit builds the kit with
 * the test resources, a fake clock, an optional watchdog, the driver and an optional notify
 * centre. WindowTest layers this on CoreTest, so the controller is destroyed before the kit and
 * the kit before CoreTest's own teardown.
 */
#include "window_kit.h"

#include "kit/sdl/ssdl_backend.h"

namespace testsupport {

using namespace SOUI;

// Stops the kit if the test did not.
WindowKit::~WindowKit() {
    StopKit();
}

void WindowKit::StartKit(const WindowKitOptions& options) {
    KitSetupOptions setup;
    setup.display = options.display;
    setup.setCurrentDir = false;
    setup.extraResources = &res;
    setup.qrCtrlFactory = options.qrCtrlFactory;
    kit = std::make_unique<CKitSetup>(setup);
    app = &kit->App();
    app->UseFakeClock();
    if (options.modalWatchdogMs != 0)
        app->SetModalWatchdog(options.modalWatchdogMs);
    driver = std::make_unique<SUiDriver>(*app);
    if (options.notifyCenter)
        notifyCenter = std::make_unique<SNotifyCenter>();
    // Only the offscreen display is required to bring SDL up.
    if (options.display == KitSetupOptions::Display::kOffscreen) {
        ASSERT_NE(kit->Sdl(), nullptr) << "SDL's offscreen driver did not start";
    }
}

void WindowKit::StopKit() {
    // Torn down in the reverse order of StartKit; app is cleared because it points into kit.
    notifyCenter.reset();
    driver.reset();
    app = nullptr;
    kit.reset();
}

bool WindowKit::PumpUntil(const std::function<bool()>& pred, DWORD ms) {
    return driver->PumpUntil(pred, ms);
}

SAutoRefPtr<SBitmap> WindowKit::Shot(const SHostWnd& host) {
    // Without SDL there is nothing to photograph, so an empty bitmap is returned.
    if (!kit || !kit->Sdl())
        return SAutoRefPtr<SBitmap>();
    return kit->Sdl()->Snapshot(host.GetHostHwnd());
}

SWindow* WindowKit::FindShown(SWindow& root, const wchar_t* name) {
    for (int i = 0; i < root.GetChildrenCount(); ++i) {
        SWindow* child = root.GetChild(i);
        // A hidden window's whole subtree is skipped, not only the window itself.
        if (!child->IsVisible(FALSE))
            continue;
        if (SStringW(child->GetName()) == name)
            return child;
        if (SWindow* found = FindShown(*child, name))
            return found;
    }
    return nullptr;
}

void WindowTest::SetUp() {
    CoreTest::SetUp();
    // After a fatal failure in CoreTest's set-up, the kit is not started.
    if (HasFatalFailure())
        return;
    WriteIpDatabase();
    StartKit(KitOptions());
}

void WindowTest::TearDown() {
    DestroyCore();
    StopKit();
    CoreTest::TearDown();
}

void WindowTest::LogInDemo() {
    Core().RegisterView(ViewSlot::kLogin, &loginView);
    Core().RegisterView(ViewSlot::kMain, &mainView);
    g_strUserName = L"demo";
    // A test may log in more than once: the wait is for this log-in's own result and the end
    // of its worker, so the user state it writes (the token read by the windows' requests) is
    // complete before the test goes on.
    ASSERT_TRUE(WaitUntil([&] { return !Core().IsLoginRunning(); }));
    // Calls are counted before logging in, so the wait looks only at this log-in's result.
    const size_t recorded = loginView.CallCount();
    Core().Login(Account(L"demo", L"demo1234"));
    ASSERT_TRUE(loginView.WaitForCallAfter(recorded, kOnLoginResult, LOGIN_RESULT_OK));
    ASSERT_TRUE(WaitUntil([&] { return !Core().IsLoginRunning(); }));
}

}  // namespace testsupport
