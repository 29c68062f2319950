// The connect road against the devserver and the simulated RAS: states and view events,
// the public address, the connect and stop reports, the drop found by the monitor, the node
// switch, the online check, a failed dial and a stop during the dial.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/crash_guard.h"
#include "common/log_buffer.h"
#include "core/client_core.h"
#include "core/core_states.h"
#include "core/proxy_status_info.h"
#include "devserver/handlers/endpoints.h"
#include "platform/config.h"
#include "platform/errors.h"
#include "platform/logger.h"
#include "platform/sim.h"
#include "platform/text.h"
#include "support/core_harness.h"

using testsupport::kOnConnectionEvent;
using testsupport::kOnLoginResult;
using testsupport::kOnNodeSelected;
using testsupport::MessageBoxCall;
using testsupport::WaitUntil;

namespace {

// The id of the demo node; the first connect report must carry it as its unscrambled server_id.
constexpr int kDemoNodeId = 101;

// Before each test the fixture logs in as demo and registers three recording views. For the main
// and infor views it records events 2, 3 and 22 as "view:code:name:mode" strings and keeps the
// text of a drop. The node source returns node under the lock, or no node when haveNode is false.
class ConnectTest : public testsupport::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // Writes the address database that the location checks read.
        WriteIpDatabase();
        Core().RegisterView(ViewSlot::kLogin, &loginView);
        Core().RegisterView(ViewSlot::kMain, &mainView);
        Core().RegisterView(ViewSlot::kInfor, &inforView);
        for (testsupport::RecordingView* view : {&mainView, &inforView}) {
            // The handler runs on whichever thread calls the view, so m_lock guards the recorded
            // strings.
            view->SetHandler(kOnConnectionEvent, [this, view](intptr_t code, intptr_t value) {
                std::lock_guard<std::mutex> guard(m_lock);
                if (code == 2 || code == 3 || code == 22) {
                    // The value is read as a ProxyStatusInfo pointer only for these three codes,
                    // and only during the call.
                    const auto* info = reinterpret_cast<const ProxyStatusInfo*>(value);
                    m_status.push_back(view->name() + ":" + std::to_string(code) + ":" +
                                       plat::WideToUtf8(info->strName.str()) + ":" +
                                       plat::WideToUtf8(info->strModeName.str()));
                }
                if (code == CONN_EVENT_DROPPED)
                    m_droppedText = reinterpret_cast<const wchar_t*>(value);
                return 0;
            });
        }
        node = testsupport::DemoConnectNode();
        // The connect worker calls this source; taking m_lock lets a test change node or haveNode
        // while a connection runs.
        Core().SetConnectNodeSource([this]() -> std::optional<ProxyNode> {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!haveNode)
                return std::nullopt;
            return node;
        });
        // Set directly because no login window runs in the test.
        g_strUserName = L"demo";  // the login window's part
        Core().Login(Account(L"demo", L"demo1234"));
        // SetUp stops the test if the OK login result never reaches the login view.
        ASSERT_TRUE(loginView.WaitForCall(kOnLoginResult, LOGIN_RESULT_OK));
    }

    // The whole config is rewritten with only the time scale changed; every other field is taken
    // from the config in force.
    static void SetTimeScale(double scale) {
        plat::PlatformConfig config = plat::Config();
        config.timeScale = scale;
        plat::SetConfig(config);
    }

    // Returns once the main view has the IP-info event and the dev server has logged one
    // connecting report. An ASSERT in this void helper ends only the helper, so a caller goes on
    // after a failure here.
    void ConnectAndWait() {
        Core().StartConnect();
        ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_EVENT_IPINFO));
        ASSERT_TRUE(dev->Log().WaitFor(devserver::kPathConnecting, 1, std::chrono::seconds(10)));
    }

    void TearDown() override {
        // Opening the gate before the base teardown lets any thread blocked in m_gate.Wait return,
        // so the teardown is not left waiting on it.
        m_gate.Open();  // a handler or hook still waiting there goes on
        CoreTest::TearDown();
    }

    std::vector<std::string> Status() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_status;
    }

    // The connection manager has started to dial.
    static bool DialStarted() {
        // Scans every line in the log buffer, so a start line left by an earlier dial in the same
        // buffer also counts.
        for (const SOUI::SStringW& line : CLogBuffer::GetInstance()->GetLines())
            if (line.str().find(L"代理开始") != std::wstring::npos)
                return true;
        return false;
    }

    // The main view's countdown waits at the gate (the stop holds before its end).
    void HoldTheCountdown() {
        // At each stopping event the handler blocks on the gate until a test opens it.
        mainView.SetHandler(kOnConnectionEvent, [this](intptr_t code, intptr_t) {
            if (code == CONN_STATE_STOPPING)
                m_gate.Wait();
            return 0;
        });
    }

    // True if any error report held by the dev server has this code.
    bool ReportedCode(int code) {
        for (const devserver::ErrorReport& r : dev->State().ErrorReports())
            if (r.errorCode == code)
                return true;
        return false;
    }

    // Guards node, haveNode, m_status and m_droppedText, and m_order in the derived fixture.
    std::mutex m_lock;
    ProxyNode node;
    bool haveNode = true;
    std::vector<std::string> m_status;
    std::wstring m_droppedText;
    // Threads wait here until Open is called; Reached tells whether some thread has arrived.
    testsupport::Gate m_gate;
};

