// The memory suites' controller: logged in against the devserver, which serves the nodes a
// test gives, with its windows registered; a refresh runs to the end of its latency test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "common/user_state.h"
#include "core/client_core.h"
#include "devserver/data_set.h"
#include "platform/config.h"
#include "support/core_harness.h"
#include "support/real_time.h"

namespace testsupport {

class ListMemoryFixture : public CoreTest {
protected:
    static constexpr intptr_t kNodeListPinged = 8;

    void SetUp() override {
        CoreTest::SetUp();
        // Replies of megabytes from the devserver of a sanitizer build on a busy machine: real
        // work, which the scaled request limits must not cut short.
        plat::PlatformConfig config = plat::Config();  // the harness puts it back
        config.networkFloorMs = kRealNetworkMs;
        plat::SetConfig(config);
    }

    // The nodes served (pageSize on one page), then the log-in.
    void LogInWithNodes(std::vector<devserver::Node> nodes, int pageSize = 20) {
        dev->State().UpdateData([&](devserver::DataSet& data) {
            data.nodes = std::move(nodes);
            data.node_page_size = pageSize;
        });
        Core().RegisterView(ViewSlot::kLogin, &loginView);
        Core().RegisterView(ViewSlot::kMain, &mainView);
        Core().RegisterView(ViewSlot::kInfor, &inforView);
        g_strUserName = L"demo";
        Core().Login(Account(L"demo", L"demo1234"));
        ASSERT_TRUE(loginView.WaitForCall(kOnLoginResult, LOGIN_RESULT_OK));
        g_strProvinceId = L"";
        g_strCityId = L"";
        g_nNodePage = 1;
    }

    // The list fetched and its latency tested.
    void Refresh() {
        const size_t recorded = inforView.CallCount();
        const plat::ThreadHandle worker = RefreshOnUiThread();
        ASSERT_TRUE(worker);
        ASSERT_TRUE(worker.Wait(RealMs(kRealNetworkMs)));
        ASSERT_EQ(Core().m_nRefreshState.load(), 0);
        ASSERT_TRUE(inforView.WaitForCallAfter(recorded, kOnNodeListState, kNodeListPinged, 30000));
    }
};

}  // namespace testsupport
