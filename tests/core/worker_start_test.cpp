// Workers of the controller whose thread cannot be made: each such start ends as a failure of
// its work (its state back, the windows told as that failure tells them) with one log line,
// while a start refused because the controller is shutting down stays quiet.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/user_state.h"
#include "core/client_core.h"
#include "core/core_states.h"
#include "core/update_check_codes.h"
#include "devserver/handlers/endpoints.h"
#include "nodes_support.h"
#include "platform/errors.h"
#include "platform/logger.h"
#include "platform/sim.h"
#include "platform/text.h"
#include "support/core_harness.h"
#include "support/thread_start_failure.h"
#include "update/update_records.h"

namespace workerstart {

using testsupport::kOnConnectionEvent;
using testsupport::kOnLoginResult;
using testsupport::kOnNodeListState;
using testsupport::kOnUpdateCheckState;
using testsupport::kOnUpdateProgress;
using testsupport::WaitUntil;

constexpr intptr_t kStartError = plat::kErrorNotEnoughMemory;
constexpr intptr_t kNodeListFetching = 1;
constexpr intptr_t kNodeListShown = 0;
constexpr intptr_t kNodeListFailed = 2;
constexpr intptr_t kNodeListPinged = 8;

class WorkerStart;

// One worker: what brings the controller to its start (with the fault armed only for the
// start), and what the failure leaves.
struct WorkerCase {
    const wchar_t* worker;
    bool connected;  // a connection is up before the start
    std::function<void(WorkerStart&)> start;
    std::function<void(WorkerStart&)> check;
};

class WorkerStart : public testsupport::CoreTest, public ::testing::WithParamInterface<WorkerCase> {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        WriteIpDatabase();
        nodestest::ServeNodes(dev, {nodestest::MakeNode(1, "深圳电信01", "", "")});
        Core().RegisterView(ViewSlot::kLogin, &loginView);
        Core().RegisterView(ViewSlot::kMain, &mainView);
        Core().RegisterView(ViewSlot::kInfor, &inforView);
        Core().SetConnectNodeSource(
            [node = testsupport::DemoConnectNode()]() -> std::optional<ProxyNode> { return node; });
        g_strUserName = L"demo";
    }

public:
    using CoreTest::Account;
    using CoreTest::ConnectedTunnels;
    using CoreTest::Core;
    using CoreTest::dev;
    using CoreTest::inforView;
    using CoreTest::loginView;
    using CoreTest::mainView;
    using CoreTest::RefreshOnUiThread;
    using CoreTest::WriteProgramFile;

    void LogIn() {
        const size_t before = loginView.CallCount();
        Core().Login(Account(L"demo", L"demo1234"));
        ASSERT_TRUE(loginView.WaitForCallAfter(before, kOnLoginResult, LOGIN_RESULT_OK));
    }
    void Connect() {
        Core().StartConnect();
        ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_EVENT_IPINFO));
    }
    // The last connection event the view heard.
    static std::pair<intptr_t, intptr_t> LastEvent(const testsupport::RecordingView& view) {
        const auto calls = view.CallsOf(kOnConnectionEvent);
        return calls.empty() ? std::make_pair(intptr_t{-1}, intptr_t{-1})
                             : std::make_pair(calls.back().code, calls.back().value);
    }
    bool ConnectFailedWithTheStartError() {
        return WaitUntil([this] { return Core().GetState() == CONN_STATE_FAILED; }) &&
               LastEvent(mainView) == std::make_pair(intptr_t{CONN_STATE_FAILED}, kStartError) &&
               LastEvent(inforView) == std::make_pair(intptr_t{CONN_STATE_FAILED}, kStartError) &&
               g_bConnected.load() == 0 && ConnectedTunnels() == 0;
    }
    bool StoppedWithoutATunnel() {
        return WaitUntil([this] { return Core().GetState() == CONN_STATE_STOPPED; }) &&
               LastEvent(mainView).first == CONN_STATE_STOPPED && Core().RunningStops() == 0 &&
               g_bConnected.load() == 0 && ConnectedTunnels() == 0;
    }

    std::wstring updateText;
    std::mutex lock;
};

