// The bind-phone page: the SMS code for the number typed, tied to that number and this page, its
// countdown on the code button, the binding itself, and the error tips that any press hides.
#include <gtest/gtest.h>

#include "common/log_buffer.h"
#include "common/user_state.h"
#include "devserver/handlers/endpoints.h"
#include "kit/stab_ctrl.h"
#include "member_fixture.h"
#include "platform/text.h"
#include "tip_box_answers.h"

namespace member_test {
namespace {

using SOUI::SStringW;

constexpr wchar_t kNumber[] = L"13900000001";

class PhoneBinding : public MemberTest {
protected:
    void OpenPhonePage() {
        LogIn();
        g_strPassword = L"demo1234";
        g_userInfo.strPhone = L"";  // the form, not the bound number
        OpenWindow();
        dlg->ShowPage(MEMBER_PAGE_PHONE);
        ASSERT_TRUE(PumpUntil([&] { return !dlg->IsWorkerRunning(); }));
        driver->PumpIdle();
    }
    size_t CodeRequests() { return dev->Log().To(devserver::kPathSendCode).size(); }
    size_t BindRequests() { return dev->Log().To(devserver::kPathBindPhone).size(); }
    // Asks for a code for the number; returns the code the service sent.
    std::string RequestCode(const wchar_t* number) {
        Find(L"phone_number_member")->SetWindowText(number);
        const size_t before = CodeRequests();
        EXPECT_TRUE(Click(L"get_code"));
        EXPECT_EQ(CodeRequests(), before + 1);
        return dev->State().SmsCode(plat::WideToUtf8(number));
    }
    // Types the number and code and presses "提交".
    void Submit(const wchar_t* number, const SStringW& code) {
        Find(L"phone_number_member")->SetWindowText(number);
        Find(L"code_number")->SetWindowText(code.c_str());
        EXPECT_TRUE(Click(L"phone_membercenter"));
    }
    // The same when a message box is to come: its text.
    SStringW SubmitToBox(const wchar_t* number, const SStringW& code) {
        const size_t before = boxes.Count();
        boxes.AnswerNext(*driver);
        Submit(number, code);
        EXPECT_EQ(boxes.Count(), before + 1);
        return boxes.Last();
    }
    TipBoxAnswers boxes;
    void TearDown() override {
        plat::SetTimeScale(0);
        MemberTest::TearDown();
    }
};

TEST_F(PhoneBinding, NumbersNotElevenDigitsAreRefusedByBothButtons) {
    OpenPhonePage();
    const wchar_t* const numbers[] = {L"", L"1390000000", L"  1390000000  ", L"139000000012"};
    for (const wchar_t* number : numbers) {
        for (const wchar_t* button : {L"get_code", L"phone_membercenter"}) {
            SCOPED_TRACE(plat::WideToUtf8(number) + " " + plat::WideToUtf8(button));
            Find(L"phone_number_member")->SetWindowText(number);
            Find(L"code_number")->SetWindowText(L"123456");
            ASSERT_TRUE(Click(button));
            EXPECT_TRUE(IsShown(L"phone_error_error"));
            EXPECT_EQ(Text(L"bangding_phone_error_tip"), L"手机号输入错误");
            dlg->HideErrorTips();
        }
    }
    EXPECT_EQ(CodeRequests(), 0u);
    EXPECT_EQ(BindRequests(), 0u);
}

TEST_F(PhoneBinding, BindsWithTheCodeSentForThatNumberOnly) {
    OpenPhonePage();
    // Before any code, every code is wrong; an empty one has its own tip.
    EXPECT_EQ(SubmitToBox(kNumber, L"123456"), L"验证码错误");
    Submit(kNumber, L"  ");
    EXPECT_TRUE(IsShown(L"code_error"));
    EXPECT_EQ(Text(L"code_error_tip"), L"验证码不能为空");

    const SStringW code = plat::Utf8ToWide(RequestCode(kNumber)).c_str();
    ASSERT_FALSE(code.IsEmpty());
    EXPECT_TRUE(dlg->IsBindCountdownRunning());
    // A code sent to one number does not bind another.
    EXPECT_EQ(SubmitToBox(L"13900000002", code), L"验证码错误");
    EXPECT_EQ(SubmitToBox(kNumber, code == L"000000" ? L"111111" : L"000000"), L"验证码错误");
    EXPECT_EQ(BindRequests(), 0u);

    Submit(L" 13900000001 ", code);
    ASSERT_EQ(BindRequests(), 1u);
    // The binding carries no code: the service checked it when it sent it.
    EXPECT_EQ(dev->Log().To(devserver::kPathBindPhone).back().Field("code"), "");
    EXPECT_EQ(dev->State().Data().FindAccount("demo")->phone, "13900000001");
    EXPECT_EQ(g_userInfo.strPhone, L"13900000001");
    EXPECT_EQ(g_userInfo.nPhoneBound, 1);
    auto* views = static_cast<SOUI::STabCtrl*>(Find(L"phoneMemberName"));
    EXPECT_EQ(views->GetCurSel(), 1);
    EXPECT_EQ(Text(L"you_phone_number"), L"1390***0001");

    // The code never reaches the log.
    for (const SStringW& line : CLogBuffer::GetInstance()->GetLines())
        EXPECT_EQ(line.Find(code), -1) << plat::WideToUtf8(line.c_str());
}

TEST_F(PhoneBinding, RefusalsAndFailuresShowTheirMessages) {
    OpenPhonePage();
    struct Case {
        const char* name;
        devserver::Fault fault;
        SStringW box;
    };
    const Case refusals[] = {
        // No "msg": the page's own text (an earlier reply, the records' "获取成功", is not it).
        {"first without msg", devserver::Fault::Raw(R"({"code":500})"), L"手机获取验证码失败"},
        {"with msg", devserver::Fault::Raw(R"({"code":429,"msg":"发送太频繁"})"), L"发送太频繁"},
        // No "msg": still the page's own text, not the earlier reply's.
        {"without msg", devserver::Fault::Raw(R"({"code":500})"), L"手机获取验证码失败"},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.name);
        dev->SetFault(devserver::kPathSendCode, c.fault);
        Find(L"phone_number_member")->SetWindowText(kNumber);
        boxes.AnswerNext(*driver);
        ASSERT_TRUE(Click(L"get_code"));
        EXPECT_EQ(boxes.Last(), c.box);
        EXPECT_FALSE(dlg->IsBindCountdownRunning());
    }
    dev->ClearFault(devserver::kPathSendCode);

