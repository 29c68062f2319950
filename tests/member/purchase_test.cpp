// The purchase page: plans from the service, pay type and coupon, the order paid by scanning
// the QR code or in the browser, and the order state.
#include <gtest/gtest.h>

#include "common/user_state.h"
#include "devserver/handlers/endpoints.h"
#include "kit/sdl/ssdl_image.h"
#include "member_fixture.h"
#include "platform/logger.h"
#include "platform/text.h"
#ifndef _WIN32
#include "qr/zbar_reader.h"
#endif
#include "service/http_transport.h"
#include "support/thread_start_failure.h"
#include "tip_box_answers.h"

namespace member_test {
namespace {

using SOUI::SStringW;

// Title and radio names of the four plan slots in the same order, so index k names both the title
// and the radio of slot k.
const wchar_t* const kTitles[] = {L"year_title", L"halfyear_title", L"season_title", L"day_title"};
const wchar_t* const kRadios[] = {L"radio2_1", L"radio2_2", L"radio2_3", L"radio2_4"};

// Fixture over MemberTest with helpers that read the dev server's request log and drive controls
// of the member centre window held in dlg.
class Purchase : public MemberTest {
protected:
    // Counts the pay-order requests logged so far; tests compare the count before and after a
    // click to show that no order went out.
    size_t Orders() { return dev->Log().To(devserver::kPathPayOrder).size(); }
    // Reads a field of the newest pay-order request, or an empty string when none was logged, so a
    // missing order and an empty field both compare equal to "".
    std::string LastOrderField(const std::string& key) {
        const auto requests = dev->Log().To(devserver::kPathPayOrder);
        return requests.empty() ? std::string() : requests.back().Field(key);
    }
    // URLs the app handed to its recording opener rather than to a browser, in the order they were
    // opened.
    std::vector<SStringW> Opened() { return app->GetRecordingUrlOpener().Opened(); }
    // Clicks the control of that name inside the panel (several panels repeat names).
    bool ClickIn(const wchar_t* panel, const wchar_t* name) {
        // A missing panel gives false without clicking anything.
        SOUI::SWindow* wnd = Find(panel);
        return wnd && driver->ClickWindow(wnd->FindChildByName(name));
    }
    // Types the code, clicks the check button, then waits for both a new coupon-check request and
    // the worker's end, since the request can be logged before the worker has finished.
    void UseCoupon(const wchar_t* code) {
        Find(L"code_number_Login")->SetWindowText(code);
        const size_t before = dev->Log().To(devserver::kPathCouponCanUse).size();
        ASSERT_TRUE(Click(L"youhui_juan"));
        ASSERT_TRUE(PumpUntil([&] {
            return dev->Log().To(devserver::kPathCouponCanUse).size() > before &&
                   !dlg->IsWorkerRunning();
        }));
        // Delivers the event the worker posted, so price and coupon are updated before the caller
        // checks them.
        driver->PumpIdle();
    }
};

// Plans fill the slots in service order: the first plan lands in the year_title slot whatever its
// name.
TEST_F(Purchase, FourPlansOfTheServiceFillThePanels) {
    // The third argument is the Alipay price and the fourth the WeChat price, as the switches
    // below show; the extra arguments of the fourth plan make its slot show hours instead of days.
    ServeProducts({MakeProduct(1, "月卡", "30.00", "29.00"), MakeProduct(2, "年卡", "298", "300"),
                   MakeProduct(3, "季卡", "80", "78"),
                   MakeProduct(4, "体验卡", "3", "3", 24, "2")});
    LogIn();
    OpenWindow();
    EXPECT_EQ(Text(L"year_title"), L"月卡");
    EXPECT_EQ(Text(L"year_money"), L"30.00元");
    EXPECT_EQ(Text(L"year_day"), L"可用30天");
    EXPECT_EQ(Text(L"day_title"), L"体验卡");
    EXPECT_EQ(Text(L"day_day"), L"可用24小时");
    // The first slot and Alipay are selected at load, so the first plan's Alipay price is the
    // amount shown.
    EXPECT_EQ(Text(L"showMoney"), L"30.00");
    EXPECT_TRUE(IsShown(L"select_pay"));

    // WeChat Pay shows the plan's WeChat price; back to Alipay, the Alipay one.
    // Every amount shows two decimals, whatever the service wrote.
    EXPECT_EQ(Text(L"halfyear_money"), L"298.00元");
    ASSERT_TRUE(Click(L"radio2_2"));
    EXPECT_EQ(Text(L"showMoney"), L"298.00");
    ASSERT_TRUE(Click(L"radio3_2"));
    EXPECT_EQ(Text(L"showMoney"), L"300.00");
    // The WeChat radio also sets the pay type the order will carry.
    EXPECT_EQ(dlg->GetPayType(), L"wxpay");
    ASSERT_TRUE(Click(L"radio3_1"));
    EXPECT_EQ(Text(L"showMoney"), L"298.00");
    // Switching the pay type keeps the selected plan, product 2.
    EXPECT_EQ(dlg->GetProductId(), L"2");
}

TEST_F(Purchase, AmountsKeepTwoDecimalsAfterACouponAndANoteShowsOnlyWhenThePlanHasOne) {
    devserver::Product plain = MakeProduct(1, "月卡", "34", "34");
    devserver::Product noted = MakeProduct(2, "年卡", "298", "298");
    noted.alipay_description = "立减2元";
    ServeProducts({plain, noted});
    // Adds coupon TEN worth 10 to the server's data, so the server's own coupon check accepts it.
    dev->State().UpdateData([](devserver::DataSet& data) {
        devserver::Coupon ten;
        ten.code = "TEN";
        ten.amount = 10;
        data.coupons.push_back(ten);
    });
    LogIn();
    OpenWindow();
    EXPECT_EQ(Text(L"showMoney"), L"34.00");
    EXPECT_EQ(Text(L"showMoneyYouhui_ss"), L"");  // no empty brackets
    ASSERT_TRUE(Click(L"radio2_2"));
    EXPECT_EQ(Text(L"showMoneyYouhui_ss"), L"(立减2元)");
    ASSERT_TRUE(Click(L"radio2_1"));
    EXPECT_EQ(Text(L"showMoneyYouhui_ss"), L"");

    // A whole amount after the coupon, on the page and on the QR page.
    ASSERT_TRUE(Click(L"radio3_2"));
    // Under WeChat Pay the plain plan costs 34, and 34 less 10 is shown as "24.00".
    UseCoupon(L"TEN");  // 34 less 10
    EXPECT_EQ(Text(L"showMoney"), L"24.00");
    ASSERT_TRUE(Click(L"now_payment"));
    ASSERT_TRUE(IsShown(L"pay_infor"));
    // The QR page repeats the discounted amount in the same two-decimal form.
    EXPECT_EQ(Text(L"money_name1"), L"24.00");
}

// Each case serves a plan list, opens a fresh window and checks that slots beyond the served count
// are disabled and titled as empty.
TEST_F(Purchase, FewerOrNoPlansLeaveEmptySlotsThatCannotBeOrdered) {
    struct Case {
        std::vector<devserver::Product> plans;
        int shown;
    };
    const Case cases[] = {
        {{MakeProduct(1, "月卡", "30", "30"), MakeProduct(2, "年卡", "298", "300")}, 2},
        {{}, 0},
    };
    for (const Case& c : cases) {
        // Failures carry the served count of the case.
        SCOPED_TRACE(c.shown);
        ServeProducts(c.plans);
        LogIn();
        OpenWindow();
        for (int k = 0; k < 4; ++k) {
            SOUI::SWindow* radio = Find(kRadios[k]);
            // Slot k is enabled exactly when k < shown: with two plans, slots 0 and 1 are enabled
            // and slots 2 and 3 are disabled.
            EXPECT_EQ(radio->IsDisabled() == FALSE, k < c.shown) << k;
            if (k >= c.shown) {
                EXPECT_EQ(Text(kTitles[k]), L"暂无套餐");
            }
        }
        // With no plans nothing is priced, so the pay click must send no order and leave the
        // selection panel shown.
        if (c.shown == 0) {
            EXPECT_EQ(Text(L"showMoney"), L"");
            const size_t before = Orders();
            ASSERT_TRUE(Click(L"now_payment"));
            EXPECT_EQ(Orders(), before);
            EXPECT_TRUE(IsShown(L"select_pay"));
        } else {
            EXPECT_EQ(Text(L"halfyear_title"), L"年卡");
        }
        // Closing lets the next case's OpenWindow start from a new window with the new plans.
        CloseWindow();
    }
}

TEST_F(Purchase, FivePlansShowTheFirstFourEachOrderableAndAnotherPlanDropsTheCoupon) {
    ServeProducts({MakeProduct(1, "月卡", "30", "30"), MakeProduct(2, "年卡", "298", "300"),
                   MakeProduct(3, "季卡", "80", "78"), MakeProduct(4, "体验卡", "3", "3"),
                   MakeProduct(5, "五年卡", "999", "999")});
    LogIn();
    OpenWindow();
    // Only four slots exist: the last one shows the fourth plan and the fifth is not shown.
    EXPECT_EQ(Text(L"day_title"), L"体验卡");
    ASSERT_TRUE(Click(L"radio2_3"));
    EXPECT_EQ(dlg->GetProductId(), L"3");
    EXPECT_EQ(Text(L"showMoney"), L"80.00");

    // A coupon checked for one plan is not sent with another: its discount goes with it.
    dev->SetFault(devserver::kPathCouponCanUse,
                  devserver::Fault::Raw(R"({"code":200,"msg":"ok","data":{"amount":"5"}})"));
    UseCoupon(L"ANY");
    EXPECT_EQ(Text(L"showMoney"), L"75.00");
    // The fourth plan shows its undiscounted 3.00 and the coupon is cleared.
    ASSERT_TRUE(Click(L"radio2_4"));
    EXPECT_EQ(Text(L"showMoney"), L"3.00");
    EXPECT_TRUE(dlg->GetCoupon().IsEmpty());
    ASSERT_TRUE(Click(L"now_payment"));
    // The order carries the newly chosen plan and no coupon.
    EXPECT_EQ(LastOrderField("product_id"), "4");
    EXPECT_EQ(LastOrderField("coupon"), "");
}

TEST_F(Purchase, PlaceholdersAfterAFailedRequestCannotBeOrdered) {
    LogIn();
    // The fault is set after login, so only the product request fails.
    dev->SetFault(devserver::kPathProducts, devserver::Fault::Status(500));
    OpenWindow();
    // A failed load puts placeholder texts in the slots; the money label is the reload text
    // followed by the currency suffix.
    EXPECT_EQ(Text(L"year_title"), L"加载失败");
    EXPECT_EQ(Text(L"year_money"), L"重新加载元");
    // Placeholders give no price, so the pay click below sends nothing.
    EXPECT_EQ(Text(L"showMoney"), L"");
    const size_t before = Orders();
    ASSERT_TRUE(Click(L"now_payment"));
    EXPECT_EQ(Orders(), before);
}

TEST_F(Purchase, QrCodeOrderPaidByScanningShowsSuccess) {
    LogIn();
    OpenWindow();
    ASSERT_TRUE(Click(L"radio2_2"));
    ASSERT_TRUE(Click(L"radio3_2"));
    // The price is captured before ordering so the QR page can be checked against it.
    const std::wstring price = Text(L"showMoney");
    ASSERT_TRUE(Click(L"now_payment"));
    ASSERT_TRUE(IsShown(L"pay_infor"));
    EXPECT_TRUE(Opened().empty());  // no browser on this road
    EXPECT_EQ(LastOrderField("pay_type"), "wxpay");
    EXPECT_EQ(LastOrderField("product_id"), "2");
    // The trade number on the QR page is the one the dialog holds.
    EXPECT_EQ(Text(L"orderId_name1"), dlg->GetTradeNo().str());
    EXPECT_EQ(Text(L"user_name1"), L"demo");
    EXPECT_EQ(Text(L"product_name1"), L"年卡");
    EXPECT_EQ(Text(L"money_name1"), price);

    // What a phone reads from the screen is the payment link.
    auto* qr = static_cast<SQrCtrl*>(Find(L"erweima"));
    // The text the control encodes is its window text.
    const std::wstring link = qr->GetWindowText().str();
    ASSERT_EQ(link.rfind(L"http://", 0), 0u);
    auto shot = Shot();
    ASSERT_TRUE(shot);
    const SOUI::CRect rc = qr->GetWindowRect();
    // The crop below is sized from this rect: 140 plus a 20-pixel margin per side gives 180.
    EXPECT_EQ(rc.Width(), 140);
    // The control and a white margin around it, scaled up as a camera would see it.
    auto crop = SOUI::SBitmap::Create(rc.Width() + 40, rc.Height() + 40);
    // The white fill supplies the margin; only the inner area is overwritten with screenshot
    // pixels.
    crop->Fill(0xFFFFFFFF);
    // Copies the control's pixels from the screenshot into the crop, offset by the 20-pixel
    // margin.
    for (int y = 0; y < rc.Height(); ++y)
        for (int x = 0; x < rc.Width(); ++x)
            crop->SetPixel(20 + x, 20 + y, shot->GetPixel(rc.left + x, rc.top + y));
    const std::string png = ProgramFile("qr.png");
    // Scaled three times without filtering so module edges stay sharp: 180 becomes 540 pixels.
    ASSERT_TRUE(
        SOUI::SavePng(*crop->Scale(crop->Width() * 3, crop->Height() * 3, SOUI::kFilterNone), png));
#ifndef _WIN32  // the reader is zbarimg, a Linux program
    std::string decoded, error;
    // On failure the reader's error text is streamed.
    ASSERT_TRUE(qrtest::DecodeImage(png, &decoded, &error)) << error;
    // The decoded text must be the link converted to UTF-8.
    EXPECT_EQ(decoded, plat::WideToUtf8(link));
#endif

    // The phone opens the link: the payment site marks the order paid.
    const SStringW expiryBefore = g_strExpireTime;
    std::wstring reply;
    SStringW httpError;
    // Fetching the link as the phone would marks the order paid at the dev server; only the length
    // of the error is streamed on failure.
    ASSERT_TRUE(ApiGet(link.c_str(), reply, httpError)) << httpError.str().size();
    // The click is made inside pay_infor because other panels hold a pay_finish of the same name.
    ASSERT_TRUE(ClickIn(L"pay_infor", L"pay_finish"));
    EXPECT_TRUE(IsShown(L"pay_sucess"));
    EXPECT_FALSE(IsShown(L"pay_infor"));
    // A paid order leads to new user information, so the expiry differs from the saved one.
    EXPECT_NE(g_strExpireTime, expiryBefore);
}

TEST_F(Purchase, UnpaidOrderShowsTheFailurePanelAndPayAnewReturns) {
    LogIn();
    OpenWindow();
    // WeChat Pay takes the QR road.
    ASSERT_TRUE(Click(L"radio3_2"));
    ASSERT_TRUE(Click(L"now_payment"));
    // Nobody paid, so asking for the order state shows the failure panel.
    ASSERT_TRUE(ClickIn(L"pay_infor", L"pay_finish"));
    EXPECT_TRUE(IsShown(L"pay_fail"));
    ASSERT_TRUE(ClickIn(L"pay_fail", L"pay_anew"));
    EXPECT_TRUE(IsShown(L"select_pay"));
    // Paying anew drops the trade number, so the next order starts fresh.
    EXPECT_TRUE(dlg->GetTradeNo().IsEmpty());
    // The user information is refreshed after the order.
    EXPECT_TRUE(PumpUntil([&] { return !dev->Log().To(devserver::kPathUserInfo).empty(); }));
}

TEST_F(Purchase, OrderStateWithTheServiceUnreachableSaysNetworkError) {
    LogIn();
    OpenWindow();
    ASSERT_TRUE(Click(L"radio3_2"));
    ASSERT_TRUE(Click(L"now_payment"));
    ASSERT_TRUE(IsShown(L"pay_infor"));
    // Stopping the dev server makes the order-state request fail.
    dev->Stop();
    std::vector<std::pair<SStringW, SStringW>> boxes;
    // The next message box is recorded and answered OK, so the test does not block on it.
    driver->OnNextMessageBox([&](const SStringW& text, const SStringW& caption) {
        boxes.emplace_back(text, caption);
        return IDOK;
    });
    ASSERT_TRUE(ClickIn(L"pay_infor", L"pay_finish"));
    // Exactly one box is expected for one failed request.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, L"网络错误");
    EXPECT_EQ(boxes[0].second, L"支付");
    // The order stays on screen for another try.
    EXPECT_TRUE(IsShown(L"pay_infor"));
    // The trade number is kept, so the same order can be asked about again.
    EXPECT_FALSE(dlg->GetTradeNo().IsEmpty());
}

TEST_F(Purchase, BrowserRoadOpensOnlyWebAddresses) {
    LogIn();
    OpenWindow();
    ASSERT_TRUE(Click(L"now_payment"));  // Alipay, chosen at load
    ASSERT_TRUE(IsShown(L"pay_infor_zhfubao"));
    // Alipay hands the pay URL to the opener, and that is the only URL recorded.
    auto opened = Opened();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].Left(7), L"http://");
    EXPECT_EQ(Text(L"orderId_name"), dlg->GetTradeNo().str());
    EXPECT_EQ(Text(L"product_name"), L"月卡");
    ASSERT_TRUE(ClickIn(L"pay_infor_zhfubao", L"pay_anew"));

