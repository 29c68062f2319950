// Set-up of the member centre's tests: the controller harness with its devserver, the kit as
// the program sets it up (with the QR control) on SDL's offscreen driver, a logged-in "demo"
// session, and the window created without an owner and initialised as the main window does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/sobj_factory.h"
#include "ui/member/member_center.h"
#include "ui/member/qr_ctrl.h"
#include "window_support/window_kit.h"

namespace member_test {

// A plan of the devserver's data set.
devserver::Product MakeProduct(int id, const std::string& title, const std::string& alipay,
                               const std::string& wechat, int duration = 30,
                               const std::string& durationType = "1");

class MemberTest : public testsupport::WindowTest {
protected:
    void SetUp() override;
    void TearDown() override;
    testsupport::WindowKitOptions KitOptions() const override;

    void ServeProducts(std::vector<devserver::Product> products);
    // Logs in as "demo" through the controller.
    void LogIn() { LogInDemo(); }
    // Creates the window, initialises it, shows it and waits for the first refresh.
    void OpenWindow();
    void CloseWindow();

    bool IsShown(const wchar_t* name);
    std::wstring Text(const wchar_t* name);
    bool Click(const wchar_t* name);
    SOUI::SWindow* Find(const wchar_t* name);
    // The window as it shows once the UI is idle, with the mouse away from the controls.
    SOUI::SAutoRefPtr<SOUI::SBitmap> Shot();

    SOUI::TplSObjectFactory<SQrCtrl> qrFactory;
    std::unique_ptr<CMemberCenter> dlg;
};

// Compares a screenshot with tests/member/golden/<name>; BRIMLA_UPDATE_GOLDEN=1 writes it.
::testing::AssertionResult MatchesGolden(const SOUI::SBitmap& shot, const std::string& name,
                                         int tolerance = 8);

}  // namespace member_test
