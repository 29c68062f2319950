// Registration and password recovery on the login dialog with the devserver's SMS codes, and
// the countdowns of the send buttons.
#include "devserver/handlers/endpoints.h"
#include "login_fixture.h"
#include "platform/text.h"

namespace logintest {
namespace {

using namespace SOUI;

// Helpers for the register and recovery tests: they read the dialog through the kit's driver and
// read the devserver's request log and SMS state, so each check sees what the program actually
// sent.
class LoginRegister : public LoginRoadTest {
protected:
    // Waits in real time until the update-detection control hides, because the pages are used only
    // after the update check. An ASSERT inside a void helper returns from the helper only, so the
    // body goes on after a failure.
    void Ready(TestLoginDlg& d) {
        ASSERT_TRUE(PumpUntil([&] { return !Shown(d, L"update_detection"); }));
    }
    // The tests expect 1 after the register link, 2 after the recovery link, 4 after a
    // registration and 0 after pass_error_close.
    int Page(TestLoginDlg& d) {
        return d.FindChildByName2<STabCtrl>(L"tab_login_main")->GetCurSel();
    }
    // Counts every request to that path in the devserver log, so within one test the count only
    // grows.
    size_t Requests(const char* path) { return dev->Log().To(path).size(); }
    // The code the devserver stored for that number; the tests check that it has six characters
    // before typing it.
    std::string Code(const char* phone) { return dev->State().SmsCode(phone); }
    // Each char becomes one wchar_t, so this suits only ASCII text such as the digit codes passed
    // here.
    std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }
    // While a code countdown runs, phone_name and btn_register_enable are disabled, so this shows
    // whether a countdown is on.
    bool Enabled(TestLoginDlg& d, const wchar_t* name) {
        return driver->Find(d, name)->IsDisabled(FALSE) == FALSE;
    }
    // One second of the fake clock.
    void Second() { driver->AdvanceTime(1000); }
};

// Sends a code, follows the countdown, refuses the code with another number and with wrong digits,
// then registers and lets the countdown run out.
TEST_F(LoginRegister, CodeTiedToItsNumberThenRegisteredAndReadyToLogIn) {
    RunLogin([&](TestLoginDlg& d) {
        Ready(d);
        Click(d, L"link_freeregister");
        ASSERT_EQ(Page(d), 1);
        EXPECT_TRUE(LooksLike(*kit, d, "login_register_page.png"));

        // Ten digits: the label, no request, no countdown.
        SetText(d, L"register_phone", L"1390000000");
        Click(d, L"btn_register_phone");
        EXPECT_TRUE(Shown(d, L"register_phone_error"));
        EXPECT_EQ(Requests(devserver::kPathSendCode), 0u);

        SetText(d, L"register_phone", L"13900000001");
        Click(d, L"btn_register_phone");
        // The eleven-digit number passes the check, and exactly one send request goes out.
        ASSERT_EQ(Requests(devserver::kPathSendCode), 1u);
        const std::string code = Code("13900000001");
        ASSERT_EQ(code.size(), 6u);
        EXPECT_FALSE(Enabled(d, L"phone_name"));
        EXPECT_FALSE(Enabled(d, L"btn_register_enable"));
        // The label reads 60 after the first fake second and 59 after the second.
        Second();
        EXPECT_EQ(Text(d, L"btn_register_phone"), L"已发送(60)");
        Second();
        EXPECT_EQ(Text(d, L"btn_register_phone"), L"已发送(59)");

        SetText(d, L"register_user", L"new@example.com");
        SetText(d, L"register_pass", L"secret1");
        SetText(d, L"register_pass_sure", L"secret1");
        // The code of that number typed with another number: refused before anything is sent.
        SetText(d, L"register_phone", L"13900000002");
        SetText(d, L"register_code", W(code).c_str());
        // The answer is queued before the click, so the box the click opens is answered and Click
        // can return.
        BoxSeen box;
        AnswerNextTipBox(&box);
        Click(d, L"btn_register");
        EXPECT_EQ(box.text, L"验证码输入错误");
        // A wrong code for the right number too.
        SetText(d, L"register_phone", L"13900000001");
        SetText(d, L"register_code", L"000000");
        // Reset so that the text and the shown flag of the previous box cannot satisfy the next
        // check.
        box = BoxSeen();
        AnswerNextTipBox(&box);
        Click(d, L"btn_register");
        EXPECT_EQ(box.text, L"验证码输入错误");
        // Neither refusal reached the register endpoint.
        EXPECT_EQ(Requests(devserver::kPathRegister), 0u);

        SetText(d, L"register_code", W(code).c_str());
        Click(d, L"btn_register");
        ASSERT_EQ(Requests(devserver::kPathRegister), 1u);
        // After a registration, page 4 shows, and the log-in fields already hold the new account
        // and password.
        EXPECT_EQ(Page(d), 4);
        EXPECT_EQ(Text(d, L"cbx_account"), L"new@example.com");
        EXPECT_EQ(Text(d, L"login_password"), L"secret1");
        // ClickShown is used because several pages have a pass_error_close; the shown one leads
        // back to page 0.
        ClickShown(d, L"pass_error_close");
        EXPECT_EQ(Page(d), 0);

        // The countdown runs on after leaving the page and gives the button back at 61 s.
        for (int i = 0; i < 58; ++i)
            Second();
        // The 2 earlier seconds plus these 58 make 60, so the label shows 1; the 61st second
        // brings back the send text and enables the locked controls again.
        EXPECT_EQ(Text(d, L"btn_register_phone"), L"已发送(1)");
        Second();
        EXPECT_EQ(Text(d, L"btn_register_phone"), L"发送验证码");
        EXPECT_TRUE(Enabled(d, L"phone_name"));
        EXPECT_TRUE(Enabled(d, L"btn_register_enable"));
    });
}

TEST_F(LoginRegister, FormChecksAndRegistrationWithoutPhone) {
    RunLogin([&](TestLoginDlg& d) {
        Ready(d);
        Click(d, L"link_freeregister");
        // Each row breaks one rule and names the label it expects: a five-character user, a
        // five-character password, differing confirmations, a phone without a code, and a
        // three-digit phone with a code.
        struct Case {
            const wchar_t* user;
            const wchar_t* pass;
            const wchar_t* sure;
            const wchar_t* phone;
            const wchar_t* code;
            const wchar_t* label;
        } cases[] = {
            {L"abcde", L"secret1", L"secret1", L"", L"", L"register_user_error"},
            {L"abcdef", L"12345", L"12345", L"", L"", L"register_pass_error"},
            {L"abcdef", L"secret1", L"secret2", L"", L"", L"register_pass_sure_error"},
            {L"abcdef", L"secret1", L"secret1", L"13900000001", L"", L"register_code_error"},
            {L"abcdef", L"secret1", L"secret1", L"139", L"123456", L"register_phone_error"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(plat::WideToUtf8(c.label));
            SetText(d, L"register_user", c.user);
            SetText(d, L"register_pass", c.pass);
            SetText(d, L"register_pass_sure", c.sure);
            SetText(d, L"register_phone", c.phone);
            SetText(d, L"register_code", c.code);
            Click(d, L"btn_register");
            EXPECT_TRUE(Shown(d, c.label));
            driver->ClickAt(d, CPoint(150, 60));  // any click hides the label
            EXPECT_FALSE(Shown(d, c.label));
        }
        // None of the five rows sent a registration.
        EXPECT_EQ(Requests(devserver::kPathRegister), 0u);

        // Without a phone the request goes without a code check; this service refuses it, and
        // its message shows.
        SetText(d, L"register_user", L"other@example.com");
        SetText(d, L"register_pass", L"secret1");
        SetText(d, L"register_pass_sure", L"secret1");
        SetText(d, L"register_phone", L"");
        BoxSeen box;
        AnswerNextTipBox(&box);
        Click(d, L"btn_register");
        const auto requests = dev->Log().To(devserver::kPathRegister);
        ASSERT_EQ(requests.size(), 1u);
        // The logged request is unscrambled to show that the phone field went out empty.
        EXPECT_EQ(dev->UnscrambledField(requests[0], "phone"), "");
        EXPECT_EQ(box.text, L"手机号格式错误");
        // The service's refusal leaves the dialog on the register page.
        EXPECT_EQ(Page(d), 1);
    });
}

// The recovery request uses the number the code was sent for, not what the phone field holds when
// the request goes out.
TEST_F(LoginRegister, RecoveryCarriesTheNumberTheCodeWasSentFor) {
    RunLogin([&](TestLoginDlg& d) {
        Ready(d);
        Click(d, L"link_findpass");
        ASSERT_EQ(Page(d), 2);
        EXPECT_TRUE(LooksLike(*kit, d, "login_recovery_page.png"));

        SetText(d, L"forget_phone", L"13800000007");
        Click(d, L"btn_forget_phone");
        const std::string code = Code("13800000007");
        ASSERT_EQ(code.size(), 6u);
        Second();
        EXPECT_EQ(Text(d, L"btn_forget_phone"), L"已发送(60)");

        SetText(d, L"forget_pass", L"newpass1");
        SetText(d, L"forget_pass_sure", L"newpass1");
        SetText(d, L"forget_code", L"111111");
        Click(d, L"btn_forget");
        EXPECT_TRUE(Shown(d, L"forget_code_error"));
        // The code check fails in the dialog, so no recovery request is sent.
        EXPECT_EQ(Requests(devserver::kPathRetrievePassword), 0u);

        // The number changed after the request: the request still carries the first one.
        SetText(d, L"forget_phone", L"13800000008");
        SetText(d, L"forget_code", W(code).c_str());
        BoxSeen box;
        AnswerNextTipBox(&box);
        Click(d, L"btn_forget");
        const auto requests = dev->Log().To(devserver::kPathRetrievePassword);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(dev->UnscrambledField(requests[0], "phone"), "13800000007");
        // After the reply, the password and code fields are emptied and the page stays at 2.
        EXPECT_TRUE(box.shown);
        EXPECT_EQ(Text(d, L"forget_pass"), L"");
        EXPECT_EQ(Text(d, L"forget_code"), L"");
        EXPECT_EQ(Page(d), 2);
        // The countdown goes on; closing the dialog ends it with the window.
        Second();
        // 60 after the first second and 59 after this one: the countdown is not reset by the
        // recovery.
        EXPECT_EQ(Text(d, L"btn_forget_phone"), L"已发送(59)");
    });
    // RunLogin closed the dialog after the body; the fixture still holds the object, but its
    // window is gone.
    EXPECT_FALSE(dlg->IsWindow());
}

// A send-code reply with code 400 shows the service's msg when it has one, and the dialog's own
// text when msg is empty.
TEST_F(LoginRegister, RefusedCodeRequestsShowTheServicesMessageOrTheirOwnText) {
    dev->SetFault(devserver::kPathSendCode,
                  devserver::Fault::Raw(R"({"code":400,"msg":"发送太频繁","data":{}})"));
    RunLogin([&](TestLoginDlg& d) {
        Ready(d);
        Click(d, L"link_freeregister");
        SetText(d, L"register_phone", L"13900000001");
        BoxSeen box;
        AnswerNextTipBox(&box);
        Click(d, L"btn_register_phone");
        EXPECT_EQ(box.text, L"发送太频繁");
        // The button stays enabled because a refused request starts no countdown.
        EXPECT_TRUE(Enabled(d, L"btn_register_enable")) << "no countdown";

        // This fault replaces the earlier one on the same path.
        dev->SetFault(devserver::kPathSendCode,
                      devserver::Fault::Raw(R"({"code":400,"msg":"","data":{}})"));
        // Goes back to page 0 so the recovery link can be clicked.
        ClickShown(d, L"pass_error_close");
        Click(d, L"link_findpass");
        SetText(d, L"forget_phone", L"13800000007");
        box = BoxSeen();
        AnswerNextTipBox(&box);
        Click(d, L"btn_forget_phone");
        EXPECT_EQ(box.text, L"手机获取验证码失败");
    });
}

}  // namespace
}  // namespace logintest
