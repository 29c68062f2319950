// The log-in against the devserver: the view sequence, every result code, the backup address,
// the user state and the saved account it leaves behind.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "common/log_mask.h"
#include "common/scrambler.h"
#include "common/scrambler_keys.h"
#include "core/saved_password.h"
#include "devserver/handlers/endpoints.h"
#include "platform/logger.h"
#include "platform/sim.h"
#include "platform/text.h"
#include "service/text_time.h"
#include "support/core_harness.h"

namespace {

using SOUI::SStringW;
using testsupport::kOnLoginResult;
using testsupport::WaitUntil;

// SetUp writes the IP database into the program folder and registers loginView for the login slot,
// so each test can read the codes the view received and the thread each arrived on.
class Login : public testsupport::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        WriteIpDatabase();
        Core().RegisterView(ViewSlot::kLogin, &loginView);
    }

    // Logs in and waits until the worker has ended.
    void LoginAndWait(const AccountInfo& account) {
        // Login returns before its worker ends. Polling IsLoginRunning is what makes the result,
        // the request log and the saved state final before the checks run.
        Core().Login(account);
        ASSERT_TRUE(WaitUntil([&] { return !Core().IsLoginRunning(); }));
    }

    std::vector<devserver::LoggedRequest> LoginRequests() {
        return dev->Log().To(devserver::kPathLogin);
    }

    // Only the kOnLoginResult codes are returned, in the order the view received them.
    std::vector<intptr_t> Results() const { return loginView.Codes(kOnLoginResult); }
};

TEST_F(Login, SuccessFillsTheUserStateAndSavesTheAccount) {
    // An address the sample database places.
    dev->State().UpdateData([](devserver::DataSet& data) {
        for (auto& account : data.accounts)
            if (account.username == "demo")
                account.client_ip = "1.0.1.20";
    });
    // The two trailing 1s switch on the auto-login and remembered-password settings that the AUTO
    // and BPASS entries below reflect.
    LoginAndWait(Account(L"demo", L"demo1234", 1, 1));

    // The view hears 3 before the request, then the result once, each on the UI thread.
    EXPECT_EQ(Results(), (std::vector<intptr_t>{LOGIN_RESULT_BUSY, LOGIN_RESULT_OK}));
    for (const auto& call : loginView.Calls())
        EXPECT_TRUE(call.onUiThread);
    EXPECT_EQ(Core().GetLoginResult(), LOGIN_RESULT_OK);

    // The request: scrambled fields as the service reads them.
    const auto requests = LoginRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(dev->UnscrambledField(requests[0], "username"), "demo");
    EXPECT_EQ(dev->UnscrambledField(requests[0], "password"), "demo1234");
    EXPECT_EQ(dev->UnscrambledField(requests[0], "device_type"), "4");
    EXPECT_EQ(dev->UnscrambledField(requests[0], "app_version"), "1.0.3.0");
    // The device field carries the same machine ID that the core reports.
    EXPECT_EQ(SStringW(plat::Utf8ToWide(dev->UnscrambledField(requests[0], "device"))),
              Core().GetMachineId());
    // The password kept in memory is the field-key XOR-hex encoding of the plain text.
    EXPECT_EQ(g_strEncPassword, XorHexEncode(FieldKey(), "demo1234"));

    // The user state of the reply.
    EXPECT_EQ(g_strUserId, L"7");
    EXPECT_FALSE(g_strToken.IsEmpty());
    EXPECT_EQ(g_strExpireTime, L"2099-12-31 23:59:59");
    EXPECT_EQ(g_userInfo.strPhone, L"13800000007");
    EXPECT_EQ(g_strClientIp, L"1.0.1.20");
    EXPECT_EQ(g_userInfo.strLoginClientIp, L"1.0.1.20");
    EXPECT_EQ(g_userInfo.strLoginName, L"demo");
    EXPECT_EQ(g_strLastLoginName, L"demo");
    EXPECT_TRUE(g_strLoginMsg.IsEmpty());

    // The client address's location (brimla.dat of the program folder).
    EXPECT_EQ(g_userInfo.strLocation, L"广东 深圳 联通");
    EXPECT_EQ(g_strLocalProvince, L"广东");
    const CUserAccount& session = *Core().GetUserSession();
    EXPECT_TRUE(session.IsLocationDone());
    EXPECT_EQ(session.UserId(), 7);
    // The session keeps the location in escaped form, while g_userInfo holds the plain text.
    EXPECT_EQ(session.Location().province, EscapeUnicode(L"广东").str());
    EXPECT_EQ(session.Location().isp, EscapeUnicode(L"联通").str());
    EXPECT_TRUE(MessageBoxes().empty());

    // The routes of the reply, in order.
    const std::vector<RouteItem> routes = Core().GetRoutes();
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_EQ(routes[0].ip, "10.8.0.0");
    EXPECT_EQ(routes[0].mask, "255.255.0.0");
    EXPECT_EQ(routes[1].ip, "192.168.77.0");

    // The saved account: first in the list and in user.ini, password sealed.
    const std::vector<AccountInfo> accounts = Core().GetAccountList();
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].name, L"demo");
    EXPECT_EQ(accounts[0].autoLogin, 1);
    // USERS lists the saved names, each followed by '|'.
    EXPECT_EQ(StoreValue("LOGIN", "USERS"), L"demo|");
    EXPECT_EQ(StoreValue("demo", "AUTO"), L"1");
    EXPECT_EQ(StoreValue("demo", "BPASS"), L"1");
    const SStringW stored = StoreValue("demo", "PASS");
    EXPECT_NE(stored.Find(kSealedPasswordMarker), -1);
    bool oldForm = true;
    // OpenSavedPassword also reports through oldForm whether the stored text is in the older form;
    // a fresh save must be the sealed form.
    EXPECT_EQ(OpenSavedPassword(stored, &oldForm), L"demo1234");
    EXPECT_FALSE(oldForm);
    EXPECT_EQ(CIniFile(L"config.dat").GetString(L"LOGIN", L"NAME", L""), L"demo");

    // The areas worker, whose handle the information window waits for.
    plat::ThreadHandle areas = g_hAreasThread;
    ASSERT_TRUE(areas);
    ASSERT_TRUE(areas.Wait(plat::kInfinite));
    EXPECT_EQ(Core().GetProvinceList().size(), 8u);
    EXPECT_EQ(Core().GetCityList().size(), 11u);  // with the synthetic city of "全部线路"
    const auto areaRequests = dev->Log().To(devserver::kPathAreasList);
    ASSERT_EQ(areaRequests.size(), 1u);
    EXPECT_EQ(SStringW(plat::Utf8ToWide(areaRequests[0].Field("token"))), g_strToken);

