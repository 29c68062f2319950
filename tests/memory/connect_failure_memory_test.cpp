// A node whose name takes most of a node-list reply, through the real controller: the list is
// read, its latency tested, the node dialled, and the dial's failure reported. What the road
// holds at its peak stays within a bound of a few copies of the name, and the report takes a
// bounded part of it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/client_core.h"
#include "core/core_states.h"
#include "counting_allocator.h"
#include "devserver/handlers/endpoints.h"
#include "list_memory_fixture.h"
#include "platform/sim.h"
#include "service/http_transport.h"
#include "support/core_harness.h"
#include "support/real_time.h"

namespace {

using testsupport::kOnConnectionEvent;

constexpr size_t kMiB = 1024 * 1024;
// A name of 3.9 MB: its reply stays inside the node list's bound.
constexpr size_t kNameBytes = 3900 * 1000;
constexpr size_t kRoadBound = 100 * kMiB;

class ConnectFailureMemory : public testsupport::ListMemoryFixture {
protected:
    void SetUp() override {
        ListMemoryFixture::SetUp();
        devserver::Node node;
        node.id = 7;
        node.area_id = "4403";
        node.server_name = std::string(kNameBytes, 'N');
        node.server_ip = "10.20.30.40";
        node.ping_ip = "127.0.0.1";  // a probe nothing answers, on this machine
        node.server_user = "1/2/3";
        LogInWithNodes({node});
    }

    // The listed node dialled, the dial failing, and its report received.
    void ConnectAndFail() {
        plat::sim::ras::FailNextDial(800);
        const plat::ThreadHandle worker = Core().StartConnect();
        ASSERT_TRUE(worker);
        ASSERT_TRUE(worker.Wait(testsupport::RealMs(testsupport::kRealNetworkMs)));
        ASSERT_EQ(Core().GetState(), CONN_STATE_FAILED);
        ASSERT_TRUE(dev->Log().WaitFor(devserver::kPathErrorReport, 1, std::chrono::seconds(30)));
    }
};

// The whole road stays within its bound (it was 160 MB with the whole name in the report).
// Bytes asked of operator new are counted, the same in a sanitizer's build.
TEST_F(ConnectFailureMemory, TheRoadToAFailedDialStaysWithinItsBound) {
    size_t listPeak = 0;
    size_t roadPeak = 0;
    {
        const testsupport::ProcessAllocationPeak peak;
        Refresh();
        listPeak = peak.Bytes();
        ConnectAndFail();
        roadPeak = peak.Bytes();
    }
    std::printf("peak: list %.1f MiB, with the failed dial %.1f MiB\n",
                static_cast<double>(listPeak) / kMiB, static_cast<double>(roadPeak) / kMiB);
    EXPECT_LE(roadPeak, kRoadBound);

    // The report went with its name cut.
    const std::vector<devserver::ErrorReport> reports = dev->State().ErrorReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].errorCode, 800);
    EXPECT_EQ(reports[0].errorMsg.find(std::string(257, 'N')), std::string::npos);
    EXPECT_EQ(reports[0].errorMsg.rfind(std::string(256, 'N') + "   ", 0), 0u);
}

}  // namespace
