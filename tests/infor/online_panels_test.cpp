// The online-elsewhere panels: the bound number masked, phone binding with an SMS code and
// its countdown, and the forced off-line through the devserver.
#include <gtest/gtest.h>

#include <cwchar>

#include "common/log_buffer.h"
#include "devserver/handlers/endpoints.h"
#include "infor_fixture.h"
#include "kit/snotify_center.h"
#include "platform/text.h"
#include "ui/shell/view/thread_events.h"

namespace infor_test {
namespace {

using SOUI::SStringW;

class OnlinePanels : public InforTest {
protected:
    void LogInAs(const wchar_t* name, const wchar_t* password) {
        Core().RegisterView(ViewSlot::kLogin, &loginView);
        Core().RegisterView(ViewSlot::kMain, &mainView);
        g_strUserName = name;
        Core().Login(Account(name, password));
        ASSERT_TRUE(loginView.WaitForCall(testsupport::kOnLoginResult, LOGIN_RESULT_OK));
        g_strPassword = password;
        OpenWindow();
    }
    void OnlineElsewhere() {
        dlg->SendMessage(WM_VIEW_CONNECTION, 11, 0);
        driver->PumpIdle();
    }
    // The answer of a message box that comes up on the next action.
    void ExpectBox(std::wstring* text) {
        driver->OnNextModal(
            [text](SOUI::SHostDialog& d) {
                if (SOUI::SWindow* tip = d.FindChildByName(L"register_tip"))
                    *text = tip->GetWindowText().str();
                d.EndDialog(IDOK);
            },
            L"LAYOUT:XML_TIPBOX");
    }
    void TypeCode(const wchar_t* code) {
        dlg->FindChildByName(L"code_number_Login_infor")->SetWindowText(code);
    }
    std::wstring IssuedCode(const std::string& phone) {
        const std::string code = dev->State().SmsCode(phone);
        return std::wstring(code.begin(), code.end());
    }
    // Records the button's text at every delivered countdown tick while it lives.
    class TickRecorder {
    public:
        TickRecorder(OnlinePanels* test, std::vector<std::wstring>* texts)
            : m_test(test), m_texts(texts) {
            SOUI::SNotifyCenter::subscribeEvent(EVT_THREAD_CODE, Subscriber());
        }
        ~TickRecorder() { SOUI::SNotifyCenter::unsubscribeEvent(EVT_THREAD_CODE, Subscriber()); }
        TickRecorder(const TickRecorder&) = delete;
        TickRecorder& operator=(const TickRecorder&) = delete;

