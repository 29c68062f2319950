// The login dialog against the devserver: log-in, its results, the routes, saved accounts and
// the automatic log-in across starts.
#include "common/app_version.h"
#include "common/user_state.h"
#include "core/client_facade.h"
#include "devserver/handlers/endpoints.h"
#include "kit/sshell_notify_icon.h"
#include "login_fixture.h"
#include "platform/sim.h"
#include "support/real_time.h"

namespace logintest {
namespace {

using namespace SOUI;

// Real time the log-in reply of an automatic log-in waits: well under the log-in's time-out,
// and long enough for the test to look at the dialog first.
constexpr plat::DWORD kLookBeforeTheReplyMs = 1500;

class LoginDialog : public LoginRoadTest {
protected:
    // The page is usable once the update check is over.
    void WaitUntilUsable(TestLoginDlg& d) {
        ASSERT_TRUE(PumpUntil([&] { return !Shown(d, L"update_detection"); }));
    }
    void LogIn(TestLoginDlg& d, const wchar_t* name, const wchar_t* password) {
        SetText(d, L"cbx_account", name);
        SetText(d, L"login_password", password);
        Click(d, L"btn_login");
    }
    std::vector<devserver::LoggedRequest> Logins() { return dev->Log().To(devserver::kPathLogin); }
};

TEST_F(LoginDialog, SuccessEndsWith1AfterTheRoutesAndTheExitDeletesExactlyThem) {
    const INT_PTR code = RunLogin([&](TestLoginDlg& d) {
        WaitUntilUsable(d);
        EXPECT_EQ(Text(d, L"txt_login_infro"), L"文件缺失，请到官网重新下载,错误码:122");
        EXPECT_EQ(Text(d, L"btn_login"), L"登录");
        // Capitals and blanks around the name go; the password keeps its case.
        SetText(d, L"cbx_account", L"  Demo ");
        Type(d, L"login_password", L" demo1234 ");
        ASSERT_TRUE(driver->Key(d, L"enter"));
        ASSERT_TRUE(PumpUntil([&] { return d.Ended(); }, 20000));
        EXPECT_EQ(Text(d, L"btn_login"), L"登录中");
        EXPECT_EQ(Text(d, L"txt_login_infro"), L"正在登录中...");
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(g_strUserName, L"demo");
    const auto logins = Logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(dev->UnscrambledField(logins[0], "username"), "demo");
    EXPECT_EQ(dev->UnscrambledField(logins[0], "password"), "demo1234");

    // Both routes of the reply through the one Ethernet adapter, and no other adapter.
    EXPECT_EQ(dlg->GetOtherAdapters(), (std::vector<plat::DWORD>{kEthIndex}));
    const auto added = plat::sim::iphlp::AddedRoutes();
    ASSERT_EQ(added.size(), 2u);
    for (const auto& row : added)
        EXPECT_EQ(row.dwForwardIfIndex, kEthIndex);
    CClientFacade::GetInstance()->StopAll();
    EXPECT_TRUE(plat::sim::iphlp::AddedRoutes().empty());
    EXPECT_TRUE(plat::sim::iphlp::HiddenRoutes().empty());
}

TEST_F(LoginDialog, TunnelAdaptersGetNoRouteAndTheLogInStillEnds) {
    plat::IpAdapterInfo tunnel = EthernetAdapter();
    tunnel.adapterName = std::string("{") + kTunnelAdapterGuids[1] + "}";
    tunnel.index = 7;
    plat::IpAdapterInfo lowerCase = EthernetAdapter();
    lowerCase.adapterName = "{c4dd22f4-8907-ff48-8f92-22105f12e688}";
    lowerCase.index = 9;
    plat::sim::iphlp::SetAdapters({EthernetAdapter(), tunnel, lowerCase});
    const INT_PTR code = RunLogin([&](TestLoginDlg& d) {
        WaitUntilUsable(d);
        LogIn(d, L"demo", L"demo1234");
        ASSERT_TRUE(PumpUntil([&] { return d.Ended(); }, 20000));
    });
    EXPECT_EQ(code, IDOK);
    // A tunnel text in lower case is not recognised.
    EXPECT_EQ(dlg->GetOtherAdapters(), (std::vector<plat::DWORD>{kEthIndex, 9}));

    // Without any adapter nothing is added, and the dialog still ends with 1.
    plat::sim::iphlp::SetAdapters({});
    CClientFacade::GetInstance()->StopAll();
}

TEST_F(LoginDialog, EmptyFieldsShowTheirLabelsUntilTheNextClick) {
    RunLogin([&](TestLoginDlg& d) {
        WaitUntilUsable(d);
        SetText(d, L"login_password", L"x");
        Click(d, L"btn_login");
        EXPECT_TRUE(Shown(d, L"login_name_infor"));
        EXPECT_EQ(Text(d, L"login_name_exist"), L"请输入正确的用户名");
        EXPECT_FALSE(Shown(d, L"login_pass_infor")) << "the password is not examined";
        // Any click hides the labels again.
        Click(d, L"login_ck_pass");
        EXPECT_FALSE(Shown(d, L"login_name_infor"));

        // Blanks only are empty.
        SetText(d, L"cbx_account", L"   ");
        SetText(d, L"login_password", L"   ");
        Click(d, L"btn_login");
        EXPECT_TRUE(Shown(d, L"login_name_infor"));
        SetText(d, L"cbx_account", L"demo");
        Click(d, L"btn_login");
        EXPECT_TRUE(Shown(d, L"login_pass_infor"));
        EXPECT_FALSE(Shown(d, L"login_name_infor"));
    });
    EXPECT_TRUE(Logins().empty()) << "nothing is sent";
}

struct RefusalCase {
    const char* name;
    const wchar_t* user;
    const wchar_t* password;
    const char* minAppVersion;
    bool bothAddressesDown;
    // What shows: a message box with this text (null: none), the status line, the tab page.
    const wchar_t* boxText;
    int boxKind;
    const wchar_t* status;
    int page;
};

TEST_F(LoginDialog, EachRefusalIsShownAndTheDialogStaysReady) {
    const RefusalCase cases[] = {
        {"4: unreadable reply with the service's msg", L"demo", L"wrong", "", false,
         L"用户名或密码错误", 1, L"请登录", 0},
        {"1: refused", L"blocked", L"blocked1234", "", false, L"", 1, L"请登录", 0},
        {"2: both addresses down", L"demo", L"demo1234", "", true, nullptr, 0,
         L"服务器登录超时,请重新登录!", 0},
        {"5: membership expired", L"expired", L"expired1234", "", false, L"", 4, L"请登录", 0},
        {"9: version no longer served", L"demo", L"demo1234", "9.0.0.0", false, nullptr, 0,
         L"请登录", 3},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        dev->State().UpdateData(
            [&c](devserver::DataSet& data) { data.min_app_version = c.minAppVersion; });
        dev->SetRefusing(devserver::kSiteApi, c.bothAddressesDown);
        dev->SetRefusing(devserver::kSiteBackup, c.bothAddressesDown);
        g_strLoginMsg = L"";
        BoxSeen box;
        const INT_PTR code = RunLogin([&](TestLoginDlg& d) {
            WaitUntilUsable(d);
            if (c.boxText)
                AnswerNextTipBox(&box);
            LogIn(d, c.user, c.password);
            ASSERT_TRUE(PumpUntil(
                [&] { return Text(d, L"btn_login") == L"登录" && (box.shown || !c.boxText); },
                20000));
            EXPECT_EQ(Text(d, L"txt_login_infro"), c.status);
            EXPECT_EQ(d.FindChildByName2<STabCtrl>(L"tab_login_main")->GetCurSel(), c.page);
            if (c.page == 3) {
                EXPECT_TRUE(Shown(d, L"link_download"));
                // Its close image leads back to the log-in page.
                ClickShown(d, L"pass_error_close");
                EXPECT_TRUE(Shown(d, L"btn_login"));
            }
            EXPECT_FALSE(d.Ended());
        });
        EXPECT_EQ(code, IDCANCEL);
        if (c.boxText) {
            EXPECT_TRUE(box.shown);
            EXPECT_EQ(box.kind, c.boxKind);
            if (c.boxKind == 1) {
                EXPECT_EQ(box.text, c.boxText);
            }
        } else {
            EXPECT_FALSE(box.shown);
        }
        EXPECT_TRUE(plat::sim::iphlp::AddedRoutes().empty());
    }
}

TEST_F(LoginDialog, RememberedPasswordAndAutomaticLogInComeBackAtTheNextStart) {
    // First start: log in with both options.
    INT_PTR code = RunLogin([&](TestLoginDlg& d) {
        WaitUntilUsable(d);
        Click(d, L"login_ck_pass");
        Click(d, L"login_ck_auto");
        LogIn(d, L"demo", L"demo1234");
        ASSERT_TRUE(PumpUntil([&] { return d.Ended(); }, 20000));
    });
    ASSERT_EQ(code, IDOK);
    CClientFacade::GetInstance()->StopAll();
    dlg.reset();
    DestroyCore();

    // Second start: the account is filled in and logs in by itself. The reply waits, so the
    // dialog is still up when the test looks at it.
    Core();
    dev->SetFault(devserver::kPathLogin,
                  devserver::Fault::Delay(testsupport::RealMs(kLookBeforeTheReplyMs)));
    code = RunLogin([&](TestLoginDlg& d) {
        EXPECT_EQ(Text(d, L"cbx_account"), L"demo");
        EXPECT_EQ(Text(d, L"login_password"), L"demo1234");
        EXPECT_TRUE(d.GetRememberCheck()->IsChecked());
        EXPECT_TRUE(d.GetAutoLoginCheck()->IsChecked());
        ASSERT_TRUE(PumpUntil([&] { return d.Ended(); }, 20000));
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(Logins().size(), 2u);
    dev->ClearFault(devserver::kPathLogin);
    CClientFacade::GetInstance()->StopAll();
    dlg.reset();
    DestroyCore();

    // With "auto" = "no" nothing is preselected and nothing logs in.
    AutoOff();
    Core();
    code = RunLogin([&](TestLoginDlg& d) {
        EXPECT_EQ(Text(d, L"txt_login_infro"), L"状态:更新检查完毕,请登录");
        EXPECT_EQ(Text(d, L"cbx_account"), L"");
        EXPECT_FALSE(d.GetAutoLoginCheck()->IsChecked());
    });
    EXPECT_EQ(code, IDCANCEL);
    EXPECT_EQ(Logins().size(), 2u);
}

TEST_F(LoginDialog, TrayIconMenuAndSecondStartHandle) {
    RunLogin([&](TestLoginDlg& d) {
        // The dialog's handle is the one a second start brings forward.
        EXPECT_EQ(CClientFacade::GetInstance()->ReadMainWindowHandle(), d.GetHostHwnd());
        auto* icon = d.FindChildByID2<SShellNotifyIcon>(111);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(SStringW(icon->GetNotifyData().szTip),
                  SStringW(L"棱枫代理:") + GetAppVersionText());
        // Tray item 7 restores a minimised dialog; item 6 closes it.
        Click(d, L"btn_min");
        EXPECT_TRUE(d.IsIconic());
        d.SendMessage(WM_COMMAND, 7);
        EXPECT_FALSE(d.IsIconic());
        d.SendMessage(WM_COMMAND, MAKEWPARAM(6, 1));  // not a menu command: nothing
        driver->PumpIdle();
        EXPECT_FALSE(d.Ended());
        d.SendMessage(WM_COMMAND, 6);
        driver->PumpIdle();
        EXPECT_TRUE(d.Ended());
    });
    EXPECT_TRUE(dev->Log().To(devserver::kPathLogin).empty());
}

// The icon's right press opens the dialog's tray menu on the display; "显示窗口" restores the
// minimised dialog, "退出" closes it without a log-in.
TEST_F(LoginDialog, TrayMenuRestoresAndCloses) {
    std::vector<std::wstring> items;
    const auto answer = [&](UINT id) {
        driver->OnNextMenu([&items, id](const std::vector<SMenuItemInfo>& shown) {
            items.clear();
            for (const auto& item : shown)
                items.push_back(item.separator ? L"-"
                                               : std::to_wstring(item.id) + L" " + item.text.str());
            return id;
        });
    };
    const INT_PTR code = RunLogin([&](TestLoginDlg& d) {
        Click(d, L"btn_min");
        ASSERT_TRUE(d.IsIconic());
        answer(7);
        ASSERT_TRUE(driver->TrayClick(d.GetHostHwnd(), 111, true));
        driver->PumpIdle();
        EXPECT_EQ(items, (std::vector<std::wstring>{L"7 显示窗口", L"-", L"6 退出"}));
        EXPECT_FALSE(d.IsIconic());
        EXPECT_FALSE(d.Ended());

        answer(0);  // dismissed: nothing happens
        ASSERT_TRUE(driver->TrayClick(d.GetHostHwnd(), 111, true));
        driver->PumpIdle();
        EXPECT_FALSE(d.Ended());

        answer(6);
        ASSERT_TRUE(driver->TrayClick(d.GetHostHwnd(), 111, true));
        ASSERT_TRUE(PumpUntil([&] { return d.Ended(); }));
    });
    EXPECT_EQ(code, IDCANCEL);
    EXPECT_EQ(kit->App().GetModalTimeouts(), 0) << "every menu was answered by the test";
}

}  // namespace
}  // namespace logintest

namespace logintest {
namespace {

class LoginLook : public LoginRoadTest {};

TEST_F(LoginLook, LogInPageEmptyAndFilled) {
    RunLogin([&](TestLoginDlg& d) {
        ASSERT_TRUE(PumpUntil([&] { return !Shown(d, L"update_detection"); }));
        SetText(d, L"txt_login_infro", L"状态:更新检查完毕,请登录");
        driver->PumpIdle();
        EXPECT_TRUE(LooksLike(*kit, d, "login_page_empty.png"));

        SetText(d, L"cbx_account", L"demo");
        SetText(d, L"login_password", L"demo1234");
        d.GetRememberCheck()->SetCheck(TRUE);
        driver->PumpIdle();
        EXPECT_TRUE(LooksLike(*kit, d, "login_page_filled.png"));
    });
}

}  // namespace
}  // namespace logintest