TEST_F(ConnectTest, ConnectsReportsAndStops) {
    ConnectAndWait();
    EXPECT_EQ(Core().GetState(), CONN_STATE_CONNECTED);
    EXPECT_EQ(g_bConnected.load(), 1);
    // Only the main view gets event 2; infor gets 1, 3 and 22.
    EXPECT_EQ(mainView.Codes(kOnConnectionEvent), (std::vector<intptr_t>{1, 2, 3, 22}));
    EXPECT_EQ(inforView.Codes(kOnConnectionEvent), (std::vector<intptr_t>{1, 3, 22}));
    const auto selected = mainView.CallsOf(kOnNodeSelected);
    ASSERT_EQ(selected.size(), 1u);
    // A nonzero code means a node was passed with the event; the no-node test expects 0.
    EXPECT_NE(selected[0].code, 0);
    // Event 2 names the mode about to be dialled before any connection of the run.
    EXPECT_EQ(Status(),
              (std::vector<std::string>{"main:2:深圳电信01:模式1", "main:3:深圳电信01:模式1",
                                        "infor:3:深圳电信01:模式1", "main:22:深圳电信01:模式1",
                                        "infor:22:深圳电信01:模式1"}));
    // The address keeps two trailing blanks and the location a leading blank, as the page returns
    // them; both comparisons are exact.
    EXPECT_EQ(g_strPublicIp, L"203.0.113.77  ");
    EXPECT_EQ(g_strPublicIpLocation, L" 广东 深圳 电信");
    ASSERT_EQ(plat::sim::ras::List().size(), 1u);

    const auto reports = dev->Log().To(devserver::kPathConnecting);
    // server_id and connect_ip travel scrambled and are read through UnscrambledField, while
    // proxy_mode is read as a plain field.
    EXPECT_EQ(dev->UnscrambledField(reports[0], "server_id"), std::to_string(kDemoNodeId));
    EXPECT_EQ(dev->UnscrambledField(reports[0], "connect_ip"), "203.0.113.77  ");
    EXPECT_EQ(reports[0].Field("proxy_mode"), "模式1");
    ASSERT_EQ(dev->State().Connections().size(), 1u);

    mainView.Clear();
    inforView.Clear();
    // StopProxy(1) hangs up the tunnel; the test with StopProxy(0) expects the tunnel to stay up.
    Core().StopProxy(1);
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_STATE_STOPPED));
    const auto stopEvents = mainView.CallsOf(kOnConnectionEvent);
    // Three countdown steps with values 3, 2 and 1, then the stopped event, for four calls in all.
    ASSERT_EQ(stopEvents.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stopEvents[i].code, CONN_STATE_STOPPING);
        EXPECT_EQ(stopEvents[i].value, 3 - i);
    }
    ASSERT_TRUE(WaitUntil([&] { return Core().GetState() == CONN_STATE_STOPPED; }));
    EXPECT_EQ(g_bConnected.load(), 0);
    EXPECT_TRUE(plat::sim::ras::List().empty());
    ASSERT_TRUE(dev->Log().WaitFor(devserver::kPathConnectingStop, 1, std::chrono::seconds(10)));
    // The stop report carries an empty connecting_id.
    EXPECT_EQ(dev->Log().To(devserver::kPathConnectingStop)[0].Field("connecting_id"), "");
    EXPECT_TRUE(dev->State().Connections().empty());
}

TEST_F(ConnectTest, ConnectReportCarriesTheLocationOfThePublicAddress) {
    // 1.0.1.x is "中国 广东 深圳 联通" in the sample database; the page's blanks stay.
    dev->State().UpdateData([](devserver::DataSet& data) { data.public_ip.ip = "1.0.1.9"; });
    ConnectAndWait();
    const auto connections = dev->State().Connections();
    ASSERT_EQ(connections.size(), 1u);
    // The dev server stores the address with the two trailing blanks kept.
    EXPECT_EQ(connections[0].connectIp, "1.0.1.9  ");
    EXPECT_EQ(connections[0].region, "广东");
    EXPECT_EQ(connections[0].city, "深圳");
    EXPECT_EQ(connections[0].isp, "联通");
    EXPECT_EQ(dev->Log().To(devserver::kPathConnecting)[0].Field("region"), "\\u5e7f\\u4e1c");
}