    const SStringW code = plat::Utf8ToWide(RequestCode(kNumber)).c_str();
    // The service refuses the binding (the log-in password it checks is wrong).
    g_strPassword = L"wrong-password";
    EXPECT_EQ(SubmitToBox(kNumber, code), L"密码错误");
    EXPECT_EQ(g_userInfo.strPhone, L"");
    dev->SetFault(devserver::kPathBindPhone, devserver::Fault::Raw(R"({"code":401})"));
    EXPECT_EQ(SubmitToBox(kNumber, code), L"绑定手机号失败");
    // No reply at all.
    g_strPassword = L"demo1234";
    dev->SetFault(devserver::kPathBindPhone, devserver::Fault::Drop());
    Submit(kNumber, code);
    EXPECT_TRUE(IsShown(L"phone_error_error"));
    EXPECT_EQ(Text(L"bangding_phone_error_tip"), L"绑定手机号失败");
    EXPECT_EQ(g_userInfo.strPhone, L"");
}

TEST_F(PhoneBinding, CountdownRunsDownOnceAndEndsWithTheWindow) {
    OpenPhonePage();
    plat::SetTimeScale(0.01);
    RequestCode(kNumber);
    ASSERT_TRUE(PumpUntil([&] { return Text(L"get_code").rfind(L"已发送(", 0) == 0; }));
    EXPECT_TRUE(Find(L"btn_code_enable")->IsDisabled(TRUE));
    EXPECT_TRUE(Find(L"phone_number_member")->IsDisabled(TRUE));
    // The password page's number of the same container name stays usable.
    EXPECT_FALSE(Find(L"password_name")->IsDisabled(TRUE));
    // The button cannot start a second countdown while one runs.
    Click(L"get_code");
    ASSERT_TRUE(PumpUntil([&] { return Text(L"get_code") == L"发送验证码"; }));
    EXPECT_FALSE(Find(L"btn_code_enable")->IsDisabled(TRUE));
    EXPECT_FALSE(Find(L"phone_number_member")->IsDisabled(TRUE));
    EXPECT_EQ(CodeRequests(), 1u);

    // A countdown still running ends with the window.
    plat::SetTimeScale(1.0);
    RequestCode(kNumber);
    ASSERT_TRUE(dlg->IsBindCountdownRunning());
    dlg->DestroyWindow();
    EXPECT_FALSE(dlg->IsBindCountdownRunning());
}

TEST_F(PhoneBinding, APressAnywhereHidesTheTipsAndStillActs) {
    OpenPhonePage();
    ASSERT_TRUE(Click(L"get_code"));  // no number
    ASSERT_TRUE(IsShown(L"phone_error_error"));
    Find(L"phone_number_member")->SetWindowText(kNumber);
    // The same press hides the tip and asks for the code.
    ASSERT_TRUE(Click(L"get_code"));
    EXPECT_FALSE(IsShown(L"phone_error_error"));
    EXPECT_EQ(CodeRequests(), 1u);
}

TEST_F(PhoneBinding, GoldenOfThePhonePage) {
    OpenPhonePage();
    Find(L"phone_number_member")->SetWindowText(L"1390000");
    ASSERT_TRUE(Click(L"get_code"));
    auto shot = Shot();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(MatchesGolden(*shot, "member_phone.png"));

    g_userInfo.strPhone = L"13800000007";
    dlg->ShowPage(MEMBER_PAGE_RENEW);
    dlg->ShowPage(MEMBER_PAGE_PHONE);
    ASSERT_TRUE(PumpUntil([&] { return Text(L"you_phone_number") == L"1380***0007"; }));
    ASSERT_TRUE(PumpUntil([&] { return !dlg->IsWorkerRunning(); }));
    shot = Shot();
    EXPECT_TRUE(MatchesGolden(*shot, "member_phone_bound.png"));
}

}  // namespace
}  // namespace member_test