#ifndef _WIN32
    // The CA certificate went into the machine's root store (under Wine the store is Wine's own,
    // which its conformance table covers).
    const auto certificates = plat::sim::certstore::List();
    ASSERT_EQ(certificates.size(), 1u);
    EXPECT_EQ(certificates[0].store, "ROOT");
#endif
}

struct RefusalCase {
    const char* name;
    const wchar_t* user;
    const wchar_t* password;
    const char* minAppVersion;  // data-set minimum client version ("" none)
    int result;
    const wchar_t* loginMsg;
};

TEST_F(Login, EachRefusalReachesTheViewAndIsNotRemembered) {
    const RefusalCase cases[] = {
        {"refused with a message", L"demo", L"wrong", "", LOGIN_RESULT_PARSE_ERROR,
         L"用户名或密码错误"},
        {"refused without a message", L"blocked", L"blocked1234", "", LOGIN_RESULT_REJECTED, L""},
        {"membership expired", L"expired", L"expired1234", "", LOGIN_RESULT_EXPIRED, L""},
        {"service updating", L"demo", L"demo1234", "9.0.0.0", LOGIN_RESULT_FORCE_UPDATE, L""},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The minimum version is set for every case, so each case runs with only its own value.
        dev->State().UpdateData(
            [&c](devserver::DataSet& data) { data.min_app_version = c.minAppVersion; });
        loginView.Clear();
        // A stale message shows which results overwrite g_strLoginMsg and which leave it as it
        // was.
        g_strLoginMsg = L"stale";
        LoginAndWait(Account(c.user, c.password));

        EXPECT_EQ(Results(), (std::vector<intptr_t>{LOGIN_RESULT_BUSY, c.result}));
        EXPECT_EQ(Core().GetLoginResult(), c.result);
        if (c.result == LOGIN_RESULT_REJECTED) {
            EXPECT_EQ(g_strLoginMsg, L"stale");  // no message: left as it was
        } else {
            EXPECT_EQ(g_strLoginMsg, c.loginMsg);
        }
        // Nothing is remembered and nothing follows a refusal.
        EXPECT_TRUE(Core().GetAccountList().empty());
        EXPECT_EQ(StoreValue("LOGIN", "USERS"), L"\n");
        EXPECT_FALSE(g_hAreasThread);
        EXPECT_TRUE(dev->Log().To(devserver::kPathAreasList).empty());
        EXPECT_TRUE(plat::sim::certstore::List().empty());
    }
}

