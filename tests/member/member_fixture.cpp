/*
 * Builds plans for the devserver and drives one member centre window for the tests. SetUp empties
 * the stored phone before each test, and ServeProducts replaces the devserver's plans and clears
 * its coupons. OpenWindow creates, initialises and shows a fresh CMemberCenter, then pumps until a
 * new products request is logged and the window's worker has stopped. The query helpers and Shot
 * act on that window through the driver, so they need OpenWindow first. TearDown closes the window
 * before the base fixture's own teardown.
 */
#include "member_fixture.h"

#include "devserver/handlers/endpoints.h"
#include "golden/golden_image.h"

namespace member_test {

using namespace SOUI;

// Both price and alipay_price take the alipay amount, and max_online is always 2.
devserver::Product MakeProduct(int id, const std::string& title, const std::string& alipay,
                               const std::string& wechat, int duration,
                               const std::string& durationType) {
    devserver::Product p;
    p.id = id;
    p.title = title;
    p.duration = duration;
    p.duration_type = durationType;
    p.price = alipay;
    p.alipay_price = alipay;
    p.wechat_price = wechat;
    p.max_online = 2;
    return p;
}

testsupport::WindowKitOptions MemberTest::KitOptions() const {
    testsupport::WindowKitOptions options;
    options.modalWatchdogMs = 10000;
    options.notifyCenter = true;
    // qrFactory is a member of the fixture, so the kit's pointer to it lives as long as the test.
    options.qrCtrlFactory = &qrFactory;
    return options;
}

void MemberTest::SetUp() {
    WindowTest::SetUp();
    g_userInfo.strPhone = L"";
}

void MemberTest::TearDown() {
    CloseWindow();
    WindowTest::TearDown();
}

void MemberTest::ServeProducts(std::vector<devserver::Product> products) {
    dev->State().UpdateData([&](devserver::DataSet& data) {
        data.coupons.clear();
        data.products = std::move(products);
    });
}

void MemberTest::OpenWindow() {
    // The count taken before creating the window lets the wait tell this window's first request
    // from earlier ones: with 1 logged before, it waits for 2.
    const size_t before = dev->Log().To(devserver::kPathProducts).size();
    dlg = std::make_unique<CMemberCenter>();
    ASSERT_NE(dlg->Create(0, 60, 40), 0u);
    dlg->SendMessage(WM_INITDIALOG);
    dlg->ShowWindow(SW_SHOW);
    // Waiting for the worker to stop as well means the reply has been applied to the window, not
    // just sent.
    ASSERT_TRUE(PumpUntil([&] {
        return dev->Log().To(devserver::kPathProducts).size() > before && !dlg->IsWorkerRunning();
    }));
    driver->PumpIdle();
}

void MemberTest::CloseWindow() {
    // It returns at once when there is no window, so TearDown can follow a test's own CloseWindow.
    if (!dlg)
        return;
    // A window a test has already destroyed is only released.
    if (dlg->IsWindow())
        dlg->DestroyWindow();
    dlg.reset();
}

bool MemberTest::IsShown(const wchar_t* name) {
    return driver->IsShown(*dlg, name);
}

std::wstring MemberTest::Text(const wchar_t* name) {
    return driver->GetText(*dlg, name).str();
}

bool MemberTest::Click(const wchar_t* name) {
    return driver->Click(*dlg, name);
}

SWindow* MemberTest::Find(const wchar_t* name) {
    return dlg->FindChildByName(name);
}

SAutoRefPtr<SBitmap> MemberTest::Shot() {
    // The mouse rests on the empty head of the page: no control shows its hover state.
    driver->MoveMouse(*dlg, CPoint(480, 24));
    driver->PumpIdle();
    return WindowKit::Shot(*dlg);
}

::testing::AssertionResult MatchesGolden(const SBitmap& shot, const std::string& name,
                                         int tolerance) {
    return golden_test::MatchesGoldenImage(shot, "member", name, tolerance);
}

}  // namespace member_test
