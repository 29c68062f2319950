// The controller's node list on the asynchronous resolver, against the tests' own DNS server:
// names never answered blank no other node and end the refresh at its deadline, a quit ends
// the lookups at once, one log line tells a list's names that gave nothing, a refresh that
// throws after its request ends as a failed one, and a node whose name was answered too late
// for the list is looked up once more when a connect takes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/log_buffer.h"
#include "core/core_states.h"
#include "devserver/handlers/endpoints.h"
#include "nodes_support.h"
#include "platform/config.h"
#include "platform/logger.h"
#include "platform/net_lookup.h"
#include "platform/ras.h"
#include "platform/sim.h"
#include "platform/text.h"
#include "service/error_reporter.h"
#include "support/dns_double.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::DnsDouble;
using testsupport::kOnConnectionEvent;
using testsupport::kOnLoginResult;
using testsupport::kOnNodeListState;
using testsupport::kOnNodeSelected;
using testsupport::RealMs;
using testsupport::WaitUntil;

constexpr int kNodes = 1000;
constexpr wchar_t kListLine[] = L"节点地址解析：";

std::wstring AddressOf(int n) {
    const std::string address = DnsDouble::AddressOf(n);
    return std::wstring(address.begin(), address.end());
}

// A logged-in controller whose lookups go to the tests' own DNS server.
class NodesLookup : public nodestest::NodesTest {
protected:
    void SetUp() override {
        NodesTest::SetUp();
        plat::PlatformConfig config = plat::Config();
        config.dnsServers = dns.Servers();
        plat::SetConfig(config);

        Core().RegisterView(ViewSlot::kLogin, &loginView);
        Core().RegisterView(ViewSlot::kMain, &mainView);
        mainView.SetHandler(kOnNodeSelected, [this](intptr_t code, intptr_t) {
            std::lock_guard<std::mutex> guard(m_lock);
            if (const auto* node = reinterpret_cast<const ProxyNode*>(code))
                m_selectedName = node->server_name.str();
            m_refreshStateAtSelection = Core().m_nRefreshState.load();
            m_selected = true;
            return 0;
        });
        g_strUserName = L"demo";
        LogIn();
    }

    // Logs in and waits for the log-in's areas worker to have read the token (its request
    // arrived): only then may ServeNames write another.
    void LogIn() {
        const size_t areas = dev->Log().To(devserver::kPathAreasList).size();
        loginView.Clear();
        Core().Login(Account(L"demo", L"demo1234"));
        ASSERT_TRUE(loginView.WaitForCall(kOnLoginResult, LOGIN_RESULT_OK));
        ASSERT_TRUE(WaitUntil(
            [&] { return dev->Log().To(devserver::kPathAreasList).size() > areas; }, 20000));
    }

    // Nodes named 节点<i> whose server and probe names are the ones given.
    void ServeNames(const std::vector<std::string>& names) {
        std::vector<devserver::Node> nodes;
        for (size_t i = 0; i < names.size(); ++i)
            nodes.push_back(nodestest::MakeNode(1000 + static_cast<int>(i),
                                                "节点" + std::to_string(i), names[i], names[i]));
        nodestest::ServeNodes(dev, std::move(nodes), static_cast<int>(names.size()));
    }

    // A refresh to its end, its latency test included.
    void RefreshToTheEnd() {
        inforView.Clear();
        const plat::ThreadHandle worker = RefreshOnUiThread();
        ASSERT_TRUE(worker);
        ASSERT_TRUE(worker.Wait(RealMs(30000)));
        ASSERT_TRUE(inforView.WaitForCall(kOnNodeListState, 8));
    }

    // The node the connect took, and when; false before.
    bool WaitForSelection() {
        return WaitUntil(
            [this] {
                std::lock_guard<std::mutex> guard(m_lock);
                return m_selected;
            },
            20000);
    }
    std::wstring SelectedName() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_selectedName;
    }
    int RefreshStateAtSelection() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_refreshStateAtSelection;
    }

    DnsDouble dns;

private:
    std::mutex m_lock;
    bool m_selected = false;
    std::wstring m_selectedName;
    int m_refreshStateAtSelection = -1;
};