TEST_F(Login, FailedRequestSwitchesToTheBackupAddressForGood) {
    // Only the backup site answers, so the one logged login request came from the backup.
    dev->SetRefusing(devserver::kSiteApi, true);
    LoginAndWait(Account(L"demo", L"demo1234"));

    EXPECT_EQ(Results(), (std::vector<intptr_t>{LOGIN_RESULT_BUSY, LOGIN_RESULT_OK}));
    // The API host itself is rewritten to the backup host, which is why the second log-in below
    // stays there.
    EXPECT_EQ(g_strApiHost, dev.BackupHostW().c_str());
    auto requests = LoginRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].request.site, devserver::kSiteBackup);

    // The primary is back, but the process stays on the backup address.
    dev->SetRefusing(devserver::kSiteApi, false);
    loginView.Clear();
    LoginAndWait(Account(L"demo", L"demo1234"));
    EXPECT_EQ(Results(), (std::vector<intptr_t>{LOGIN_RESULT_BUSY, LOGIN_RESULT_OK}));
    requests = LoginRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].request.site, devserver::kSiteBackup);
}

TEST_F(Login, RequestFailingOnBothAddressesGivesTimeout) {
    dev->SetRefusing(devserver::kSiteApi, true);
    dev->SetRefusing(devserver::kSiteBackup, true);
    // The capture starts before the log-in, so the worker's error text and the backup switch line
    // are both caught.
    plat::LogCapture log;
    LoginAndWait(Account(L"demo", L"demo1234"));

    EXPECT_EQ(Results(), (std::vector<intptr_t>{LOGIN_RESULT_BUSY, LOGIN_RESULT_TIMEOUT}));
    const CUserAccount& session = *Core().GetUserSession();
    // A request that failed on both addresses reaches the view as a timeout, while the session
    // keeps the request error code with a non-empty text that is also logged.
    EXPECT_EQ(session.ErrorCode(), kLoginErrorRequest);
    EXPECT_FALSE(session.ErrorText().IsEmpty());
    EXPECT_TRUE(log.Contains(session.ErrorText().str()));
    EXPECT_TRUE(log.Contains(L"启用备用登录接口"));
    EXPECT_TRUE(Core().GetAccountList().empty());
}

TEST_F(Login, UnreadableRepliesGiveResultFour) {
    struct Unreadable {
        const char* name;
        devserver::Fault fault;
    };
    const Unreadable cases[] = {
        {"cut in half", devserver::Fault::Body(devserver::BodyFault::kMalformedJson)},
        {"no code, after a successful reply", devserver::Fault::Raw(R"({"data":{"id":8}})")},
        {"code not a number", devserver::Fault::Raw(R"({"code":"ok","msg":"m","data":{}})")},
        {"data not an object", devserver::Fault::Raw(R"({"code":200,"data":[1,2]})")},
    };
    // A successful reply first: an unreadable one must not ride on what it said.
    LoginAndWait(Account(L"demo", L"demo1234"));
    ASSERT_EQ(Core().GetLoginResult(), LOGIN_RESULT_OK);

    for (const Unreadable& c : cases) {
        SCOPED_TRACE(c.name);
        loginView.Clear();
        devserver::Fault fault = c.fault;
        // Each fault is limited to a single reply, so every case starts from a server that answers
        // normally.
        fault.times = 1;
        dev->SetFault(devserver::kPathLogin, fault);
        plat::LogCapture log;
        LoginAndWait(Account(L"demo", L"demo1234"));
        EXPECT_EQ(Results(), (std::vector<intptr_t>{LOGIN_RESULT_BUSY, LOGIN_RESULT_PARSE_ERROR}));
        const CUserAccount& session = *Core().GetUserSession();
        EXPECT_EQ(session.ErrorCode(), kLoginErrorUnreadable);
        EXPECT_FALSE(session.ErrorText().IsEmpty());
        // The reply text goes to the log (with its secrets masked, as every line).
        EXPECT_TRUE(log.Contains(MaskSecrets(session.ErrorText().str())));
    }
}