TEST_F(ConnectTest, DropFoundByTheMonitorEndsWithEventSix) {
    SetTimeScale(0.02);  // pre-delay 0.4 s, one monitor cycle 2.4 s
    ConnectAndWait();
    // The drop must come after the monitor worker has started, or no monitor would see it.
    ASSERT_TRUE(WaitUntil([&] { return Core().RunningWorkers() >= 1; }));
    // Drop returns how many simulated connections it dropped; exactly one must match.
    ASSERT_EQ(plat::sim::ras::Drop(L"BRIMLAIKE"), 1);
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_EVENT_DROPPED, 20000));
    const std::vector<intptr_t> codes = mainView.Codes(kOnConnectionEvent);
    // After a drop the main view sees the three countdown steps and then 6, and no stopped event
    // (5) in this list.
    EXPECT_EQ(codes, (std::vector<intptr_t>{1, 2, 3, 22, 4, 4, 4, 6}));
    EXPECT_TRUE(inforView.WaitForCall(kOnConnectionEvent, CONN_EVENT_DROPPED));
    {
        std::lock_guard<std::mutex> guard(m_lock);
        EXPECT_EQ(m_droppedText, kDroppedEventText);
    }
    ASSERT_TRUE(WaitUntil([&] { return Core().GetState() == CONN_STATE_STOPPED; }));
    // The monitor handed the log uploader the node id and a positive tick count.
    EXPECT_EQ(CLogUploader::GetInstance()->nodeId, kDemoNodeId);
    EXPECT_GT(CLogUploader::GetInstance()->ticks, 0);
    ASSERT_TRUE(dev->Log().WaitFor(devserver::kPathConnectingStop, 1, std::chrono::seconds(10)));
    // The stop of a drop hangs nothing up (the tunnel is gone): the record stays as dropped
    // and only the connected time is taken.
    const auto connections = plat::sim::ras::List();
    // The simulated RAS list keeps the record in its dropped state, because the stop does not hang
    // up.
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0].state, "dropped");
    EXPECT_GT(Core().GetProxyManage()->GetConnectedMs(), 0u);
}

TEST_F(ConnectTest, StopWithoutHangUpOnlyTakesTheConnectedTime) {
    ConnectAndWait();
    Core().StopProxy(0);
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_STATE_STOPPED));
    ASSERT_TRUE(WaitUntil([&] { return Core().GetState() == CONN_STATE_STOPPED; }));
    // A stop that does not hang up leaves the tunnel connected and the proxy manager active.
    EXPECT_EQ(ConnectedTunnels(), 1);
    EXPECT_TRUE(Core().GetProxyManage()->IsActive());
    EXPECT_GT(Core().GetProxyManage()->GetConnectedMs(), 0u);
}

TEST_F(ConnectTest, StopDuringThePreDelayStartsNoMonitor) {
    ConnectAndWait();
    Core().StopProxy(1);
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_STATE_STOPPED));
    // At the normal time scale the stop lands inside the pre-delay, so every worker ends without a
    // monitor.
    ASSERT_TRUE(WaitUntil([&] { return Core().RunningWorkers() == 0; }));
    EXPECT_EQ(CLogUploader::GetInstance()->nodeId, 0);  // the monitor never prepared a report
}

TEST_F(ConnectTest, NodeSwitchDialsTheNewNodeWithoutAStop) {
    ConnectAndWait();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The node is changed under the lock before the switch, so the next dial takes the new
        // node.
        node = testsupport::ConnectNode(L"102", L"北京联通01", L"10.20.30.41");
        m_status.clear();
    }
    mainView.Clear();
    inforView.Clear();
    Core().SwitchNode();
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_EVENT_IPINFO));
    ASSERT_TRUE(inforView.WaitForCall(kOnConnectionEvent, CONN_EVENT_IPINFO));
    // Main sees event 1 twice before the new dial's 2, 3 and 22, and no stop events appear.
    EXPECT_EQ(mainView.Codes(kOnConnectionEvent), (std::vector<intptr_t>{1, 1, 2, 3, 22}));
    EXPECT_EQ(inforView.Codes(kOnConnectionEvent), (std::vector<intptr_t>{1, 3, 22}));
    EXPECT_EQ(Status().at(0), "main:2:北京联通01:模式1");
    EXPECT_EQ(Core().GetState(), CONN_STATE_CONNECTED);
    const auto connections = plat::sim::ras::List();
    ASSERT_EQ(connections.size(), 1u);
    // The single RAS entry points at the new server, so the old tunnel is not left beside it.
    EXPECT_EQ(connections[0].server, L"10.20.30.41");
}