TEST_F(NodesLookup, AThousandNamesNeverAnsweredEndTheRefreshAtItsDeadlineWithOneLogLine) {
    std::vector<std::string> names;
    for (int i = 0; i < kNodes; ++i)
        names.push_back(DnsDouble::Name("never", i));
    ServeNames(names);
    plat::LogCapture log;
    const auto start = Clock::now();
    const plat::ThreadHandle worker = RefreshOnUiThread();
    ASSERT_TRUE(worker);
    // A connect asked for meanwhile waits for the refresh.
    ASSERT_EQ(Core().m_nRefreshState.load(), 1);
    Core().StartConnect();

    ASSERT_TRUE(worker.Wait(RealMs(30000)));
    // One deadline for the whole list (its first answer overdue, two seconds), not the hard
    // end per name; the rest is real work on a thousand nodes, which a sanitizer build on a
    // busy machine stretches to seconds.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(Core().m_nRefreshState.load(), 0);
    // Refreshing, fetching, shown; then the latency test of the new list, which runs on a
    // thread of its own, ends.
    ASSERT_TRUE(inforView.WaitForCall(kOnNodeListState, 8));
    EXPECT_EQ(inforView.Codes(kOnNodeListState), (std::vector<intptr_t>{4, 1, 0, 8}));
    const std::vector<ProxyNode> shown = Core().GetNodeManage()->GetShownNodes();
    ASSERT_EQ(shown.size(), static_cast<size_t>(kNodes));
    for (const ProxyNode& node : shown) {
        EXPECT_EQ(node.server_ip, L"");
        EXPECT_EQ(node.ping_ip, L"");
    }
    // One line for the list: the count and the first few names.
    EXPECT_EQ(log.Count(kListLine), 1u);
    EXPECT_TRUE(
        log.Contains(L"节点地址解析：0个失败，1000个超时：never-0.dns.test, "
                     L"never-1.dns.test, never-2.dns.test, never-3.dns.test, "
                     L"never-4.dns.test ..."));

    // The connect goes ahead once the refresh has ended, with the first node of the new list.
    ASSERT_TRUE(WaitForSelection());
    EXPECT_EQ(SelectedName(), L"节点0");
    EXPECT_NE(RefreshStateAtSelection(), 1);
}

// The first case: eight names never answered before twenty-two good ones, three
// refreshes in a row; and names that fail at once. Each good name is addressed every time.
TEST_F(NodesLookup, GoodNamesAreAddressedWhateverTheOthersRefreshAfterRefresh) {
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i)
        names.push_back(DnsDouble::Name(i < 8    ? "never"
                                        : i < 12 ? "nx"
                                        : i % 2  ? "now"
                                                 : "late300",
                                        i));
    ServeNames(names);
    for (int refresh = 0; refresh < 3; ++refresh) {
        SCOPED_TRACE(refresh);
        plat::LogCapture log;
        RefreshToTheEnd();
        const std::vector<ProxyNode> shown = Core().GetNodeManage()->GetShownNodes();
        ASSERT_EQ(shown.size(), 30u);
        for (int i = 0; i < 30; ++i) {
            const std::wstring expected = i < 12 ? L"" : AddressOf(i);
            EXPECT_EQ(shown[i].server_ip, expected) << i;
            EXPECT_EQ(shown[i].ping_ip, expected) << i;
        }
        EXPECT_EQ(log.Count(kListLine), 1u);
        EXPECT_TRUE(log.Contains(L"节点地址解析：4个失败，8个超时：never-0.dns.test, "));
    }
}

