// The password page: the checks of the form in their order, the SMS code tied to the number and
// this page, and the restart through the controller once the changed password's box is closed.
#include <gtest/gtest.h>

#include "common/user_state.h"
#include "core/client_facade.h"
#include "devserver/handlers/endpoints.h"
#include "member_fixture.h"
#include "platform/text.h"
#include "tip_box_answers.h"

namespace member_test {
namespace {

using SOUI::SStringW;

constexpr wchar_t kDemoPhone[] = L"13800000007";  // the demo account's bound number

class PasswordChange : public MemberTest {
protected:
    void OpenPasswordPage() {
        LogIn();
        OpenWindow();
        dlg->ShowPage(MEMBER_PAGE_PASSWORD);
        ASSERT_TRUE(PumpUntil([&] { return !dlg->IsWorkerRunning(); }));
        driver->PumpIdle();
        // The controller's exit steps, seen instead of a real restart.
        Core().SetMainWindowHooks({[this] { restartSteps.push_back("push closed"); },
                                   [this] { restartSteps.push_back("window destroyed"); }});
    }
    // Only a form that passes every check reaches this endpoint, so a count of zero means the page
    // refused the form itself.
    size_t ChangeRequests() { return dev->Log().To(devserver::kPathRetrievePassword).size(); }
    SStringW RequestCode(const wchar_t* number) {
        Find(L"password_name")->SetWindowText(number);
        EXPECT_TRUE(Click(L"get_code11"));
        // The number is converted to UTF-8 to look up the code the devserver stored for it, and
        // the code is converted back to wide text.
        return plat::Utf8ToWide(dev->State().SmsCode(plat::WideToUtf8(number))).c_str();
    }
    // Every field is written each time, so no case inherits text from the one before.
    void Fill(const wchar_t* number, const SStringW& code, const wchar_t* password) {
        Find(L"password_name")->SetWindowText(number);
        Find(L"sure_password_name")->SetWindowText(code.c_str());
        Find(L"new_password_name")->SetWindowText(password);
    }
    void TearDown() override {
        // Tests that change the time scale get it put back here, even when an assertion ended them
        // early.
        plat::SetTimeScale(0);
        MemberTest::TearDown();
    }
    std::vector<std::string> restartSteps;
    TipBoxAnswers boxes;
};

TEST_F(PasswordChange, FormIsCheckedPasswordThenCodeThenNumber) {
    OpenPasswordPage();
    const SStringW code = RequestCode(kDemoPhone);
    ASSERT_FALSE(code.IsEmpty());
    // The wrong code always differs from the real one: if the real code is "000000", "111111" is
    // used.
    const SStringW wrong = code == L"000000" ? L"111111" : L"000000";
    struct Case {
        const char* name;
        const wchar_t* number;
        SStringW code;
        const wchar_t* password;
        const wchar_t* tip;
    };
    // The order of the cases shows the order of the checks. "  abcde  " fails after trimming to
    // five characters while "abcdef" passes. The short number with a wrong code shows the code
    // tip, so the code is checked before the number. A good code typed with another number is
    // still refused.
    const Case cases[] = {
        {"password of 5", kDemoPhone, code, L"abcde", L"new_password_error"},
        {"password trimmed to 5", kDemoPhone, code, L"  abcde  ", L"new_password_error"},
        {"empty password", kDemoPhone, code, L"", L"new_password_error"},
        {"empty code", kDemoPhone, L"", L"abcdef", L"sure_password_error"},
        {"wrong code and wrong number", L"1380000", wrong, L"abcdef", L"sure_password_error"},
        {"number of 10", L"1380000000", code, L"abcdef", L"password_error"},
        {"code of another number", L"13800000008", code, L"abcdef", L"sure_password_error"},
    };
    const wchar_t* const tips[] = {L"new_password_error", L"sure_password_error",
                                   L"password_error"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(c.number, c.code, c.password);
        ASSERT_TRUE(Click(L"btn_password_name"));
        // Each named tip must show exactly when it is the case's tip, so a case that shows two
        // tips fails.
        for (const wchar_t* tip : tips)
            EXPECT_EQ(IsShown(tip), std::wstring(tip) == c.tip) << plat::WideToUtf8(tip);
        // Hiding the tips lets the next case start with none shown.
        dlg->HideErrorTips();
    }
    EXPECT_EQ(Text(L"xiugaimima_phone_error_tip"), L"手机号不正确");
    // None of the refused forms reached the service, and none triggered a restart.
    EXPECT_EQ(ChangeRequests(), 0u);
    EXPECT_TRUE(restartSteps.empty());
}

TEST_F(PasswordChange, CodeOfTheBindPhonePageIsRefusedHere) {
    OpenPasswordPage();
    g_userInfo.strPhone = L"";  // the bind form shows
    dlg->ShowPage(MEMBER_PAGE_PHONE);
    ASSERT_TRUE(PumpUntil([&] { return IsShown(L"phone_membercenter"); }));
    Find(L"phone_number_member")->SetWindowText(kDemoPhone);
    ASSERT_TRUE(Click(L"get_code"));  // the bind-phone page's button
    dlg->ShowPage(MEMBER_PAGE_PASSWORD);
    // This is the code the bind-phone page asked for. The password page refuses it even with the
    // same number, so a code is tied to the page that requested it.
    const SStringW code = plat::Utf8ToWide(dev->State().SmsCode("13800000007")).c_str();
    ASSERT_FALSE(code.IsEmpty());
    Fill(kDemoPhone, code, L"abcdef");
    ASSERT_TRUE(Click(L"btn_password_name"));
    EXPECT_TRUE(IsShown(L"sure_password_error"));
    EXPECT_EQ(ChangeRequests(), 0u);
}

TEST_F(PasswordChange, ChangedPasswordRestartsAfterTheBoxIsClosed) {
    OpenPasswordPage();
    const SStringW code = RequestCode(kDemoPhone);
    EXPECT_TRUE(dlg->IsPasswordCountdownRunning());
    // The blanks are trimmed: the service stores "newpass1".
    Fill(L" 13800000007 ", code, L" newpass1 ");
    // It starts as "not shown" so a handler that never ran cannot pass as an empty step list.
    std::vector<std::string> stepsWhileBoxShown{"not shown"};
    driver->OnNextModal([&](SOUI::SHostDialog& box) {
        // A copy taken while the box is still open must be empty: the restart starts only after
        // the box is closed.
        stepsWhileBoxShown = restartSteps;
        EXPECT_EQ(box.FindChildByName(L"register_tip")->GetWindowText(),
                  L"修改密码成功，重新登录!");
        box.EndDialog(1);
    });
    ASSERT_TRUE(Click(L"btn_password_name"));
    EXPECT_TRUE(stepsWhileBoxShown.empty());
    ASSERT_FALSE(restartSteps.empty());
    EXPECT_EQ(restartSteps.front(), "push closed");
    EXPECT_EQ(dev->State().Data().FindAccount("demo")->password, "newpass1");
}

TEST_F(PasswordChange, RefusalShowsTheServiceMessageOrItsOwn) {
    OpenPasswordPage();
    const SStringW code = RequestCode(kDemoPhone);
    struct Case {
        const char* name;
        std::string reply;
        SStringW box;
    };
    const Case cases[] = {
        {"with msg", R"({"code":400,"msg":"手机号未注册"})", L"手机号未注册"},
        // Without "msg" the page's own text, not the earlier reply's.
        {"without msg", R"({"code":400})", L"找回密码失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fault::Raw makes the devserver answer with this body.
        dev->SetFault(devserver::kPathRetrievePassword, devserver::Fault::Raw(c.reply));
        Fill(kDemoPhone, code, L"abcdef");
        // The next message box is answered and its text recorded for the check below.
        boxes.AnswerNext(*driver);
        ASSERT_TRUE(Click(L"btn_password_name"));
        EXPECT_EQ(boxes.Last(), c.box);
    }
    EXPECT_TRUE(restartSteps.empty());
}

TEST_F(PasswordChange, CountdownOfThisPageDisablesOnlyItsOwnControls) {
    OpenPasswordPage();
    // With the time scale at 0.01, the test can pump until the countdown ends.
    plat::SetTimeScale(0.01);
    RequestCode(kDemoPhone);
    // rfind with start 0 is a prefix test: the button's text begins with "已发送(" while the
    // countdown shows.
    ASSERT_TRUE(PumpUntil([&] { return Text(L"get_code11").rfind(L"已发送(", 0) == 0; }));
    EXPECT_TRUE(Find(L"btn_code_enable_change")->IsDisabled(TRUE));
    EXPECT_TRUE(Find(L"password_name")->IsDisabled(TRUE));
    // The bind-phone page's number and button stay enabled: this page's countdown touches only its
    // own controls.
    EXPECT_FALSE(Find(L"phone_number_member")->IsDisabled(TRUE));
    EXPECT_FALSE(Find(L"btn_code_enable")->IsDisabled(TRUE));
    ASSERT_TRUE(PumpUntil([&] { return Text(L"get_code11") == L"发送验证码"; }));
    EXPECT_FALSE(Find(L"password_name")->IsDisabled(TRUE));
    plat::SetTimeScale(0);

    // A countdown still running ends with the window.
    RequestCode(kDemoPhone);
    ASSERT_TRUE(dlg->IsPasswordCountdownRunning());
    dlg->DestroyWindow();
    EXPECT_FALSE(dlg->IsPasswordCountdownRunning());
}

TEST_F(PasswordChange, GoldenOfThePasswordPage) {
    OpenPasswordPage();
    // With all three fields wrong, only the password tip shows, because the password is checked
    // first; the image shows that tip.
    Fill(L"1380000", L"", L"abc");
    ASSERT_TRUE(Click(L"btn_password_name"));
    auto shot = Shot();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(MatchesGolden(*shot, "member_password.png"));
}

}  // namespace
}  // namespace member_test