TEST_F(ConnectTest, NoNodeSendsNullNodeAndEventSeven) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        haveNode = false;
    }
    Core().StartConnect();
    ASSERT_TRUE(inforView.WaitForCall(kOnConnectionEvent, CONN_STATE_NO_SERVER));
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_STATE_NO_SERVER));
    const auto selected = mainView.CallsOf(kOnNodeSelected);
    ASSERT_EQ(selected.size(), 1u);
    // A code of 0 carries the null node.
    EXPECT_EQ(selected[0].code, 0);
    ASSERT_TRUE(WaitUntil([&] { return Core().GetState() == CONN_STATE_NO_SERVER; }));
    EXPECT_TRUE(plat::sim::ras::List().empty());
}

// A connect whose worker throws (here where it takes its node) ends as a failed dial does:
// the windows hear 8 with the code of the failure's report, and the next connect works.
TEST_F(ConnectTest, AConnectWhoseWorkerThrowsFailsAndTheNextOneWorks) {
    // The source throws inside the connect worker, where it takes its node.
    Core().SetConnectNodeSource(
        []() -> std::optional<ProxyNode> { throw std::runtime_error("injected"); });
    const plat::ThreadHandle worker = Core().StartConnect();
    ASSERT_TRUE(worker);
    ASSERT_TRUE(worker.Wait(testsupport::RealMs(testsupport::kRealNetworkMs)));
    // The thread ends with the platform's exception exit code, not a normal return.
    EXPECT_EQ(worker.ExitCode(), plat::kThreadExceptionExitCode);
    EXPECT_EQ(Core().GetState(), CONN_STATE_FAILED);
    EXPECT_EQ(mainView.Codes(kOnConnectionEvent), (std::vector<intptr_t>{1, 8}));
    // The infor view's last event carries kCrashErrorCode as its failure code.
    EXPECT_EQ(inforView.CallsOf(kOnConnectionEvent).back().value, kCrashErrorCode);
    EXPECT_TRUE(plat::sim::ras::List().empty());

    Core().SetConnectNodeSource([this] { return std::optional<ProxyNode>(node); });
    ConnectAndWait();
    EXPECT_EQ(ConnectedTunnels(), 1);
}

// Each case makes the online check refuse. Only a body with code 20001 brings event 11 and an
// error report with code 50. Another code or an HTTP 500 still ends in
// CONN_STATE_ONLINE_ELSEWHERE, with event 1 alone.
TEST_F(ConnectTest, OnlineCheckRefusals) {
    struct Case {
        const char* name;
        devserver::Fault fault;
        bool event11;
    };
    const std::vector<Case> cases = {
        {"20001", devserver::Fault::Raw(R"({"code":20001,"msg":"在线终端数已达上限"})"), true},
        {"other code", devserver::Fault::Raw(R"({"code":500,"msg":"x"})"), false},
        {"http 500", devserver::Fault::Status(500), false},
    };
    // Views, reports and faults are cleared at the start or end of each case so that no case sees
    // another's.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mainView.Clear();
        inforView.Clear();
        dev->State().ClearErrorReports();
        dev->SetFault(devserver::kPathConnectingCheck, c.fault);
        const plat::ThreadHandle worker = Core().StartConnect();
        ASSERT_TRUE(worker);
        ASSERT_TRUE(worker.Wait(testsupport::RealMs(testsupport::kRealNetworkMs)));
        EXPECT_EQ(Core().GetState(), CONN_STATE_ONLINE_ELSEWHERE);
        const std::vector<intptr_t> expected =
            c.event11 ? std::vector<intptr_t>{1, 11} : std::vector<intptr_t>{1};
        EXPECT_EQ(mainView.Codes(kOnConnectionEvent), expected);
        EXPECT_EQ(inforView.Codes(kOnConnectionEvent), expected);
        bool report50 = false;
        for (const devserver::ErrorReport& r : dev->State().ErrorReports())
            report50 = report50 || (r.errorCode == 50 && r.errorMsg == "online " && r.memo.empty());
        EXPECT_EQ(report50, c.event11);
        EXPECT_TRUE(plat::sim::ras::List().empty());
        dev->ClearFaults();
    }
}

TEST_F(ConnectTest, FailedDialSendsEventEightAndReportsTheCode) {
    // The queued failure code passes through unchanged as the event value and as the report code.
    plat::sim::ras::FailNextDial(691);
    const plat::ThreadHandle worker = Core().StartConnect();
    ASSERT_TRUE(worker.Wait(testsupport::RealMs(testsupport::kRealNetworkMs)));
    EXPECT_EQ(Core().GetState(), CONN_STATE_FAILED);
    EXPECT_EQ(mainView.Codes(kOnConnectionEvent), (std::vector<intptr_t>{1, 2, 8}));
    EXPECT_EQ(inforView.CallsOf(kOnConnectionEvent).back().value, 691);
    EXPECT_EQ(g_bConnected.load(), 0);
    ASSERT_TRUE(WaitUntil([&] {
        for (const devserver::ErrorReport& r : dev->State().ErrorReports())
            if (r.errorCode == 691)
                return true;
        return false;
    }));
    for (const devserver::ErrorReport& r : dev->State().ErrorReports()) {
        if (r.errorCode != 691)
            continue;
        // The message starts with the node name followed by three blanks; the memo is the address,
        // three blanks and the mode.
        EXPECT_EQ(r.errorMsg.rfind("深圳电信01   ", 0), 0u) << r.errorMsg;
        EXPECT_EQ(r.memo, "10.20.30.40   mode:0");
    }
}