TEST_P(WorkerStart, AStartThatCannotBeMadeEndsAsTheWorksFailure) {
    const WorkerCase& c = GetParam();
    if (c.connected) {
        LogIn();
        Connect();
        mainView.Clear();
        inforView.Clear();
    }
    plat::LogCapture log;
    {
        const testsupport::ThreadStartFailure fail(c.worker);
        c.start(*this);
        ASSERT_TRUE(WaitUntil([&] { return fail.Refused() == 1; }));
    }
    c.check(*this);
    EXPECT_EQ(log.Count(L"线程 " + std::wstring(c.worker) + L" 无法启动，错误码:8"), 1u);
}

const WorkerCase kCases[] = {
    {L"RefreshThread", false, [](WorkerStart& t) { EXPECT_FALSE(t.RefreshOnUiThread()); },
     [](WorkerStart& t) {
         EXPECT_EQ(t.Core().m_nRefreshState.load(), 2);
         const auto calls = t.inforView.CallsOf(kOnNodeListState);
         ASSERT_FALSE(calls.empty());
         EXPECT_EQ(calls.back().code, kNodeListFailed);
         EXPECT_EQ(calls.back().value, kStartError);
         // The next refresh works.
         const plat::ThreadHandle worker = t.RefreshOnUiThread();
         ASSERT_TRUE(worker);
         EXPECT_TRUE(t.inforView.WaitForCall(kOnNodeListState, kNodeListShown));
     }},
    // The list shows without latencies, as after a test that measures nothing.
    {L"PingThread", false,
     [](WorkerStart& t) {
         const plat::ThreadHandle worker = t.RefreshOnUiThread();
         ASSERT_TRUE(worker);
         EXPECT_TRUE(worker.Wait(testsupport::RealMs(testsupport::kRealNetworkMs)));
     },
     [](WorkerStart& t) {
         EXPECT_EQ(t.Core().m_nRefreshState.load(), 0);
         EXPECT_EQ(t.inforView.Codes(kOnNodeListState),
                   (std::vector<intptr_t>{4, kNodeListFetching, kNodeListShown}));
         EXPECT_EQ(t.Core().PingResultCount(), 0u);
         EXPECT_FALSE(t.inforView.WaitForCall(kOnNodeListState, kNodeListPinged, 300));
     }},
    // A failed request: the login view hears it and a new log-in may start.
    {L"LoginThread", false, [](WorkerStart& t) { t.Core().Login(t.Account(L"demo", L"demo1234")); },
     [](WorkerStart& t) {
         EXPECT_TRUE(t.loginView.WaitForCall(kOnLoginResult, LOGIN_RESULT_TIMEOUT));
         EXPECT_FALSE(t.Core().IsLoginRunning());
         EXPECT_EQ(t.Core().GetLoginResult(), LOGIN_RESULT_TIMEOUT);
         t.LogIn();
     }},
    // The areas stay empty, as after a failed request; the log-in itself succeeded.
    {L"GetAreasThread", false, [](WorkerStart& t) { t.LogIn(); },
     [](WorkerStart& t) {
         EXPECT_FALSE(g_hAreasThread);
         EXPECT_TRUE(t.Core().GetProvinceList().empty());
         EXPECT_EQ(t.Core().GetLoginResult(), LOGIN_RESULT_OK);
     }},
    {L"ConnectThread", false,
     [](WorkerStart& t) {
         t.LogIn();
         EXPECT_FALSE(t.Core().StartConnect());
     },
     [](WorkerStart& t) {
         EXPECT_TRUE(t.ConnectFailedWithTheStartError());
         // A connect may start again.
         t.Connect();
     }},
    // The connection is handed to the monitor at once, as by a report that throws.
    {L"ConnectReportThread", false,
     [](WorkerStart& t) {
         t.LogIn();
         t.Connect();
     },
     [](WorkerStart& t) {
         EXPECT_EQ(t.Core().GetState(), CONN_STATE_CONNECTED);
         EXPECT_TRUE(WaitUntil([&] { return t.Core().RunningWorkers() == 1; }));  // the monitor
         EXPECT_TRUE(t.dev->Log().To(devserver::kPathConnecting).empty());
     }},
    // The connection stays as it is; a stop ends it as always.
    {L"MonitorThread", false,
     [](WorkerStart& t) {
         t.LogIn();
         t.Connect();
     },
     [](WorkerStart& t) {
         EXPECT_EQ(t.Core().GetState(), CONN_STATE_CONNECTED);
         EXPECT_EQ(WorkerStart::ConnectedTunnels(), 1);
         t.Core().StopProxy(1);
         EXPECT_TRUE(t.StoppedWithoutATunnel());
     }},
    // The stop still ends: hung up, "stopped" to the windows, a connect may start again.
    {L"StopThread", true, [](WorkerStart& t) { t.Core().StopProxy(1); },
     [](WorkerStart& t) {
         EXPECT_TRUE(t.StoppedWithoutATunnel());
         t.Connect();
     }},
    // The countdown is left out; the stop ends as always.
    {L"ExitCountdownThread", true, [](WorkerStart& t) { t.Core().StopProxy(1); },
     [](WorkerStart& t) {
         EXPECT_TRUE(t.StoppedWithoutATunnel());
         EXPECT_EQ(t.mainView.Codes(kOnConnectionEvent),
                   (std::vector<intptr_t>{CONN_STATE_STOPPED}));
     }},
    // A failed switch: the tunnel it leaves is hung up and the windows hear the failure.
    {L"SwitchNodeThread", true, [](WorkerStart& t) { t.Core().SwitchNode(); },
     [](WorkerStart& t) {
         EXPECT_TRUE(t.ConnectFailedWithTheStartError());
         EXPECT_TRUE(WaitUntil([&] { return t.Core().RunningWorkers() == 0; }));
     }},
    // A failed check: the login page is usable, and no log-in waits for it.
    {L"CheckUpdateThread", false,
     [](WorkerStart& t) {
         t.WriteProgramFile("update.exe", "mover");
         t.Core().CheckUpdate();
     },
     [](WorkerStart& t) {
         EXPECT_EQ(t.loginView.Codes(kOnUpdateCheckState),
                   (std::vector<intptr_t>{UPDATE_CHECK_ERROR}));
         EXPECT_EQ(t.loginView.CallsOf(kOnUpdateCheckState).back().value, kStartError);
         EXPECT_FALSE(t.Core().GetUpdateCheckThread());
     }},
    {L"UpdateThread", false,
     [](WorkerStart& t) {
         t.loginView.SetHandler(kOnUpdateProgress, [&t](intptr_t code, intptr_t value) {
             std::lock_guard<std::mutex> guard(t.lock);
             if (code == UPDATE_SINK_ERROR)
                 t.updateText = reinterpret_cast<const wchar_t*>(value);
             return 0;
         });
         EXPECT_FALSE(t.Core().StartUpdateThread());
     },
     [](WorkerStart& t) {
         std::lock_guard<std::mutex> guard(t.lock);
         EXPECT_EQ(t.updateText, L"错误码:8 更新失败");
     }},
    // No notice shows, as while the feed cannot be read; a later start works.
    {L"NoticeThread", false, [](WorkerStart& t) { EXPECT_FALSE(t.Core().StartNoticeThread()); },
     [](WorkerStart& t) { EXPECT_TRUE(t.Core().StartNoticeThread()); }},
    // The session is left to the service's end; a later log-out works.
    {L"LogoutThread", false, [](WorkerStart& t) { EXPECT_FALSE(t.Core().StartLogout()); },
     [](WorkerStart& t) {
         const plat::ThreadHandle logout = t.Core().StartLogout();
         ASSERT_TRUE(logout);
         EXPECT_TRUE(logout.Wait(testsupport::RealMs(testsupport::kRealNetworkMs)));
     }},
};

std::string CaseName(const ::testing::TestParamInfo<WorkerCase>& info) {
    return plat::WideToUtf8(info.param.worker);
}

INSTANTIATE_TEST_SUITE_P(Workers, WorkerStart, ::testing::ValuesIn(kCases), CaseName);

class WorkerStartRefused : public testsupport::CoreTest {};

// Refused because the controller is shutting down: nothing is logged and no window is told;
// the refresh leaves "fetching" so nothing waits for it.
TEST_F(WorkerStartRefused, AtShutdownTheStartStaysQuiet) {
    Core().RegisterView(ViewSlot::kInfor, &inforView);
    EXPECT_TRUE(Core().Shutdown());
    plat::LogCapture log;
    plat::ThreadHandle worker;
    ui.Send([&] {
        worker = Core().RefreshNodeListNow();
        return 0;
    });
    EXPECT_FALSE(worker);
    EXPECT_EQ(Core().m_nRefreshState.load(), 2);
    EXPECT_TRUE(inforView.CallsOf(kOnNodeListState).empty());
    EXPECT_FALSE(log.Contains(L"无法启动"));
}

}  // namespace workerstart