TEST_F(Login, RememberPasswordOffStoresNoPassword) {
    // With both settings off the name is still listed, but BPASS is 0 and no PASS value is kept.
    LoginAndWait(Account(L"demo", L"demo1234", 0, 0));
    ASSERT_EQ(Core().GetLoginResult(), LOGIN_RESULT_OK);

    EXPECT_EQ(StoreValue("LOGIN", "USERS"), L"demo|");
    EXPECT_EQ(StoreValue("demo", "BPASS"), L"0");
    EXPECT_EQ(StoreValue("demo", "PASS"), L"\n");
    const std::string file = ReadProgramFile("user.ini");
    // The raw file is searched for the store-key encoding of the password and of a PASS key line,
    // because user.ini holds its keys and values in that encoded form.
    EXPECT_EQ(file.find(XorHexEncode(StoreKey(), "demo1234")), std::string::npos);
    EXPECT_EQ(file.find("\n" + XorHexEncode(StoreKey(), "PASS") + "="), std::string::npos);
}

TEST_F(Login, SecondLoginWhileOneRunsIsIgnored) {
    // The login dialog holds the worker at its busy state until the test lets it go.
    const plat::EventHandle release = plat::EventHandle::Create(true, false);
    // The handler blocks the worker inside its busy notification, which keeps the first log-in
    // running while the two calls below are made.
    loginView.SetHandler(kOnLoginResult, [release](intptr_t code, intptr_t) {
        if (code == LOGIN_RESULT_BUSY)
            release.Wait(plat::kInfinite);
        return 0;
    });
    Core().Login(Account(L"demo", L"demo1234"));
    ASSERT_TRUE(loginView.WaitForCall(kOnLoginResult, LOGIN_RESULT_BUSY));

    // While the worker runs, GetLoginResult reports the running state rather than a result.
    EXPECT_EQ(Core().GetLoginResult(), LOGIN_STATE_RUNNING);
    // Both the core and the facade entry points are tried; neither starts a second worker or
    // replaces the demo account.
    Core().Login(Account(L"trial", L"trial1234"));
    CClientFacade::GetInstance()->Login(Account(L"trial", L"trial1234"));
    EXPECT_EQ(Core().GetLoginAccount().name, L"demo");

    release.Set();
    ASSERT_TRUE(WaitUntil([&] { return !Core().IsLoginRunning(); }));
    EXPECT_EQ(Results(), (std::vector<intptr_t>{LOGIN_RESULT_BUSY, LOGIN_RESULT_OK}));
    const auto requests = LoginRequests();
    // The server saw one request, and it came from demo.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(dev->UnscrambledField(requests[0], "username"), "demo");

    // Once it has ended, the next log-in runs.
    loginView.SetHandler(kOnLoginResult, nullptr);
    LoginAndWait(Account(L"trial", L"trial1234"));
    EXPECT_EQ(LoginRequests().size(), 2u);
}