// The report takes the first 256 UTF-16 units of a node's name, never half a surrogate pair
// (a character above U+FFFF takes two), and of its address; a name within the bound goes whole.
TEST_F(ConnectTest, AFailedDialsReportTakesABoundedPartOfTheNode) {
    const std::string face = "\xF0\x9F\x98\x80";  // U+1F600
    const auto Repeat = [](const std::string& piece, int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += piece;
        return text;
    };
    // The expected parts follow the 256-unit bound. 300 'N' gives 256. 255 'N' and the emoji make
    // 257 units, so the pair is dropped and 255 remain. 254 'N' and the emoji make exactly 256
    // units, so the pair is kept. Each three-byte character is one unit, so 257 of them give 256.
    const struct {
        const char* what;
        std::string name;
        std::string address;
        std::string reportedName;
        std::string reportedAddress;
    } cases[] = {
        {"long name", std::string(300, 'N'), "10.20.30.40", std::string(256, 'N'), "10.20.30.40"},
        {"a pair across the bound", std::string(255, 'N') + face + "tail", "10.20.30.40",
         std::string(255, 'N'), "10.20.30.40"},
        {"a pair that ends at the bound", std::string(254, 'N') + face + "tail", "10.20.30.40",
         std::string(254, 'N') + face, "10.20.30.40"},
        {"characters of three bytes", Repeat("\xE8\x8A\x82", 257), "10.20.30.40",
         Repeat("\xE8\x8A\x82", 256), "10.20.30.40"},
        // An address no dial can use fails before the dial, and is reported in part too.
        {"long address", "node", std::string(300, 'a'), "node", std::string(256, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            node.server_name = plat::Utf8ToWide(c.name);
            node.server_ip = plat::Utf8ToWide(c.address);
        }
        dev->State().ClearErrorReports();
        plat::sim::ras::FailNextDial(691);
        const plat::ThreadHandle worker = Core().StartConnect();
        ASSERT_TRUE(worker.Wait(testsupport::RealMs(testsupport::kRealNetworkMs)));
        EXPECT_EQ(Core().GetState(), CONN_STATE_FAILED);
        ASSERT_TRUE(WaitUntil([&] { return !dev->State().ErrorReports().empty(); }));
        const std::vector<devserver::ErrorReport> reports = dev->State().ErrorReports();
        ASSERT_EQ(reports.size(), 1u);
        // The reported name is the text before the first run of three blanks.
        EXPECT_EQ(reports[0].errorMsg.substr(0, reports[0].errorMsg.find("   ")), c.reportedName);
        EXPECT_EQ(reports[0].memo, c.reportedAddress + "   mode:0");
    }
}

TEST_F(ConnectTest, OrdinaryStopDuringTheDialReportsTheCutDial) {
    // A 3000 ms dial delay keeps the dial running when the stop arrives.
    plat::sim::ras::SetDialDelay(3000);
    Core().StartConnect();
    ASSERT_TRUE(WaitUntil(DialStarted));
    Core().StopProxy(1);
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_STATE_FAILED, 20000));
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_STATE_STOPPED, 20000));
    ASSERT_TRUE(WaitUntil([&] { return Core().GetState() == CONN_STATE_STOPPED; }));
    EXPECT_EQ(ConnectedTunnels(), 0);
    for (const testsupport::ViewCall& call : mainView.CallsOf(kOnConnectionEvent)) {
        EXPECT_NE(call.code, CONN_STATE_CONNECTED);
        if (call.code == CONN_STATE_FAILED) {
            // Every failed-dial event in this run carries kRasPortDisconnected as its value.
            EXPECT_EQ(call.value, static_cast<intptr_t>(plat::kRasPortDisconnected));
        }
    }
    ASSERT_TRUE(WaitUntil([&] { return ReportedCode(plat::kRasPortDisconnected); }));
}

