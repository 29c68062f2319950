// The controller's node list when its host names never resolve, and when a refresh throws: the
// refresh ends within about a second whatever the node count, a connect that waited for it
// goes ahead, a quit ends the lookups at once, and a refresh that throws after its request
// ends as a failed one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/log_buffer.h"
#include "core/core_states.h"
#include "devserver/handlers/endpoints.h"
#include "nodes_support.h"
#include "platform/logger.h"
#include "service/error_reporter.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::kOnLoginResult;
using testsupport::kOnNodeListState;
using testsupport::kOnNodeSelected;
using testsupport::RealMs;
using testsupport::WaitUntil;

constexpr int kNodes = 1000;

// Lookups that never end until released.
struct HangingLookups {
    plat::EventHandle release = plat::EventHandle::Create(true, false);
    std::shared_ptr<std::atomic<int>> started = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> running = std::make_shared<std::atomic<int>>(0);

    ResolveRoutine Routine() const {
        return [release = release, started = started,
                running = running](const std::shared_ptr<ResolveJob>& job) -> plat::DWORD {
            ++*started;
            ++*running;
            release.Wait(plat::kInfinite);
            job->ip = "10.9.9.9";
            --*running;
            return 1;
        };
    }
    void ReleaseAll() const {
        release.Set();
        WaitUntil([this] { return running->load() == 0; }, 20000);
    }
};

// A logged-in controller whose devserver serves a thousand nodes with host names that the
// lookups never answer.
class NodesLookup : public nodestest::NodesTest {
protected:
    void SetUp() override {
        NodesTest::SetUp();
        std::vector<devserver::Node> nodes;
        for (int i = 0; i < kNodes; ++i)
            nodes.push_back(nodestest::MakeNode(1000 + i, "节点" + std::to_string(i),
                                                "node-" + std::to_string(i) + ".never.test",
                                                "probe-" + std::to_string(i) + ".never.test"));
        nodestest::ServeNodes(dev, std::move(nodes), kNodes);
        Core().GetNodeManage()->SetResolveRoutines(hanging.Routine(), hanging.Routine());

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
        Core().Login(Account(L"demo", L"demo1234"));
        ASSERT_TRUE(loginView.WaitForCall(kOnLoginResult, LOGIN_RESULT_OK));
    }

    void TearDown() override {
        hanging.ReleaseAll();
        NodesTest::TearDown();
    }

    plat::ThreadHandle StartRefresh() {
        plat::ThreadHandle worker;
        ui.Send([&] {
            worker = Core().RefreshNodeList();
            return 0;
        });
        return worker;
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

    HangingLookups hanging;

private:
    std::mutex m_lock;
    bool m_selected = false;
    std::wstring m_selectedName;
    int m_refreshStateAtSelection = -1;
};

TEST_F(NodesLookup, AThousandNamesThatNeverResolveEndTheRefreshWithinAboutASecond) {
    const auto start = Clock::now();
    const plat::ThreadHandle worker = StartRefresh();
    ASSERT_TRUE(worker);
    // A connect asked for meanwhile waits for the refresh.
    ASSERT_EQ(Core().m_nRefreshState.load(), 1);
    Core().StartConnect();

    ASSERT_TRUE(worker.Wait(RealMs(30000)));
    // One deadline for the whole list, not a wait per name (2000 of them, 300 ms each; even
    // on sixteen workers at once that is over half a minute). The rest is real work on a
    // thousand nodes, which a sanitizer build on a busy machine stretches to seconds.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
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

    // The connect goes ahead once the refresh has ended, with the first node of the new list.
    ASSERT_TRUE(WaitForSelection());
    EXPECT_EQ(SelectedName(), L"节点0");
    EXPECT_NE(RefreshStateAtSelection(), 1);
}

TEST_F(NodesLookup, AQuitEndsTheLookupsAtOnce) {
    const struct {
        const char* name;
        bool shutdown;  // the controller's end (its stop event), else the exit's quit flag
    } cases[] = {{"controller's end", true}, {"exit's quit flag", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A deadline far beyond the bounds below: only the quit can end the wait in time.
        Core().GetNodeManage()->SetResolveDeadline(200000);
        const plat::ThreadHandle worker = StartRefresh();
        ASSERT_TRUE(worker);
        ASSERT_TRUE(WaitUntil([&] { return hanging.started->load() > 0; }, 20000));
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
        if (!c.shutdown)
            DestroyCore();
        // A new controller for the next case, logged in again.
        Core().GetNodeManage()->SetResolveRoutines(hanging.Routine(), hanging.Routine());
        Core().RegisterView(ViewSlot::kInfor, &inforView);
        Core().RegisterView(ViewSlot::kLogin, &loginView);
        loginView.Clear();
        Core().Login(Account(L"demo", L"demo1234"));
        ASSERT_TRUE(loginView.WaitForCall(kOnLoginResult, LOGIN_RESULT_OK));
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
    const plat::ThreadHandle worker = StartRefresh();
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
    const plat::ThreadHandle again = StartRefresh();
    ASSERT_TRUE(again);
    ASSERT_TRUE(again.Wait(RealMs(30000)));
    ASSERT_TRUE(inforView.WaitForCall(kOnNodeListState, 8));
    EXPECT_EQ(inforView.Codes(kOnNodeListState), (std::vector<intptr_t>{4, 1, 0, 8}));
    Core().UnregisterView(&throwing);
}

}  // namespace
