// The main road through CClientFacade only, as the windows walk it: log in, add the routes,
// fetch and test the nodes, connect to the first node, public address known, a drop injected
// into the simulated RAS, connect again, stop, log out; and the same road with a failed dial.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/client_facade.h"
#include "core/core_states.h"
#include "core/proxy_status_info.h"
#include "devserver/handlers/endpoints.h"
#include "platform/config.h"
#include "platform/sim.h"
#include "platform/text.h"
#include "support/core_harness.h"

using testsupport::kOnConnectionEvent;
using testsupport::kOnLoginResult;
using testsupport::kOnNodeListState;
using testsupport::kOnNodeSelected;
using testsupport::WaitUntil;

namespace {

constexpr int kNodesTested = 8;  // OnNodeListState: the latency test filed its results

class MainRoad : public testsupport::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        WriteIpDatabase();
        Core();  // the program entry makes the controller and stores it in the facade
        facade = CClientFacade::GetInstance();
        facade->RegisterLoginView(&loginView);
        facade->RegisterMainView(&mainView);
        facade->RegisterInforView(&inforView);
    }

    // Log-in, routes, node list with its latency test; the id of the first shown node.
    std::string LogInAndFetchNodes() {
        g_strUserName = L"demo";  // the login dialog's part
        facade->Login(Account(L"demo", L"demo1234"));
        EXPECT_TRUE(loginView.WaitForCall(kOnLoginResult, LOGIN_RESULT_OK));
        EXPECT_EQ(facade->AddRoutesThroughAdapter(kEthIndex, 1), 1);
        EXPECT_EQ(plat::sim::iphlp::AddedRoutes().size(), 2u);

        EXPECT_TRUE(facade->RefreshNodeList());
        EXPECT_TRUE(inforView.WaitForCall(kOnNodeListState, kNodesTested));
        std::vector<ProxyNode*>* shown = facade->GetNodeList(2);
        EXPECT_TRUE(shown && !shown->empty());
        if (!shown || shown->empty())
            return "";
        PingTask tested;
        facade->GetPingResult(&tested, shown->front()->seq);
        EXPECT_EQ(tested.done, 1);
        EXPECT_EQ(tested.nodes.size(), shown->size());
        return plat::WideToUtf8(shown->front()->id.str());
    }

    void LogOut() {
        EXPECT_EQ(facade->StopAll(), 1);
        EXPECT_TRUE(dev->Log().WaitFor(devserver::kPathLogout, 1, std::chrono::seconds(10)));
        EXPECT_TRUE(plat::sim::iphlp::AddedRoutes().empty());
        DestroyCore();  // every worker ends first
        EXPECT_EQ(ConnectedTunnels(), 0);
    }

    static void SetTimeScale(double scale) {
        plat::PlatformConfig config = plat::Config();
        config.timeScale = scale;
        plat::SetConfig(config);
    }

    CClientFacade* facade = nullptr;
};

TEST_F(MainRoad, ConnectDropReconnectStopLogOut) {
    const std::string firstId = LogInAndFetchNodes();
    ASSERT_FALSE(firstId.empty());
    SetTimeScale(0.02);  // the 20 s pre-delay and the 120 s monitor cycle in short

    facade->StartConnect();
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_EVENT_IPINFO));
    EXPECT_EQ(facade->GetState(), CONN_STATE_CONNECTED);
    EXPECT_EQ(g_strPublicIp, L"203.0.113.77  ");
    EXPECT_NE(mainView.CallsOf(kOnNodeSelected).at(0).code, 0);
    ASSERT_TRUE(dev->Log().WaitFor(devserver::kPathConnecting, 1, std::chrono::seconds(10)));
    EXPECT_EQ(dev->UnscrambledField(dev->Log().To(devserver::kPathConnecting)[0], "server_id"),
              firstId);

    ASSERT_EQ(plat::sim::ras::Drop(L"BRIMLAIKE"), 1);
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_EVENT_DROPPED, 30000));
    ASSERT_TRUE(WaitUntil([&] { return facade->GetState() == CONN_STATE_STOPPED; }));
    EXPECT_TRUE(dev->Log().WaitFor(devserver::kPathConnectingStop, 1, std::chrono::seconds(10)));

    mainView.Clear();
    facade->StartConnect();
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_EVENT_IPINFO));
    facade->StopProxy();
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_STATE_STOPPED));
    EXPECT_EQ(mainView.Codes(kOnConnectionEvent), (std::vector<intptr_t>{1, 2, 3, 22, 4, 4, 4, 5}));
    ASSERT_TRUE(WaitUntil([&] { return facade->GetState() == CONN_STATE_STOPPED; }));
    EXPECT_EQ(ConnectedTunnels(), 0);

    LogOut();
}