TEST_F(ConnectTest, ForcedStopDuringTheDialEndsInStateEightSilently) {
    HoldTheCountdown();
    // The delay holds the dial while the forced stop comes in, and code 800 is queued as the
    // dial's failure.
    plat::sim::ras::SetDialDelay(2000);
    plat::sim::ras::FailNextDial(800);
    const plat::ThreadHandle worker = Core().StartConnect();
    ASSERT_TRUE(WaitUntil(DialStarted));
    Core().ForceStopProxy();
    ASSERT_TRUE(worker.Wait(testsupport::RealMs(testsupport::kRealNetworkMs)));
    // The stop waits in its countdown: the state is the failed dial's.
    EXPECT_EQ(Core().GetState(), CONN_STATE_FAILED);
    m_gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return Core().GetState() == CONN_STATE_STOPPED; }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return Core().RunningWorkers() == 0; }, 20000));
    // Main sees 1, 2, the countdown and the stop, but never 8; infor is checked below for the
    // same.
    EXPECT_EQ(mainView.Codes(kOnConnectionEvent), (std::vector<intptr_t>{1, 2, 4, 4, 4, 5}));
    EXPECT_TRUE(inforView.WaitForCall(kOnConnectionEvent, CONN_STATE_STOPPED));
    for (intptr_t code : inforView.Codes(kOnConnectionEvent))
        EXPECT_NE(code, CONN_STATE_FAILED);
    // Neither the queued failure nor the cut dial is reported.
    EXPECT_FALSE(ReportedCode(800));
    EXPECT_FALSE(ReportedCode(plat::kRasPortDisconnected));
    EXPECT_EQ(ConnectedTunnels(), 0);
}

// The connection events 3, 4 and 5 as both windows get them, in one order.
class ConnectOrder : public ConnectTest {
protected:
    // Events 3, 4 and 5 from both views go into one shared list in arrival order. onMain then runs
    // for the main view only, after the event is recorded, so it can block without losing the
    // entry.
    void RecordOrder(const std::function<void(intptr_t code)>& onMain = nullptr) {
        for (testsupport::RecordingView* view : {&mainView, &inforView}) {
            view->SetHandler(kOnConnectionEvent, [this, view, onMain](intptr_t code, intptr_t) {
                if (code == CONN_STATE_CONNECTED || code == CONN_STATE_STOPPING ||
                    code == CONN_STATE_STOPPED) {
                    std::lock_guard<std::mutex> guard(m_lock);
                    m_order.push_back(code);
                }
                if (view == &mainView && onMain)
                    onMain(code);
                return 0;
            });
        }
    }
    // No "connected" after the stop's countdown began, in either window.
    ::testing::AssertionResult ConnectedNeverAfterTheCountdown() {
        std::lock_guard<std::mutex> guard(m_lock);
        bool counting = false;
        for (const intptr_t code : m_order) {
            // Once a stopping event has been seen, counting stays true for the rest of the list.
            counting = counting || code == CONN_STATE_STOPPING;
            if (counting && code == CONN_STATE_CONNECTED)
                return ::testing::AssertionFailure() << "event 3 during the countdown";
        }
        return ::testing::AssertionSuccess();
    }
    void ClearOrder() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_order.clear();
    }
    // Waits for the stop's end, every worker of the connection ended.
    void WaitStopped() {
        ASSERT_TRUE(WaitUntil([&] { return Core().GetState() == CONN_STATE_STOPPED; }, 20000));
        ASSERT_TRUE(WaitUntil([&] { return Core().RunningWorkers() == 0; }, 20000));
    }

    std::vector<intptr_t> m_order;
};

// A stop that comes while "connected" is on its way to the windows: its countdown comes after
// it in both windows, never between them.
TEST_F(ConnectOrder, StopDuringTheConnectedEventCountsDownAfterIt) {
    // Only the first connected event to reach the main view blocks at the gate.
    std::atomic<int> held{0};
    RecordOrder([&](intptr_t code) {
        if (code == CONN_STATE_CONNECTED && held++ == 0)
            m_gate.Wait();
    });
    Core().StartConnect();
    // The main view is now inside its connected event when the stop is asked for.
    ASSERT_TRUE(WaitUntil([&] { return m_gate.Reached(); }));
    Core().StopProxy(1);
    // Time for a countdown that would not wait to send its first step.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    m_gate.Open();
    WaitStopped();
    EXPECT_TRUE(ConnectedNeverAfterTheCountdown());
    std::lock_guard<std::mutex> guard(m_lock);
    // Both 3s (one per window) come before all six countdown steps and the two stopped events.
    EXPECT_EQ(m_order, (std::vector<intptr_t>{3, 3, 4, 4, 4, 4, 4, 4, 5, 5}));
    EXPECT_EQ(g_bConnected.load(), 0);
    EXPECT_EQ(ConnectedTunnels(), 0);
}