    private:
        SOUI::Subscriber Subscriber() { return SOUI::Subscriber(&TickRecorder::OnTick, this); }
        bool OnTick(SOUI::EventArgs*) {
            m_texts->push_back(m_test->Text(L"get_code_login_infor"));
            return false;
        }
        OnlinePanels* m_test;
        std::vector<std::wstring>* m_texts;
    };
    size_t Requests(const char* path) { return dev->Log().To(path).size(); }
    bool LogMentions(const std::wstring& text) {
        for (const SStringW& line : CLogBuffer::GetInstance()->GetLines())
            if (line.str().find(text) != std::wstring::npos)
                return true;
        return false;
    }
};

TEST_F(OnlinePanels, BoundPhoneIsMaskedAndForcesTheOtherTerminalsOffLine) {
    LogInAs(L"demo", L"demo1234");
    ASSERT_EQ(g_userInfo.strPhone, L"13800000007");
    dlg->ShowPage(2);
    dlg->SendMessage(WM_CLOSE);
    ASSERT_FALSE(dlg->IsWindowVisible());
    OnlineElsewhere();
    EXPECT_TRUE(dlg->IsWindowVisible());
    EXPECT_TRUE(IsShown(L"dlg_mulite_online"));
    EXPECT_TRUE(IsShown(L"btn_off_line"));
    EXPECT_EQ(Text(L"btn_off_line"), L"强制下线");
    EXPECT_FALSE(IsShown(L"dlg_mulite_online1"));
    EXPECT_EQ(Text(L"phone_number_Login1_infor"), L"1380***0007");

    ASSERT_TRUE(Click(L"btn_off_line"));
    EXPECT_FALSE(IsShown(L"dlg_mulite_online"));
    EXPECT_TRUE(IsShown(L"dlg_mulite_online1"));
    EXPECT_TRUE(IsShown(L"phone_number_Login1_infor"));
    EXPECT_FALSE(IsShown(L"phone_number_Login_infor"));
    EXPECT_FALSE(IsShown(L"text_tip_phone"));

    // A code never requested is wrong, and nothing goes out; an empty one is refused too.
    TypeCode(L"123456");
    ASSERT_TRUE(Click(L"phone_login_infor"));
    EXPECT_TRUE(IsShown(L"code_error_Login"));
    EXPECT_EQ(Text(L"number_code_error_Login"), L"验证码错误");
    TypeCode(L"  ");
    ASSERT_TRUE(Click(L"phone_login_infor"));
    EXPECT_EQ(Text(L"number_code_error_Login"), L"验证码不能为空");
    EXPECT_EQ(Requests(devserver::kPathConnectingOffline), 0u);
    // Any click in the window hides the bubbles.
    driver->ClickAt(*dlg, SOUI::CPoint(20, 520));
    EXPECT_FALSE(IsShown(L"code_error_Login"));

    // The code goes to the whole bound number and counts down.
    ASSERT_TRUE(Click(L"get_code_login_infor"));
    const auto sends = dev->Log().To(devserver::kPathSendCode);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(dev->UnscrambledField(sends[0], "phone"), "13800000007");
    const std::wstring code = IssuedCode("13800000007");
    ASSERT_FALSE(code.empty());
    // Ticks come ten times a second on the tests' clock: a busy machine may pump past the 60.
    ASSERT_TRUE(PumpUntil([&] { return Text(L"get_code_login_infor").rfind(L"已发送(", 0) == 0; }));
    EXPECT_TRUE(dlg->FindChildByName(L"btn_code_enable_Login_infor")->IsDisabled());
    EXPECT_TRUE(dlg->FindChildByName(L"phone_number1_Login_infor")->IsDisabled());

    TypeCode((L" " + code + L" ").c_str());
    std::wstring box;
    ExpectBox(&box);
    ASSERT_TRUE(Click(L"phone_login_infor"));
    EXPECT_EQ(box, L"强制下线成功!");
    EXPECT_EQ(Requests(devserver::kPathConnectingOffline), 1u);
    EXPECT_FALSE(IsShown(L"dlg_mulite_online"));
    EXPECT_FALSE(IsShown(L"dlg_mulite_online1"));
    EXPECT_EQ(Text(L"code_number_Login_infor"), L"");
    // The code is used up, and it was never logged.
    OnlineElsewhere();
    ASSERT_TRUE(Click(L"btn_off_line"));
    TypeCode(code.c_str());
    ASSERT_TRUE(Click(L"phone_login_infor"));
    EXPECT_EQ(Text(L"number_code_error_Login"), L"验证码错误");
    EXPECT_FALSE(LogMentions(code));
}

TEST_F(OnlinePanels, BoundPhoneShowsFourCharactersFromEachEnd) {
    LogInAs(L"demo", L"demo1234");
    const struct {
        const wchar_t* phone;
        const wchar_t* shown;
    } cases[] = {
        {L"13800000007", L"1380***0007"},
        {L"12345678", L"1234***5678"},
        {L"12345", L"1234***2345"},  // the two ends overlap
        {L"123", L"123***123"},      // shorter than four: whole on both sides
    };
    for (const auto& c : cases) {
        g_userInfo.strPhone = c.phone;
        OnlineElsewhere();
        EXPECT_EQ(Text(L"phone_number_Login1_infor"), c.shown) << c.phone;
    }
}

TEST_F(OnlinePanels, BindingAPhoneThenTheCodeOfThatNumberOnly) {
    LogInAs(L"trial", L"trial1234");
    ASSERT_TRUE(g_userInfo.strPhone.IsEmpty());
    OnlineElsewhere();
    EXPECT_TRUE(IsShown(L"dlg_mulite_online"));
    ASSERT_TRUE(Click(L"btn_off_line"));
    EXPECT_TRUE(IsShown(L"text_tip_phone"));
    EXPECT_TRUE(IsShown(L"xiaolaba_name"));
    EXPECT_TRUE(IsShown(L"phone_number_Login_infor"));

    // An empty number is still sent; the service's refusal is shown.
    ASSERT_TRUE(Click(L"get_code_login_infor"));
    EXPECT_TRUE(IsShown(L"phone_error_Login"));
    EXPECT_EQ(Text(L"bangding_phone_error_Login"), L"手机号格式错误");
    EXPECT_EQ(Text(L"get_code_login_infor"), L"获取验证码");

    dlg->FindChildByName(L"phone_number_Login_infor")->SetWindowText(L"13912345678");
    ASSERT_TRUE(Click(L"get_code_login_infor"));
    const std::wstring code = IssuedCode("13912345678");
    ASSERT_FALSE(code.empty());

    // Binding: the number of the code request, the log-in password; the panel stays.
    TypeCode(code.c_str());
    ASSERT_TRUE(Click(L"phone_login_infor"));
    const auto binds = dev->Log().To(devserver::kPathBindPhone);
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_EQ(dev->UnscrambledField(binds[0], "phone"), "13912345678");
    EXPECT_EQ(g_userInfo.strPhone, L"13912345678");
    EXPECT_EQ(g_userInfo.nPhoneBound, 1);
    EXPECT_TRUE(IsShown(L"dlg_mulite_online1"));

    // The bound number changed since the code was sent: the code does not count for it.
    g_userInfo.strPhone = L"13700000000";
    ASSERT_TRUE(Click(L"phone_login_infor"));
    EXPECT_EQ(Text(L"number_code_error_Login"), L"验证码错误");
    EXPECT_EQ(Requests(devserver::kPathConnectingOffline), 0u);

    // Back to the number the code was sent to: the off-line request goes out.
    g_userInfo.strPhone = L"13912345678";
    std::wstring box;
    ExpectBox(&box);
    ASSERT_TRUE(Click(L"phone_login_infor"));
    EXPECT_EQ(box, L"强制下线成功!");
}

TEST_F(OnlinePanels, ServiceRefusalOfTheOffLineIsShown) {
    LogInAs(L"demo", L"demo1234");
    OnlineElsewhere();
    ASSERT_TRUE(Click(L"btn_off_line"));
    ASSERT_TRUE(Click(L"get_code_login_infor"));
    const std::wstring code = IssuedCode("13800000007");
    // The account's number changed on the service since: the service refuses the number.
    dev->State().UpdateData(
        [](devserver::DataSet& data) { data.FindAccount("demo")->phone = "13800000099"; });
    TypeCode(code.c_str());
    std::wstring box;
    ExpectBox(&box);
    ASSERT_TRUE(Click(L"phone_login_infor"));
    EXPECT_EQ(box, L"手机号与账号不符");
    EXPECT_FALSE(IsShown(L"dlg_mulite_online1"));
}

TEST_F(OnlinePanels, CountdownRunsDownOnceAndEndsWithTheWindow) {
    // 50 ms a second: every second stays up long enough to be seen on a busy machine.
    plat::SetTimeScale(0.05);
    LogInAs(L"demo", L"demo1234");
    OnlineElsewhere();
    ASSERT_TRUE(Click(L"btn_off_line"));
    // Every text the button shows: a subscriber of the tick runs before the window's handler,
    // so it sees what the tick before left; the last text is read when the ticks end.
    std::vector<std::wstring> shown;
    TickRecorder recorder(this, &shown);
    ASSERT_TRUE(Click(L"get_code_login_infor"));
    ASSERT_TRUE(PumpUntil(
        [&] { return !shown.empty() && Text(L"get_code_login_infor") == L"发送验证码"; }, 20000));
    shown.push_back(Text(L"get_code_login_infor"));
    std::vector<int> seconds;
    for (const std::wstring& text : shown) {
        int second = 0;
        if (swscanf(text.c_str(), L"已发送(%d)", &second) == 1 &&
            (seconds.empty() || seconds.back() != second))
            seconds.push_back(second);
    }
    // The handler reads the counter when a tick is delivered: a tick delivered late shows a
    // later second, so a busy machine may skip one (and the next tick shows it again), but
    // the count never goes back up or starts again, and the k-th tick shows at most 60 - k.
    ASSERT_FALSE(seconds.empty());
    EXPECT_LE(seconds.front(), 60);
    EXPECT_GE(seconds.back(), 1);
    for (size_t i = 1; i < seconds.size(); ++i)
        EXPECT_LT(seconds[i], seconds[i - 1]) << "at " << i;
    for (size_t k = 0; k + 1 < shown.size(); ++k) {
        int second = 0;
        if (swscanf(shown[k + 1].c_str(), L"已发送(%d)", &second) == 1) {
            EXPECT_LE(second, 60 - static_cast<int>(k)) << "tick " << k;
        }
    }
    EXPECT_EQ(shown.back(), L"发送验证码");
    EXPECT_FALSE(dlg->FindChildByName(L"btn_code_enable_Login_infor")->IsDisabled());
    EXPECT_FALSE(dlg->FindChildByName(L"phone_number1_Login_infor")->IsDisabled());

    // A countdown still running ends with the window.
    plat::SetTimeScale(1.0);
    ASSERT_TRUE(Click(L"get_code_login_infor"));
    ASSERT_TRUE(dlg->IsSmsCountdownRunning());
    const auto start = std::chrono::steady_clock::now();
    CloseWindow();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    plat::SetTimeScale(0.1);
}

}  // namespace
}  // namespace infor_test
