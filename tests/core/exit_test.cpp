// The end of a run: StopAll connected and not, the log-out report and its bounded wait, the
// routes of the log-in deleted exactly, the exit's bound with a worker that never returns, the
// restart with the single argument "change", the push sink of the controller, and the
// teardown that ends every worker.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "common/app_version.h"
#include "core/client_core.h"
#include "core/client_facade.h"
#include "core/core_states.h"
#include "core/exit_deadline.h"
#include "devserver/handlers/endpoints.h"
#include "devserver/request_log.h"
#include "platform/errors.h"
#include "platform/logger.h"
#include "platform/process.h"
#include "platform/sim.h"
#include "platform/text.h"
#include "service/push_sink.h"
#include "support/core_harness.h"

using testsupport::kOnConnectionEvent;
using testsupport::kOnLoginResult;
using testsupport::WaitUntil;

namespace {

constexpr plat::DWORD kDemoRoute = 0x0000080Au;  // 10.8.0.0 in network byte order

class ExitTest : public testsupport::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        WriteIpDatabase();
        // A row of the user's own for a destination of the route list: never deleted by us.
        std::vector<plat::MibIpForwardRow> rows = BaseRoutes();
        plat::MibIpForwardRow own = rows[1];
        own.dwForwardDest = kDemoRoute;
        own.dwForwardMask = 0x0000FFFFu;
        rows.push_back(own);
        plat::sim::iphlp::SetBaseRoutes(rows);

        Core().RegisterView(ViewSlot::kLogin, &loginView);
        Core().RegisterView(ViewSlot::kMain, &mainView);
        Core().RegisterView(ViewSlot::kInfor, &inforView);
        Core().SetConnectNodeSource(
            [node = testsupport::DemoConnectNode()] { return std::optional<ProxyNode>(node); });
        g_strUserName = L"demo";
        Core().Login(Account(L"demo", L"demo1234"));
        ASSERT_TRUE(loginView.WaitForCall(kOnLoginResult, LOGIN_RESULT_OK));
        ASSERT_EQ(Core().AddRoutesThroughAdapter(kEthIndex, 1), 1);
        ASSERT_EQ(plat::sim::iphlp::AddedRoutes().size(), 2u);
    }

    static bool OwnRowKept() {
        plat::MibIpForwardTable table;
        plat::DWORD bytes = 0;
        plat::IpHelper().GetIpForwardTable(nullptr, &bytes, false);
        if (plat::IpHelper().GetIpForwardTable(&table, &bytes, false) != 0)
            return false;
        int rows = 0;
        for (const plat::MibIpForwardRow& row : table.table)
            rows += row.dwForwardDest == kDemoRoute ? 1 : 0;
        return rows == 1 && plat::sim::iphlp::HiddenRoutes().empty();
    }
};

TEST_F(ExitTest, StopAllWhileConnectedStopsTheTunnelAndDeletesOnlyOurRoutes) {
    Core().StartConnect();
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_EVENT_IPINFO));
    EXPECT_EQ(CClientFacade::GetInstance()->StopAll(), 1);
    // It does not wait for the hang-up (three seconds of countdown come before it).
    for (intptr_t code : mainView.Codes(kOnConnectionEvent))
        EXPECT_NE(code, CONN_STATE_STOPPED);
    EXPECT_TRUE(plat::sim::iphlp::AddedRoutes().empty());
    EXPECT_TRUE(OwnRowKept());
    EXPECT_TRUE(dev->Log().To(devserver::kPathLogout).empty());
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_STATE_STOPPED));
    ASSERT_TRUE(WaitUntil([] { return plat::sim::ras::List().empty(); }));
}

// An exit while a stop counts down (the stop pressed, or an exit confirmed while connected)
// joins that stop: no second one, and its report reaches the service before the log-out.
TEST_F(ExitTest, StopAllDuringAStopJoinsItAndLogsOutAfterItsReport) {
    Core().StartConnect();
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_EVENT_IPINFO));
    Core().StopProxy(1);
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_STATE_STOPPING));
    Core().BeginExit();
    EXPECT_EQ(Core().StopAll(), 1);
    ASSERT_TRUE(dev->Log().WaitFor(devserver::kPathLogout, 1, std::chrono::seconds(10)));
    const std::vector<std::string> stopAndLogout = {devserver::kPathConnectingStop,
                                                    devserver::kPathLogout};
    EXPECT_EQ(devserver::PathsAmong(dev->Log().All(), stopAndLogout), stopAndLogout);
    const std::vector<intptr_t> codes = mainView.Codes(kOnConnectionEvent);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), CONN_STATE_STOPPED), 1);
    EXPECT_EQ(Core().RunningStops(), 0);
}