// Stops that land around the end of the dial (just before or just after the tunnel is up):
// none shows "connected" during its countdown, none leaves a tunnel or the flag up.
TEST_F(ConnectOrder, StopsAroundTheEndOfTheDialLeaveNothingUp) {
    RecordOrder();
    // Six rounds let the stop land on either side of the moment the tunnel comes up.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        ClearOrder();
        const plat::ThreadHandle worker = Core().StartConnect();
        ASSERT_TRUE(worker);
        // Polls the simulated RAS list until its first entry reports connected.
        ASSERT_TRUE(WaitUntil([] {
            const auto list = plat::sim::ras::List();
            return !list.empty() && list.front().state == "connected";
        }));
        Core().StopProxy(1);
        ASSERT_TRUE(worker.Wait(testsupport::RealMs(testsupport::kRealNetworkMs)));
        WaitStopped();
        EXPECT_TRUE(ConnectedNeverAfterTheCountdown());
        EXPECT_EQ(g_bConnected.load(), 0);
        EXPECT_EQ(ConnectedTunnels(), 0);
    }
}

TEST_F(ConnectTest, ConnectDuringAStopsCountdownIsRefusedAndTheWindowsAreTold) {
    ConnectAndWait();
    mainView.Clear();
    inforView.Clear();
    plat::LogCapture log;
    // The user presses connect while the countdown shows (on the UI thread); the countdown
    // then holds at the gate.
    std::atomic<int> stops{0};
    std::atomic<bool> started{true};
    std::atomic<int> asked{0};
    // The handler runs on the thread that sends the first countdown step. It counts the running
    // stops, tries a connect there, and then blocks at the gate.
    mainView.SetHandler(kOnConnectionEvent, [&](intptr_t code, intptr_t) {
        if (code == CONN_STATE_STOPPING && asked++ == 0) {
            stops = Core().RunningStops();
            // A false ThreadHandle means the connect was refused and no worker started.
            started = static_cast<bool>(Core().StartConnect());
            m_gate.Wait();
        }
        return 0;
    });
    Core().StopProxy(1);
    ASSERT_TRUE(WaitUntil([&] { return m_gate.Reached(); }));
    EXPECT_EQ(stops.load(), 1);
    EXPECT_FALSE(started.load());
    EXPECT_TRUE(log.Contains(L"停止进行中，忽略连接"));
    EXPECT_EQ(Core().m_bStopRequested.load(), 1);  // the stop keeps its flag
    m_gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return Core().GetState() == CONN_STATE_STOPPED; }, 20000));
    // The refusal reaches both windows at once, inside the countdown's first step.
    EXPECT_EQ(mainView.Codes(kOnConnectionEvent),
              (std::vector<intptr_t>{4, CONN_EVENT_CONNECT_REFUSED, 4, 4, 5}));
    ASSERT_TRUE(inforView.WaitForCall(kOnConnectionEvent, CONN_STATE_STOPPED));
    EXPECT_EQ(inforView.Codes(kOnConnectionEvent),
              (std::vector<intptr_t>{CONN_EVENT_CONNECT_REFUSED, 4, 4, 4, 5}));
    EXPECT_EQ(ConnectedTunnels(), 0);

    // Once the stop has ended, a connect goes through and its tunnel stays up.
    mainView.Clear();
    // After the stop ends, StartConnect returns a live handle again.
    ASSERT_TRUE(Core().StartConnect());
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_EVENT_IPINFO));
    EXPECT_EQ(Core().GetState(), CONN_STATE_CONNECTED);
    EXPECT_EQ(ConnectedTunnels(), 1);
}

TEST_F(ConnectTest, TimedNodeChangeMeetsAForcedLogOut) {
    ConnectAndWait();
    // The kick reaches the UI thread while the node change's connect tells the windows 1:
    // the stop, then what the off-line window's restart calls. They run beside the UI thread
    // with a bound; a lock held across the view call never lets them return, so the test
    // ends the process at once with a message instead of hanging until ctest's time-out.
    std::atomic<int> kicks{0};
    std::atomic<bool> kickReturned{false};
    std::atomic<bool> kickInTime{false};
    inforView.SetHandler(kOnConnectionEvent, [&](intptr_t code, intptr_t) {
        // Only the first requested event starts the kick; later ones return at once.
        if (code != CONN_STATE_REQUESTED || kicks++ != 0)
            return 0;
        // The thread captures locals by reference, which holds because it is joined before the
        // handler returns.
        std::thread kick([&] {
            Core().StopProxy(1);
            Core().SetMainWindowHooks({[] {}, [] {}});
            (void)Core().GetDialNode();
            (void)Core().GetPublicIpLocation();
            EXPECT_EQ(Core().Restart(), 0);  // no program file in the test folder
            kickReturned = true;
        });
        // The 10000 ms bound, followed by _Exit, turns a lock cycle into a failing process instead
        // of a hang.
        kickInTime = WaitUntil([&] { return kickReturned.load(); }, 10000);
        if (!kickInTime) {
            std::fprintf(stderr, "deadlock: the log-out's calls wait for the node change's lock\n");
            std::_Exit(1);
        }
        kick.join();
        return 0;
    });
    // SwitchNode runs on the UI thread, so the infor view's handler also runs on that thread.
    ui.Send([this] { return Core().SwitchNode(); });
    ASSERT_TRUE(WaitUntil([&] { return kicks.load() > 0; }));
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_STATE_STOPPED, 20000));
    EXPECT_TRUE(kickInTime.load());
    ASSERT_TRUE(WaitUntil([&] { return Core().RunningWorkers() == 0; }, 20000));
    EXPECT_EQ(Core().GetState(), CONN_STATE_STOPPED);
    EXPECT_EQ(ConnectedTunnels(), 0);
    EXPECT_EQ(g_bConnected.load(), 0);
}