TEST_F(NodesLookup, AQuitEndsTheLookupsAtOnce) {
    std::vector<std::string> names;
    for (int i = 0; i < kNodes; ++i)
        names.push_back(DnsDouble::Name("never", i));
    ServeNames(names);
    // An ad-blocking hosts file of 200,000 lines, which every list reads.
    testsupport::TempDir folder;
    const std::string bigHosts = folder.file("hosts");
    {
        std::ofstream hosts(bigHosts, std::ios::binary);
        for (int i = 0; i < 200000; ++i)
            hosts << "0.0.0.0 ad-server-" << i << ".tracking.example.com\n";
    }
    const struct {
        const char* name;
        bool shutdown;  // the controller's end (its stop event), else the exit's quit flag
        bool bigHostsFile;
    } cases[] = {{"controller's end", true, false},
                 {"exit's quit flag", false, false},
                 {"controller's end, a big hosts file", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::PlatformConfig config = plat::Config();
        config.hostsFile = c.bigHostsFile ? bigHosts : "";
        plat::SetConfig(config);
        // A deadline far beyond the bounds below: only the quit can end the wait in time.
        Core().GetNodeManage()->SetResolveDeadline(200000);
        const int queriesBefore = dns.Queries();
        inforView.Clear();
        plat::LogCapture log;
        const plat::ThreadHandle worker = RefreshOnUiThread();
        ASSERT_TRUE(worker);
        ASSERT_TRUE(WaitUntil([&] { return dns.Queries() > queriesBefore; }, 20000));
        const auto quitAt = Clock::now();
        if (c.shutdown) {
            DestroyCore();
        } else {
            Core().m_bQuitting = 1;
            ASSERT_TRUE(worker.Wait(RealMs(20000)));
        }
        // Far below the deadline of 200 s: what follows the wait is real work on a thousand
        // nodes, which a sanitizer build on a busy machine stretches to seconds.
        EXPECT_LT(Clock::now() - quitAt, std::chrono::seconds(10));
        EXPECT_TRUE(worker.Wait(0));
        // The list did not come: the window, while still there, hears a failed refresh (no
        // list of blank addresses), and the names are told as failed to nobody.
        const std::vector<intptr_t> codes = inforView.Codes(kOnNodeListState);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 0);
        EXPECT_EQ(log.Count(kListLine), 0u);
        if (!c.shutdown) {
            EXPECT_EQ(codes, (std::vector<intptr_t>{4, 1, 2}));
            EXPECT_EQ(inforView.CallsOf(kOnNodeListState).back().value, 102);
            EXPECT_EQ(Core().m_nRefreshState.load(), 2);
            EXPECT_EQ(Core().GetNodeManage()->NodeCount(), 0u);
            DestroyCore();
        }
        // A new controller for the next case, logged in again.
        Core().RegisterView(ViewSlot::kInfor, &inforView);
        Core().RegisterView(ViewSlot::kLogin, &loginView);
        LogIn();
    }
}

// An information window whose list-shown call throws on the refresh worker, as a view's call
// may when its message cannot be made.
class ThrowingView : public testsupport::RecordingView {
public:
    using RecordingView::RecordingView;
    void OnNodeListState(intptr_t code, intptr_t value) override {
        if (code == 0)
            throw std::runtime_error("list view broke");
        RecordingView::OnNodeListState(code, value);
    }
};

TEST_F(NodesLookup, ARefreshThatThrowsAfterItsRequestEndsAsAFailedOne) {
    // One node without addresses (the client's globals stay the log-in's: its workers read them).
    dev->State().UpdateData([](devserver::DataSet& data) {
        data.nodes = {nodestest::MakeNode(1, "深圳电信01", "", "")};
    });
    ThrowingView throwing(ui, "throwing infor");
    Core().RegisterView(ViewSlot::kInfor, &throwing);
    CErrorReporter::GetInstance();
    dev->State().ClearErrorReports();
    plat::LogCapture log;
    // The reply waits a little, so that the connect asks while the refresh runs.
    dev->SetFault(devserver::kPathDynamicServer, devserver::Fault::Delay(3000));
    const plat::ThreadHandle worker = RefreshOnUiThread();
    ASSERT_TRUE(worker);
    Core().StartConnect();
    ASSERT_TRUE(worker.Wait(RealMs(30000)));

    EXPECT_EQ(worker.ExitCode(), plat::kThreadExceptionExitCode);
    EXPECT_EQ(throwing.Codes(kOnNodeListState), (std::vector<intptr_t>{4, 1, 2}));
    EXPECT_EQ(Core().m_nRefreshState.load(), 2);
    EXPECT_TRUE(log.Contains(L"线程异常：list view broke"));
    // The waiting connect goes ahead with the node the request brought.
    ASSERT_TRUE(WaitForSelection());
    EXPECT_EQ(SelectedName(), L"深圳电信01");

    // And the next refresh is accepted.
    dev->ClearFaults();
    Core().RegisterView(ViewSlot::kInfor, &inforView);
    inforView.Clear();
    const plat::ThreadHandle again = RefreshOnUiThread();
    ASSERT_TRUE(again);
    ASSERT_TRUE(again.Wait(RealMs(30000)));
    ASSERT_TRUE(inforView.WaitForCall(kOnNodeListState, 8));
    EXPECT_EQ(inforView.Codes(kOnNodeListState), (std::vector<intptr_t>{4, 1, 0, 8}));
    Core().UnregisterView(&throwing);
}