TEST_F(Login, WorkerWaitsForTheUpdateCheck) {
    const plat::EventHandle checkDone = plat::EventHandle::Create(true, false);
    // This update-check thread stays alive until checkDone is set. The login worker must wait for
    // it before it notifies the view or sends anything.
    Core().SetUpdateCheckThread(
        plat::ThreadHandle::Start([checkDone] { checkDone.Wait(plat::kInfinite); }));
    Core().Login(Account(L"demo", L"demo1234"));
    // Half a second of real time in which no view call and no login request may appear.
    plat::Sleep(500);
    EXPECT_TRUE(loginView.Calls().empty());
    EXPECT_TRUE(LoginRequests().empty());

    checkDone.Set();
    ASSERT_TRUE(WaitUntil([&] { return !Core().IsLoginRunning(); }));
    EXPECT_EQ(Results(), (std::vector<intptr_t>{LOGIN_RESULT_BUSY, LOGIN_RESULT_OK}));
    // Once the worker has waited for it, the update-check handle is cleared.
    EXPECT_FALSE(Core().GetUpdateCheckThread());
}

// A log-in whose worker throws (here where the reply's routes reach the controller) ends as a
// failed request: the window hears 2, the next log-in is not refused, and the failure is
// logged.
TEST_F(Login, ALogInWhoseWorkerThrowsEndsAsAFailedRequest) {
    plat::LogCapture log;
    // The route sink throws inside the worker after the reply has been read, so the failure comes
    // from outside the request itself.
    Core().GetUserSession()->SetRouteSink(
        [](const std::vector<RouteItem>&) { throw std::runtime_error("injected"); });
    LoginAndWait(Account(L"demo", L"demo1234"));
    EXPECT_EQ(Results(), (std::vector<intptr_t>{LOGIN_RESULT_BUSY, LOGIN_RESULT_TIMEOUT}));
    EXPECT_EQ(Core().GetLoginResult(), LOGIN_RESULT_TIMEOUT);
    // The fast HTTP timeout flag is back at zero after the failed worker.
    EXPECT_EQ(g_bFastHttpTimeout.load(), 0);
    EXPECT_TRUE(WaitUntil([&] { return log.Contains(L"线程异常：injected"); }));

    // The sink is restored to hand routes to the core. The second log-in then succeeds, which
    // shows the thrown worker did not leave the login marked as running.
    Core().GetUserSession()->SetRouteSink(
        [this](const std::vector<RouteItem>& routes) { Core().AddRoutes(routes); });
    LoginAndWait(Account(L"demo", L"demo1234"));
    EXPECT_EQ(Core().GetLoginResult(), LOGIN_RESULT_OK);
    EXPECT_EQ(Results().back(), LOGIN_RESULT_OK);
}

TEST_F(Login, MissingIpDatabaseStillLogsIn) {
    // Without brimla.dat the log-in still succeeds. One message box asks for a client update, the
    // province stays empty, and the location step still counts as done.
    ASSERT_EQ(plat::fs::DeleteFile(plat::fs::Path::FromNative(ProgramFile("brimla.dat"))), 0u);
    LoginAndWait(Account(L"demo", L"demo1234"));

    EXPECT_EQ(Core().GetLoginResult(), LOGIN_RESULT_OK);
    const auto boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"本地文件brimla.dat丢失,请重新更新客户端！");
    EXPECT_EQ(boxes[0].caption, L"棱枫代理");
    EXPECT_TRUE(Core().GetUserSession()->Location().province.empty());
    EXPECT_TRUE(Core().GetUserSession()->IsLocationDone());
}

TEST_F(Login, SecretsStayOutOfTheLog) {
    plat::LogCapture capture;
    LoginAndWait(Account(L"demo", L"demo1234"));
    ASSERT_EQ(Core().GetLoginResult(), LOGIN_RESULT_OK);
    // Whatever the controller logged, as the log file receives it.
    const std::wstring password = L"demo1234";
    // The token is read only after the log-in, because it comes from the reply.
    const std::wstring token = g_strToken.str();
    const std::wstring scrambled = plat::Utf8ToWide(XorHexEncode(FieldKey(), "demo1234"));
    for (const auto& record : capture.Records()) {
        // Each record is masked as the log file would receive it. Neither the plain password, the
        // token nor the password's field-key encoding may survive the mask.
        const std::wstring masked = MaskSecrets(record.text);
        EXPECT_EQ(masked.find(password), std::wstring::npos);
        EXPECT_EQ(masked.find(token), std::wstring::npos);
        EXPECT_EQ(masked.find(scrambled), std::wstring::npos);
    }
}

}  // namespace