TEST_F(ConnectTest, MissingIpDatabaseIsShownWithoutHoldingTheStop) {
    // remove returns 0 only when the file existed and was deleted.
    ASSERT_EQ(std::remove(ProgramFile("brimla.dat").c_str()), 0);
    std::vector<MessageBoxCall> boxes;
    SetCoreMessageBoxHandler(
        [this, &boxes](const SOUI::SStringW& text, const SOUI::SStringW& caption, unsigned type) {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                boxes.push_back({text, caption});
                EXPECT_EQ(type, 0u);  // OK button
            }
            m_gate.Wait();  // the user has not closed it yet
            return 1;
        });
    ConnectAndWait();
    ASSERT_TRUE(WaitUntil([&] { return m_gate.Reached(); }));
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, L"本地文件brimla.dat丢失,请重新更新客户端！");
        EXPECT_EQ(boxes[0].caption, L"棱枫代理");
    }
    const auto connections = dev->State().Connections();
    ASSERT_EQ(connections.size(), 1u);
    // With no database the location fields are sent empty, while the connect itself goes on.
    EXPECT_EQ(connections[0].region, "");
    EXPECT_EQ(connections[0].city, "");

    Core().StopProxy(1);  // the box is still open
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_STATE_STOPPED, 20000));
    ASSERT_TRUE(WaitUntil([&] { return Core().GetState() == CONN_STATE_STOPPED; }));
    m_gate.Open();
    // The wait comes after the gate opens, so a worker still inside the box handler can return.
    ASSERT_TRUE(WaitUntil([&] { return Core().RunningWorkers() == 0; }));
    // Clears the handler, because the lambda holds a reference to the local boxes and to this
    // fixture.
    SetCoreMessageBoxHandler(nullptr);
}

TEST_F(ConnectTest, OperationsNoWindowCalls) {
    Core().NotifyCode9();
    EXPECT_EQ(Core().GetState(), CONN_STATE_CODE9);
    Core().ExitCountdown();
    EXPECT_EQ(Core().GetState(), CONN_STATE_STOPPING);
    // ExitCountdown sends three steps and no stopped event, which leaves the state at stopping.
    EXPECT_EQ(inforView.Codes(kOnConnectionEvent), (std::vector<intptr_t>{9, 4, 4, 4}));

    // Reconnect keeps the log buffer; RestartConnect connects after its pause.
    CLogBuffer::GetInstance()->Add(L"kept");
    Core().Reconnect();
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_EVENT_IPINFO));
    bool kept = false;
    for (const SOUI::SStringW& line : CLogBuffer::GetInstance()->GetLines())
        kept = kept || line.str().find(L"kept") != std::wstring::npos;
    EXPECT_TRUE(kept);
    Core().StopProxy(1);
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_STATE_STOPPED));
    ASSERT_TRUE(WaitUntil([&] { return Core().RunningWorkers() == 0; }));
    mainView.Clear();
    // RestartConnect returns 0 and then connects, shown by the IP-info event that follows.
    EXPECT_EQ(Core().RestartConnect(), 0);
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_EVENT_IPINFO));
}

TEST_F(ConnectTest, ControllerTeardownWhileConnectedEndsEveryWorker) {
    SetTimeScale(0.02);
    // Routes added through the Ethernet adapter must be taken away by the shutdown.
    ASSERT_EQ(Core().AddRoutesThroughAdapter(kEthIndex, 1), 1);
    ASSERT_FALSE(plat::sim::iphlp::AddedRoutes().empty());
    ConnectAndWait();
    ASSERT_TRUE(WaitUntil([&] { return Core().RunningWorkers() >= 1; }));
    ASSERT_EQ(ConnectedTunnels(), 1);
    Core().Shutdown();  // what the destructor runs first
    // Right after Shutdown returns, no worker runs, no tunnel is up and no added route remains.
    EXPECT_EQ(Core().RunningWorkers(), 0u);
    EXPECT_EQ(ConnectedTunnels(), 0);
    EXPECT_TRUE(plat::sim::iphlp::AddedRoutes().empty());
    // The core is destroyed after its shutdown has already ended every worker.
    DestroyCore();
}

}  // namespace