TEST_F(ExitTest, StopAllWhenIdlePostsTheLogOut) {
    EXPECT_EQ(Core().StopAll(), 1);
    ASSERT_TRUE(dev->Log().WaitFor(devserver::kPathLogout, 1, std::chrono::seconds(10)));
    const auto logouts = dev->Log().To(devserver::kPathLogout);
    ASSERT_EQ(logouts.size(), 1u);
    EXPECT_EQ(dev->UnscrambledField(logouts[0], "username"), "demo");
    EXPECT_EQ(logouts[0].Field("token"), plat::WideToUtf8(g_strToken.str()));
    EXPECT_TRUE(plat::sim::iphlp::AddedRoutes().empty());
    EXPECT_TRUE(OwnRowKept());
}

TEST_F(ExitTest, StopAllWaitsForAHangingLogOutOnlyBriefly) {
    dev->SetFault(devserver::kPathLogout, devserver::Fault::Delay(testsupport::RealMs(60000)));
    const auto start = std::chrono::steady_clock::now();
    Core().StopAll();
    const auto took = std::chrono::steady_clock::now() - start;
    // 3000 + 500 ms at the time scale of 0.1; far from the minute the log-out hangs.
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, std::chrono::seconds(20));
}

TEST_F(ExitTest, StopAllEndsAConnectWorkerWaitingForTheNodeList) {
    Core().m_nRefreshState = 1;
    const plat::ThreadHandle worker = Core().StartConnect();
    ASSERT_TRUE(WaitUntil([&] { return Core().GetState() == CONN_STATE_CONNECTING; }));
    Core().StopAll();
    ASSERT_TRUE(worker.Wait(testsupport::RealMs(testsupport::kRealNetworkMs)));
    EXPECT_TRUE(plat::sim::ras::List().empty());
    EXPECT_TRUE(dev->Log().WaitFor(devserver::kPathLogout, 1, std::chrono::seconds(10)));
}

TEST_F(ExitTest, StopAllDuringTheDialCancelsIt) {
    // A dial far longer than the test: the exit hangs it up instead of waiting it out.
    plat::sim::ras::SetDialDelay(static_cast<int>(testsupport::RealMs(600000)));
    const plat::ThreadHandle worker = Core().StartConnect();
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_STATE_CONNECTING));
    ASSERT_TRUE(WaitUntil([] {
        const auto list = plat::sim::ras::List();
        return !list.empty() && list.front().state == "dialling";
    }));
    const auto start = std::chrono::steady_clock::now();
    Core().StopAll();
    ASSERT_TRUE(worker.Wait(testsupport::RealMs(testsupport::kRealNetworkMs)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_TRUE(plat::sim::ras::List().empty());
    for (intptr_t code : mainView.Codes(kOnConnectionEvent)) {
        EXPECT_NE(code, CONN_STATE_CONNECTED);
        EXPECT_NE(code, CONN_STATE_FAILED);
    }
    // The cut dial is not reported; the user is logged out once.
    for (const devserver::ErrorReport& r : dev->State().ErrorReports())
        EXPECT_NE(r.errorCode, static_cast<int>(plat::kRasPortDisconnected));
    ASSERT_TRUE(dev->Log().WaitFor(devserver::kPathLogout, 1, std::chrono::seconds(10)));
    EXPECT_EQ(dev->Log().To(devserver::kPathLogout).size(), 1u);
}

// An exit that has started the log-out already (the stop of a node switch does) and then
// runs StopAll: one log-out request, while the first is still on its way and after it is done.
TEST_F(ExitTest, StopAllStartsNoSecondLogOut) {
    Core().m_nState = CONN_STATE_STOPPED;  // what the switch's stop leaves
    dev->SetFault(devserver::kPathLogout, devserver::Fault::Delay(testsupport::RealMs(1000)));
    const plat::ThreadHandle first = Core().StartLogout();
    ASSERT_TRUE(first);
    ASSERT_TRUE(dev->Log().WaitFor(devserver::kPathLogout, 1, std::chrono::seconds(10)));
    Core().StopAll();
    ASSERT_TRUE(first.Wait(testsupport::RealMs(testsupport::kRealNetworkMs)));
    EXPECT_TRUE(Core().StartLogout() == first);
    Core().StopAll();
    EXPECT_EQ(dev->Log().To(devserver::kPathLogout).size(), 1u);
}

// A worker stuck outside any transfer (a lookup, a RAS call, a file another program holds)
// never returns: the exit still hangs up the tunnel and deletes the run's routes, names the
// worker in the log and ends within its bound of the confirmed exit.
TEST_F(ExitTest, AWorkerThatNeverReturnsHoldsNothingOfTheExit) {
    Core().StartConnect();
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_EVENT_IPINFO));
    ASSERT_EQ(plat::sim::ras::List().size(), 1u);
    const plat::EventHandle release = plat::EventHandle::Create(true, false);
    ASSERT_TRUE(Core().StartWorker(L"StuckWorker", [release] { release.Wait(plat::kInfinite); }));
    plat::LogCapture log;

    const auto start = std::chrono::steady_clock::now();
    Core().BeginExit();
    EXPECT_FALSE(Core().Shutdown());
    EXPECT_LT(std::chrono::steady_clock::now() - start, CExitDeadline::kBound);
    EXPECT_TRUE(plat::sim::ras::List().empty());
    EXPECT_TRUE(plat::sim::iphlp::AddedRoutes().empty());
    EXPECT_TRUE(OwnRowKept());
    EXPECT_TRUE(log.Contains(L"退出时仍在运行的线程：StuckWorker"));
    EXPECT_EQ(Core().RunningWorkers(), 1u);

    // The controller itself goes only once the worker has ended.
    release.Set();
    DestroyCore();
}