// The connect dials the list's own record: the dial node, the main window's node and the status
// records of events 2, 3 and 22 hold no copy of its texts (a name may be megabytes long). A
// later write to the list gives the list a record of its own; the dialled one stays as it was.
TEST_F(MainRoad, TheDialledNodeIsTheListsOwnRecord) {
    ASSERT_FALSE(LogInAndFetchNodes().empty());
    std::mutex lock;
    std::vector<const wchar_t*> statusNames;
    mainView.SetHandler(kOnConnectionEvent, [&](intptr_t code, intptr_t value) {
        if (code == CONN_STATE_CONNECTING || code == CONN_STATE_CONNECTED ||
            code == CONN_EVENT_IPINFO) {
            const auto* info = reinterpret_cast<const ProxyStatusInfo*>(value);
            std::lock_guard<std::mutex> guard(lock);
            statusNames.push_back(info->strName.c_str());
        }
        return 0;
    });
    ProxyNode* const listed = facade->GetNodeList(2)->front();
    const wchar_t* const listedName = listed->server_name.c_str();

    facade->StartConnect();
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_EVENT_IPINFO));
    const std::shared_ptr<const ProxyNode> dialled = Core().GetDialNode();
    ASSERT_TRUE(dialled);
    EXPECT_EQ(dialled.get(), listed);
    EXPECT_EQ(mainView.CallsOf(kOnNodeSelected).at(0).code, reinterpret_cast<intptr_t>(listed));
    const auto names = [&] {
        std::lock_guard<std::mutex> guard(lock);
        return statusNames;
    };
    ASSERT_TRUE(WaitUntil([&] { return names().size() == 3; }));
    EXPECT_EQ(names(), (std::vector<const wchar_t*>{listedName, listedName, listedName}));

    ProxyNode row = *listed;
    row.loss = L"50%";
    row.latency_text = L"9ms";
    EXPECT_TRUE(facade->SetNodeLatencyAt(2, 0, row));
    const ProxyNode* const written = facade->GetNodeList(2)->front();
    EXPECT_NE(written, dialled.get());
    EXPECT_EQ(written->loss, L"50%");
    EXPECT_EQ(dialled->loss, L"0%");
    EXPECT_EQ(dialled->server_name.c_str(), listedName);

    facade->StopProxy();
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_STATE_STOPPED));
    LogOut();
}

TEST_F(MainRoad, FailedDialThenLogOut) {
    const std::string firstId = LogInAndFetchNodes();
    ASSERT_FALSE(firstId.empty());
    plat::sim::ras::FailNextDial(691);
    facade->StartConnect();
    ASSERT_TRUE(mainView.WaitForCall(kOnConnectionEvent, CONN_STATE_FAILED));
    EXPECT_EQ(mainView.CallsOf(kOnConnectionEvent).back().value, 691);
    ASSERT_TRUE(WaitUntil([&] { return facade->GetState() == CONN_STATE_FAILED; }));
    ASSERT_TRUE(WaitUntil([&] {
        for (const devserver::ErrorReport& r : dev->State().ErrorReports())
            if (r.errorCode == 691)
                return true;
        return false;
    }));
    EXPECT_TRUE(dev->Log().To(devserver::kPathConnecting).empty());
    LogOut();
}

}  // namespace