// A node whose name the list's lookup did not get in time: the connect looks it up once more
// (about three seconds at most) and dials the address found; a name that gives nothing then
// either fails the dial as before (868).
TEST_F(NodesLookup, AConnectLooksANodesNameUpOnceMore) {
    WriteIpDatabase();
    // After the list's deadline (its first answer overdue), within the second lookup's.
    const std::string late = "late" + std::to_string(plat::net::kLookupFirstAnswerMs + 500);
    const struct {
        const char* name;
        std::string host;
        bool connects;
    } cases[] = {{"answered after the list's deadline", DnsDouble::Name(late, 7), true},
                 {"never answered", DnsDouble::Name("never", 7), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServeNames({c.host});
        RefreshToTheEnd();
        const std::vector<ProxyNode> shown = Core().GetNodeManage()->GetShownNodes();
        ASSERT_EQ(shown.size(), 1u);
        ASSERT_EQ(shown[0].server_ip, L"");

        plat::LogCapture log;
        mainView.Clear();
        inforView.Clear();
        const plat::ThreadHandle worker = Core().StartConnect();
        ASSERT_TRUE(worker);
        if (c.connects) {
            ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_STATE_CONNECTED));
            const auto connections = plat::sim::ras::List();
            ASSERT_EQ(connections.size(), 1u);
            EXPECT_EQ(connections[0].server, AddressOf(7));
            EXPECT_EQ(Core().GetDialNode()->server_ip, AddressOf(7));
            Core().StopProxy();
            ASSERT_TRUE(WaitUntil([] { return plat::sim::ras::List().empty(); }, 20000));
            ASSERT_TRUE(worker.Wait(RealMs(30000)));
        } else {
            ASSERT_TRUE(worker.Wait(RealMs(30000)));
            EXPECT_EQ(Core().GetState(), CONN_STATE_FAILED);
            EXPECT_EQ(inforView.CallsOf(kOnConnectionEvent).back().value,
                      static_cast<intptr_t>(plat::kRasServerNameNotResolved));
            EXPECT_TRUE(log.Contains(L"节点地址再次解析失败：" + plat::Utf8ToWide(c.host)));
        }
    }
}

// A stop or the exit while the connect looks the name up again ends the lookup at once, and
// quietly: no failed lookup is logged and no node is told as being connected.
TEST_F(NodesLookup, AStopEndsTheConnectsSecondLookupAtOnce) {
    ServeNames({DnsDouble::Name("never", 3)});
    RefreshToTheEnd();
    const struct {
        const char* name;
        bool quit;  // the exit's quit flag, else the user's stop
    } cases[] = {{"stop", false}, {"exit's quit flag", true}};  // the quit last: it stays
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mainView.Clear();
        plat::LogCapture log;
        const int queriesBefore = dns.Queries();
        const plat::ThreadHandle worker = Core().StartConnect();
        ASSERT_TRUE(worker);
        ASSERT_TRUE(WaitUntil([&] { return dns.Queries() > queriesBefore; }, 20000));
        if (c.quit)
            Core().m_bQuitting = 1;
        else
            Core().StopProxy();
        ASSERT_TRUE(worker.Wait(RealMs(20000)));
        EXPECT_TRUE(plat::sim::ras::List().empty());
        // The stop ended the lookup, not its deadline: that would have logged the name.
        EXPECT_FALSE(log.Contains(L"节点地址再次解析失败"));
        const std::vector<intptr_t> events = mainView.Codes(kOnConnectionEvent);
        EXPECT_EQ(std::count(events.begin(), events.end(), CONN_STATE_CONNECTING), 0);
        EXPECT_TRUE(mainView.CallsOf(kOnNodeSelected).empty());
        // The next connect may start once the stop has ended.
        ASSERT_TRUE(WaitUntil([&] { return Core().RunningStops() == 0; }, 20000));
    }
}

}  // namespace
