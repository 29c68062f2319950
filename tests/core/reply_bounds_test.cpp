// Replies too large, without end or trickling in, memory that runs out while a reply is read,
// and work that throws: the controller stays up, its window hears that the request failed,
// the log says why, and its end does not wait for a request.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/client_core.h"
#include "devserver/handlers/endpoints.h"
#include "failing_allocations.h"
#include "nodes_support.h"
#include "platform/logger.h"
#include "platform/thread.h"
#include "service/error_reporter.h"
#include "service/http_transport.h"
#include "service/node_list_reply.h"
#include "support/real_time.h"

namespace {

using devserver::Fault;
using testsupport::kOnLoginResult;
using testsupport::kOnNodeListState;
using testsupport::WaitUntil;

constexpr char kNodePath[] = "/api/server/dynamic-server";
constexpr intptr_t kNodeListFailed = 2;
constexpr intptr_t kNodeListPinged = 8;
constexpr intptr_t kTransportError = 102;

class ReplyBounds : public nodestest::NodesTest {
protected:
    // The last state the information window was told.
    std::pair<intptr_t, intptr_t> LastNodeListState() const {
        const auto calls = inforView.CallsOf(kOnNodeListState);
        return calls.empty() ? std::make_pair(intptr_t{-1}, intptr_t{-1})
                             : std::make_pair(calls.back().code, calls.back().value);
    }

    // A node list of `count` empty elements.
    static std::string ListOf(size_t count) {
        std::vector<std::string> servers(count, "{}");
        return nodestest::NodeReply(servers);
    }
};

// A node list past the bound of a reply fails the refresh as a refused connection does: the
// window is told the list failed, the log says why, and the controller goes on.
TEST_F(ReplyBounds, ANodeListPastItsBoundFailsTheRefresh) {
    const testsupport::NetworkTimeoutsFullyScaled fullyScaled;  // the deadline is 4 s real
    const struct {
        const char* name;
        Fault fault;
        const wchar_t* why;
    } cases[] = {
        {"one byte past its size", Fault::Sized(kNodeListReplyLimit + 1),
         L"larger than the request accepts"},
        {"without end", Fault::Endless(), L"larger than the request accepts"},
        {"trickling in", Fault::Trickle(200, 100), L"The operation timed out"},
        {"more nodes than a reply holds", Fault::Raw(ListOf(kMaxNodeListNodes + 1)),
         L"超过10000个节点"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dev->SetFault(kNodePath, c.fault);
        plat::LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        Refresh();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
        EXPECT_EQ(LastNodeListState(), std::make_pair(kNodeListFailed, kTransportError));
        EXPECT_EQ(Core().m_nRefreshState.load(), 2);
        EXPECT_TRUE(log.Contains(c.why));
        EXPECT_TRUE(ShownNames().empty());
    }
    // The next refresh works.
    dev->ClearFaults();
    Refresh();
    EXPECT_EQ(ShownNames().size(), 3u);
}

// Memory that runs out while the reply is read fails that refresh only: the window is told,
// the log says why, and the list shown before stays.
TEST_F(ReplyBounds, ARefreshThatRunsOutOfMemoryKeepsTheListShown) {
    Refresh();
    ASSERT_EQ(ShownNames().size(), 3u);
    // The list's latency test ends first: on a busy machine its word to the window could
    // come after the failure below.
    ASSERT_TRUE(inforView.WaitForCall(kOnNodeListState, kNodeListPinged));
    // Some kilobytes of reply text, megabytes of records.
    dev->SetFault(kNodePath, Fault::Raw(ListOf(4000)));
    plat::LogCapture log;
    {
        const coretest::FailingAllocations failing(256 * 1024);
        Refresh();
        EXPECT_GT(coretest::FailingAllocations::Refused(), 0u);
    }
    EXPECT_EQ(LastNodeListState(), std::make_pair(kNodeListFailed, kTransportError));
    EXPECT_TRUE(log.Contains(L"节点列表读取失败：内存不足"));
    EXPECT_EQ(ShownNames(),
              (std::vector<std::wstring>{L"深圳电信01", L"广州联通02", L"深圳移动03"}));
}

// Memory that runs out while the reply comes in (inside the HTTP library's callback), or while
// its bytes become text, fails the request in the transport: the refresh fails as a failed
// request does, and the log says why.
TEST_F(ReplyBounds, MemoryThatRunsOutInTheTransportFailsTheRequest) {
    const struct {
        const char* name;
        uint64_t bytes;
        // On Windows the allocation that fails is made inside the C++ library's DLL, which
        // allocates with its own operator new, not this binary's.
        bool inTheLibraryOnWindows;
    } cases[] = {
        {"while it comes in", 1 << 20, false},       // the body grows past 256 KiB
        {"while it becomes text", 100 << 10, true},  // the body stays below, its text not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
#ifdef _WIN32
        if (c.inTheLibraryOnWindows)
            continue;
#endif
        dev->SetFault(kNodePath, Fault::Sized(c.bytes));
        plat::LogCapture log;
        {
            const coretest::FailingAllocations failing(256 * 1024);
            Refresh();
            EXPECT_GT(coretest::FailingAllocations::Refused(), 0u);
        }
        EXPECT_EQ(LastNodeListState(), std::make_pair(kNodeListFailed, kTransportError));
        EXPECT_TRUE(log.Contains(L"Not enough memory resources are available"));
    }
}

// A log-in reply without end fails the log-in as a refused connection does (the backup
// address too), and the log says why.
TEST_F(ReplyBounds, ALogInReplyWithoutEndFailsTheLogIn) {
    Core().RegisterView(ViewSlot::kLogin, &loginView);
    dev->SetFault("/api/user/login", Fault::Endless());
    plat::LogCapture log;
    Core().Login(Account(L"demo", L"demo1234"));
    ASSERT_TRUE(loginView.WaitForCall(kOnLoginResult, LOGIN_RESULT_TIMEOUT, 30000));
    EXPECT_TRUE(log.Contains(L"The server's reply is larger than the request accepts"));
}

// Work that throws ends its worker, not the program: the failure is logged and reported, and
// the controller goes on.
TEST_F(ReplyBounds, AWorkerWhoseJobThrowsEndsAloneAndIsReported) {
    CErrorReporter::GetInstance();
    dev->State().ClearErrorReports();
    plat::LogCapture log;
    const plat::ThreadHandle worker =
        Core().StartWorker([]() -> plat::DWORD { throw std::runtime_error("broken reply"); });
    ASSERT_TRUE(worker);
    ASSERT_TRUE(worker.Wait(testsupport::RealMs(testsupport::kRealNetworkMs)));
    EXPECT_EQ(worker.ExitCode(), plat::kThreadExceptionExitCode);
    EXPECT_TRUE(log.Contains(L"线程异常：broken reply"));
    const auto reports = dev->State().ErrorReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].errorCode, 10);
    EXPECT_EQ(reports[0].errorMsg, "线程异常：broken reply");