    // A link of another scheme is not opened.
    dev->SetFault(
        devserver::kPathPayOrder,
        devserver::Fault::Raw(
            R"({"code":200,"msg":"ok","data":{"url":"file:///etc/passwd","trade_no":"T1"}})"));
    ASSERT_TRUE(Click(L"now_payment"));
    EXPECT_EQ(Opened().size(), 1u);
}

TEST_F(Purchase, CouponAppliedRefusedAndKeptAfterAFailedOrder) {
    LogIn();
    OpenWindow();
    ASSERT_TRUE(Click(L"radio2_2"));  // 年卡, 298 with Alipay
    // Blanks around the typed code are trimmed: the dialog keeps YEAR20, and 298 less 20 gives
    // 278.
    UseCoupon(L"  YEAR20 ");
    EXPECT_EQ(Text(L"showMoney"), L"278.00");
    EXPECT_EQ(dlg->GetCoupon(), L"YEAR20");

    // The order fails: the coupon stays and goes with the next order.
    dev->SetFault(devserver::kPathPayOrder, devserver::Fault::Status(500));
    ASSERT_TRUE(Click(L"now_payment"));
    EXPECT_TRUE(IsShown(L"select_pay"));
    EXPECT_EQ(dlg->GetCoupon(), L"YEAR20");
    // With the fault cleared, the retried order carries the kept coupon.
    dev->ClearFault(devserver::kPathPayOrder);
    ASSERT_TRUE(Click(L"now_payment"));
    EXPECT_EQ(LastOrderField("coupon"), "YEAR20");

    // An accepted order uses its coupon up: the amount shown is the amount of the order.
    UseCoupon(L"SAVE5");
    EXPECT_EQ(Text(L"showMoney"), L"293.00");
    ASSERT_TRUE(Click(L"now_payment"));
    ASSERT_TRUE(IsShown(L"pay_infor_zhfubao"));
    EXPECT_EQ(LastOrderField("coupon"), "SAVE5");
    EXPECT_EQ(Text(L"money_name"), L"293.00");
    // Once the order is accepted, the coupon is cleared from the dialog.
    EXPECT_TRUE(dlg->GetCoupon().IsEmpty());
    ASSERT_TRUE(ClickIn(L"pay_infor_zhfubao", L"pay_anew"));

    // Refused now: the service's message is shown and the price stays.
    TipBoxAnswers boxes;
    boxes.AnswerNext(*driver);
    // SAVE5 went with the accepted order, so the server now refuses it.
    UseCoupon(L"SAVE5");
    EXPECT_EQ(boxes.Last(), L"优惠券已使用");
    // A refused coupon leaves the undiscounted 298.00.
    EXPECT_EQ(Text(L"showMoney"), L"298.00");
    EXPECT_TRUE(dlg->GetCoupon().IsEmpty());
    ASSERT_TRUE(Click(L"now_payment"));
    EXPECT_EQ(LastOrderField("coupon"), "");
}

TEST_F(Purchase, CouponWithFenAndAnUnreadableReply) {
    LogIn();
    OpenWindow();
    ASSERT_TRUE(Click(L"radio2_2"));  // 年卡, 298.00 with Alipay
    // An amount with a fraction is taken off to the fen.
    dev->SetFault(
        devserver::kPathCouponCanUse,
        devserver::Fault::Raw(R"({"code":200,"msg":"优惠券可用","data":{"amount":"9.9"}})"));
    // 298.00 less 9.90 is 288.10 to the fen, both on the label and from GetPrice.
    UseCoupon(L"ANY");
    EXPECT_EQ(Text(L"showMoney"), L"288.10");
    EXPECT_EQ(dlg->GetPrice(), L"288.10");

    // A reply that is no JSON shows the page's own text, not the earlier reply's "msg".
    dev->SetFault(devserver::kPathCouponCanUse,
                  devserver::Fault::Body(devserver::BodyFault::kMalformedJson));
    TipBoxAnswers boxes;
    boxes.AnswerNext(*driver);
    UseCoupon(L"OTHER");
    // With no reply to read, the page's own refusal text is shown.
    EXPECT_EQ(boxes.Last(), L"优惠券无法使用");
    EXPECT_EQ(Text(L"showMoney"), L"288.10");
    // The failed check leaves the earlier accepted coupon ANY and its price in place.
    EXPECT_EQ(dlg->GetCoupon(), L"ANY");
}

TEST_F(Purchase, ARefreshWhoseWorkerCannotStartIsLoggedAndTheNextPageChangeFetches) {
    LogIn();
    auto products = [&] { return dev->Log().To(devserver::kPathProducts).size(); };
    // Collects the program's log lines written during the test.
    plat::LogCapture log;
    {
        // While fail lives, starting the thread of that name is refused; the scope ends before the
        // page changes below, so the later start succeeds.
        testsupport::ThreadStartFailure fail(L"MemberCentreThread");
        dlg = std::make_unique<CMemberCenter>();
        ASSERT_NE(dlg->Create(0, 60, 40), 0u);
        // WM_INITDIALOG is sent by hand, and its refresh is the single refused start counted
        // below.
        dlg->SendMessage(WM_INITDIALOG);
        dlg->ShowWindow(SW_SHOW);
        driver->PumpIdle();
        EXPECT_EQ(fail.Refused(), 1);
    }
    // The refused start leaves no worker marked running and sends no product request.
    EXPECT_FALSE(dlg->IsWorkerRunning());
    EXPECT_EQ(products(), 0u);
    // The log line names the thread and the error code the refusal produced.
    EXPECT_TRUE(log.Contains(L"线程 MemberCentreThread 无法启动，错误码:8"));

    // Not stuck as running: the next page change starts a worker, which fetches.
    dlg->ShowPage(MEMBER_PAGE_PHONE);
    dlg->ShowPage(MEMBER_PAGE_RENEW);
    ASSERT_TRUE(PumpUntil([&] { return products() > 0 && !dlg->IsWorkerRunning(); }));
    driver->PumpIdle();
    EXPECT_TRUE(IsShown(L"select_pay"));
}

TEST_F(Purchase, EachPageChangeRefreshesOnlyTheSelectedPage) {
    LogIn();
    OpenWindow();  // the first refresh: every page's section
    auto products = [&] { return dev->Log().To(devserver::kPathProducts).size(); };
    auto orderLists = [&] { return dev->Log().To(devserver::kPathOrderList).size(); };
    // Waits for the worker to end, then delivers its posted event; the ASSERT inside returns only
    // from this lambda.
    auto settle = [&] {
        ASSERT_TRUE(PumpUntil([&] { return !dlg->IsWorkerRunning(); }));
        driver->PumpIdle();  // the event the worker posted
    };
    // The first refresh fetched products and the order list once each.
    EXPECT_EQ(products(), 1u);
    EXPECT_EQ(orderLists(), 1u);

    ASSERT_TRUE(Click(L"radio3_2"));
    ASSERT_TRUE(Click(L"now_payment"));
    ASSERT_TRUE(IsShown(L"pay_infor"));
    // Moving to the phone page fetches neither products nor the order list.
    dlg->ShowPage(MEMBER_PAGE_PHONE);
    settle();
    EXPECT_EQ(products(), 1u);
    EXPECT_EQ(orderLists(), 1u);
    // The order panel keeps its own visible flag while another page shows; only the return to this
    // page drops the order.
    EXPECT_TRUE(Find(L"pay_infor")->IsVisible(FALSE));

    // Back on the purchase page: the plans again, the order dropped.
    dlg->ShowPage(MEMBER_PAGE_RENEW);
    settle();
    // The return to this page fetches the plans again but not the order list.
    EXPECT_EQ(products(), 2u);
    EXPECT_TRUE(IsShown(L"select_pay"));
    EXPECT_FALSE(IsShown(L"pay_infor"));
    EXPECT_TRUE(dlg->GetTradeNo().IsEmpty());
    EXPECT_EQ(orderLists(), 1u);
    // The page already shown: the tab reports no change, nothing is fetched.
    dlg->ShowPage(MEMBER_PAGE_RENEW);
    settle();
    EXPECT_EQ(products(), 2u);

    // Thread events count only from the window itself.
    SOUI::SWindow* notTheWindow = Find(L"select_pay");
    // An EventThread whose sender is a child window, and the modal centre's event type sent from
    // the window itself; both answer false and fetch nothing.
    EventThread refresh(notTheWindow);
    EventThread_pay modalRefresh(dlg.get());
    EXPECT_FALSE(dlg->OnHandleEvent(&refresh));
    EXPECT_FALSE(dlg->OnHandleEvent(&modalRefresh));
    EventThread own(dlg.get());
    // Only the window's own EventThread is handled, and its refresh is counted at once, without
    // pumping: the third products request.
    EXPECT_TRUE(dlg->OnHandleEvent(&own));
    EXPECT_EQ(products(), 3u);
}

TEST_F(Purchase, ClosingWhileTheWorkerRunsEndsIt) {
    LogIn();
    // Five rounds of create, start and destroy, each with a new dialog.
    for (int i = 0; i < 5; ++i) {
        dlg = std::make_unique<CMemberCenter>();
        ASSERT_NE(dlg->Create(0, 60, 40), 0u);
        dlg->SendMessage(WM_INITDIALOG);
        // Starts a worker, and the window is destroyed at once; the worker must not outlive it.
        dlg->StartUrlEvent();
        dlg->DestroyWindow();
        EXPECT_FALSE(dlg->IsWorkerRunning());
        dlg.reset();
        // Delivers anything posted before the next round begins.
        driver->PumpIdle();
    }
}

TEST_F(Purchase, GoldenOfLongNamesEndingInDots) {
    devserver::Product plan = MakeProduct(
        1, "年卡（含全部线路与专属客服通道、多终端同时在线的超长套餐名称）", "298", "298");
    plan.alipay_description = "限时立减二十元，仅限本周内新用户首次购买使用";
    ServeProducts({plan, MakeProduct(2, "月卡", "30", "30")});
    LogIn();
    const SStringW user = g_strUserName;
    // A long user name for the golden image, put back at the end of the test.
    g_strUserName = L"a_very_long_user_name_registered_with_the_service_in_2024_and_kept";
    OpenWindow();
    auto shot = Shot();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(MatchesGolden(*shot, "member_purchase_long_names.png"));
    ASSERT_TRUE(Click(L"radio3_2"));
    ASSERT_TRUE(Click(L"now_payment"));
    ASSERT_TRUE(IsShown(L"pay_infor"));
    // Fixed trade number and QR text, so the golden image does not change from run to run.
    Find(L"orderId_name1")->SetWindowText(L"T20240101000000001");
    static_cast<SQrCtrl*>(Find(L"erweima"))
        ->SetWindowText(L"http://127.0.0.1/pay/page?trade_no=T1");
    shot = Shot();
    EXPECT_TRUE(MatchesGolden(*shot, "member_pay_qr_long_names.png"));
    g_strUserName = user;
}

TEST_F(Purchase, GoldenOfThePurchasePage) {
    LogIn();
    OpenWindow();
    auto shot = Shot();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(MatchesGolden(*shot, "member_purchase.png"));
    ASSERT_TRUE(Click(L"radio3_2"));
    ASSERT_TRUE(Click(L"now_payment"));
    // The trade number differs from run to run.
    Find(L"orderId_name1")->SetWindowText(L"T20240101000000001");
    static_cast<SQrCtrl*>(Find(L"erweima"))
        ->SetWindowText(L"http://127.0.0.1/pay/page?trade_no=T1");
    shot = Shot();
    EXPECT_TRUE(MatchesGolden(*shot, "member_pay_qr.png"));
    // The browser road (with the labels of a run's order) and the two results.
    Find(L"orderId_name")->SetWindowText(L"T20240101000000002");
    Find(L"user_name22")->SetWindowText(L"demo");
    Find(L"product_name")->SetWindowText(L"月卡");
    Find(L"money_name")->SetWindowText(L"30.00");
    // Each panel is shown directly and compared with its own golden file, member_ plus the panel
    // name.
    for (const char* panel : {"pay_infor_zhfubao", "pay_sucess", "pay_fail"}) {
        // The panel names are written in UTF-8 and converted to wide text for ShowPayPanel.
        const SStringW name = plat::Utf8ToWide(panel).c_str();
        dlg->ShowPayPanel(name.c_str());
        shot = Shot();
        EXPECT_TRUE(MatchesGolden(*shot, std::string("member_") + panel + ".png")) << panel;
    }
}

}  // namespace
}  // namespace member_test