TEST_F(ExitTest, RestartStartsTheProgramWithChangeAndEnds) {
    // The program's own file: a script that writes how many arguments followed argv[0].
    const std::string out = ProgramFile("restarted.txt");
    WriteProgramFile("Brimla", "#!/bin/sh\necho \"$#\" > '" + out + "'\n");
    ASSERT_EQ(chmod(ProgramFile("Brimla").c_str(), 0700), 0);
    std::vector<int> exits;
    std::vector<std::string> steps;
    plat::SetExitHookForTest([&](int code) { exits.push_back(code); });
    Core().SetMainWindowHooks(
        {[&] { steps.push_back("push closed"); }, [&] { steps.push_back("window destroyed"); }});
    EXPECT_EQ(CClientFacade::GetInstance()->Restart(), 1);
    plat::SetExitHookForTest(nullptr);
    EXPECT_EQ(exits, std::vector<int>{-1});
    EXPECT_EQ(steps, (std::vector<std::string>{"push closed", "window destroyed"}));
    EXPECT_TRUE(plat::sim::iphlp::AddedRoutes().empty());
    EXPECT_TRUE(OwnRowKept());
    ASSERT_TRUE(WaitUntil([&] { return ReadProgramFile("restarted.txt") == "0\n"; }));
}

TEST_F(ExitTest, RestartThatCannotStartKeepsTheRun) {
    std::vector<int> exits;
    plat::SetExitHookForTest([&](int code) { exits.push_back(code); });
    bool destroyed = false;
    Core().SetMainWindowHooks({[] {}, [&] { destroyed = true; }});
    EXPECT_EQ(Core().Restart(), 0);  // no program file in the test folder
    plat::SetExitHookForTest(nullptr);
    EXPECT_TRUE(exits.empty());
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(plat::sim::iphlp::AddedRoutes().size(), 2u);
}

TEST_F(ExitTest, NormalExitEndsOnlyThisProcess) {
    std::vector<int> exits;
    plat::SetExitHookForTest([&](int code) { exits.push_back(code); });
    Core().NormalExit();
    plat::SetExitHookForTest(nullptr);
    EXPECT_EQ(exits, std::vector<int>{-1});
}

TEST_F(ExitTest, RegionReportBodyFollowsTheLastLogIn) {
    const std::wstring body = Core().BuildRegionReportBody().str();
    const std::wstring start =
        L"username=demo&password=" + Core().GetLoginAccount().encodedPassword.str() + L"&province=";
    EXPECT_EQ(body.rfind(start, 0), 0u) << plat::WideToUtf8(body);
    EXPECT_NE(body.find(L"&token=&area=&mask="), std::wstring::npos);

    ASSERT_TRUE(WaitUntil([&] { return !Core().IsLoginRunning(); }));
    Core().Login(Account(L"demo", L"wrong"));
    ASSERT_TRUE(
        WaitUntil([&] { return !Core().IsLoginRunning() && Core().GetLoginResult() != 3; }));
    ASSERT_NE(Core().GetLoginResult(), 0);
    EXPECT_EQ(Core().BuildRegionReportBody().str(),
              L"mask=" + Core().GetMachineId().str() + L"&appversion=" + GetAppVersionText().str());
}

TEST_F(ExitTest, PushFramesReachTheQueueUntilTheTeardown) {
    ASSERT_TRUE(HasPushMessageSink());
    ASSERT_TRUE(DeliverPushMessages({"a", "b"}));
    EXPECT_EQ(Core().GetPushMessages(), (std::vector<std::string>{"a", "b"}));
    DestroyCore();
    EXPECT_FALSE(HasPushMessageSink());
    EXPECT_FALSE(DeliverPushMessages({"c"}));
}

}  // namespace