    Refresh();
    EXPECT_EQ(ShownNames().size(), 3u);
}

// The end of the controller gives a request in progress a short grace, then cuts it short
// instead of waiting for it: here a reply that trickles in for twenty seconds, never idle, at
// a time scale of a quarter, where the grace is 1.25 s and the request's deadline 10 s. Without
// the cut the end would wait for its workers until 3 s before its 10 s bound.
TEST_F(ReplyBounds, TheEndDoesNotWaitForARequestInProgress) {
    const testsupport::NetworkTimeoutsFullyScaled fullyScaled;
    plat::SetTimeScale(0.25);
    dev->SetFault(kNodePath, Fault::Trickle(200, 100));
    plat::LogCapture log;
    const plat::ThreadHandle worker = RefreshOnUiThread();
    ASSERT_TRUE(worker);
    ASSERT_TRUE(dev->Log().WaitFor(kNodePath, 1, std::chrono::seconds(20)));
    plat::Sleep(testsupport::RealMs(500));  // the reply is coming in
    const auto start = std::chrono::steady_clock::now();
    DestroyCore();
    const auto took = std::chrono::steady_clock::now() - start;
    plat::SetTimeScale(0);
    EXPECT_LT(took, std::chrono::seconds(4));
    EXPECT_TRUE(worker.Wait(0));
    EXPECT_TRUE(log.Contains(L"The operation has been canceled"));
}

}  // namespace
