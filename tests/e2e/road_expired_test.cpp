// An expired account: the log-in shows the expiry box, whose button opens the modal member
// centre; a time card redeemed there extends the membership, and the next log-in succeeds.
#include <gtest/gtest.h>

#include <cctype>
#include <ctime>

#include "devserver/handlers/endpoints.h"
#include "e2e/road_steps.h"

namespace e2e {
namespace {

size_t ShownCount(Session& s, const std::string& layout) {
    size_t n = 0;
    for (const WindowInfo& w : s.Windows())
        if (w.shown && w.layout == "LAYOUT:" + layout)
            ++n;
    return n;
}

bool IsFourDigits(const std::string& text) {
    if (text.size() != 4)
        return false;
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

TEST(RoadExpired, ExpiryBoxTimeCardThenLogIn) {
    Session s;
    ASSERT_TRUE(s.Ready());
    ASSERT_TRUE(s.StartClient());

    // The service accepts the password but the membership is over: the expiry box.
    ASSERT_NO_FATAL_FAILURE(LogInOnDialog(s, "expired", "expired1234"));
    ASSERT_TRUE(s.WaitWindow("XML_TIPBOX"));
    EXPECT_EQ(s.Find("XML_TIPBOX", "btn_OK").text, "立即充值");
    EXPECT_TRUE(s.WaitText("XML_LOGIN", "btn_login", "登录"));
    EXPECT_EQ(s.Find("XML_LOGIN", "txt_login_infro").text, "请登录");
    EXPECT_FALSE(s.ShownWindow("XML_MAINWND").has_value());
    s.Shot("XML_TIPBOX", "expiry-box");

    // "立即充值": the modal member centre with the service's plans.
    ASSERT_TRUE(s.Click("XML_TIPBOX", "btn_OK"));
    ASSERT_TRUE(s.WaitWindow("XML_MEMBER_pay"));
    ASSERT_TRUE(s.WaitText("XML_MEMBER_pay", "year_title", "月卡"));
    EXPECT_TRUE(s.ShownWindow("XML_TIPBOX").has_value());  // it waits behind

    // The time-card page, by its tab.
    const Control tabs = s.Find("XML_MEMBER_pay", "tab_Pay_Mold_MemberCenter");
    ASSERT_TRUE(tabs.shown);
    const int tabWidth = 100, tabHeight = 36;
    ASSERT_TRUE(s.ClickAt(tabs.rect.left + tabWidth + tabWidth / 2, tabs.rect.top + tabHeight / 2));
    ASSERT_TRUE(s.WaitShown("XML_MEMBER_pay", "time_card_password"));
    EXPECT_FALSE(s.Find("XML_MEMBER_pay", "select_pay").shown);

    // The card and the code the page shows; "充值".
    const std::string code = s.Find("XML_MEMBER_pay", "btn_time_card").text;
    ASSERT_TRUE(IsFourDigits(code)) << code;
    ASSERT_TRUE(s.Type("XML_MEMBER_pay", "time_card_password", "CARD-30-0001"));
    ASSERT_TRUE(s.Type("XML_MEMBER_pay", "time_card_password_code", code));
    ASSERT_TRUE(s.Click("XML_MEMBER_pay", "btn_Pay_time_card"));

    // The success message over the member centre.
    ASSERT_TRUE(Session::WaitUntil([&] { return ShownCount(s, "XML_TIPBOX") == 2; }));
    EXPECT_EQ(s.Find("XML_TIPBOX", "register_tip").text, "卡密使用成功!");
    EXPECT_FALSE(s.Find("XML_MEMBER_pay", "time_card_error").shown);
    EXPECT_FALSE(s.Find("XML_MEMBER_pay", "time_card_code_error").shown);
    s.Shot("XML_TIPBOX", "time-card-redeemed");
    ASSERT_TRUE(s.Click("XML_TIPBOX", "btn_OK"));
    ASSERT_TRUE(Session::WaitUntil([&] { return ShownCount(s, "XML_TIPBOX") == 1; }));
    const devserver::DataSet data = s.Server().State().Data();
    for (const devserver::PayCard& card : data.pay_cards)
        EXPECT_EQ(card.used, card.sn_pass == "CARD-30-0001" || card.sn_pass == "CARD-30-0002")
            << card.sn_pass;
    // Thirty days from now.
    const std::string newExpiry = data.FindAccount("expired")->expire_time;
    std::time_t expiry = 0;
    ASSERT_TRUE(devserver::ParseServiceTime(newExpiry, &expiry));
    EXPECT_GT(expiry, std::time(nullptr) + 29 * 24 * 3600);

    // Closing the member centre closes the expiry box with it; the login dialog is back.
    ASSERT_TRUE(s.Click("XML_MEMBER_pay", "MemberCenterClose"));
    ASSERT_TRUE(s.WaitWindowHidden("XML_MEMBER_pay"));
    ASSERT_TRUE(s.WaitWindowHidden("XML_TIPBOX"));
    ASSERT_TRUE(s.ShownWindow("XML_LOGIN").has_value());

    // The same log-in again: now the main window, with the new expiry in the account menu.
    const size_t logins = s.Server().Log().To(devserver::kPathLogin).size();
    ASSERT_TRUE(s.Click("XML_LOGIN", "btn_login"));
    ASSERT_TRUE(s.WaitWindow("XML_MAINWND"));
    EXPECT_EQ(s.Server().Log().To(devserver::kPathLogin).size(), logins + 1);
    EXPECT_EQ(s.Find("XML_MAINWND", "btn_username").text, "expired");
    EXPECT_EQ(ExpiryInAccountMenu(s), "有效期：" + newExpiry);

    // Log-out from the account menu ends the program.
    ASSERT_TRUE(OpenAccountMenu(s));
    ASSERT_TRUE(s.Click("XML_usename_xiala", "exit_login_btn"));
    EXPECT_EQ(ClientExitCode(s, 1), 0);
    s.ExpectNothingLeft({"expired1234", "CARD-30-0001"});
}

}  // namespace
}  // namespace e2e
