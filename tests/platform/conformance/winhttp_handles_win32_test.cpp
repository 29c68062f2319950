// The WinHTTP handles of a transfer cut short, by its deadline, a stop of the transfers or a
// download's cancel check: only the thread that runs the transfer closes them, never under a
// call of theirs, and no call reaches them afterwards. The download session's TLS protocols.
#ifdef _WIN32
#include "tests/platform/conformance/winhttp_call_log_win32.h"
// The layer names these itself.
#undef S_OK
#undef S_FALSE

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/http.h"
#include "platform/inet.h"
#include "platform/thread.h"
#include "platform/transfer_stop.h"
#include "tests/platform/conformance/loopback_http.h"

namespace {

using conformance::HttpAnswer;
using conformance::HttpExchange;
using conformance::LoopbackHttp;
using conformance::WinHttpCallLog;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Longest a transfer may take past its cut (a busy machine, Wine): far below the minute each
// one would run on without it.
constexpr auto kPrompt = std::chrono::seconds(15);

// Real time: the deadlines below are a second of the wall clock.
class RealTime : public ::testing::Test {
protected:
    void SetUp() override { plat::SetTimeScale(1); }
    void TearDown() override { plat::SetTimeScale(0); }
};
using HttpHandlesConformance = RealTime;
using InetHandlesConformance = RealTime;

// The log once the transfer returned: a thread other than the owner would still be at the
// handles a little later.
void ExpectOnlyTheOwnerClosedItsHandles(const WinHttpCallLog& log) {
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_GT(log.Opened(), 0);
    EXPECT_EQ(0, log.StillOpen());
    for (const std::string& fault : log.Faults())
        ADD_FAILURE() << fault;
}

// Waits (real time) until the server has the request.
bool AtTheServer(const LoopbackHttp& server) {
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (server.Exchanges().empty() && Clock::now() < until)
        std::this_thread::sleep_for(milliseconds(20));
    return !server.Exchanges().empty();
}

TEST_F(HttpHandlesConformance, ARequestCutShortIsClosedByItsOwnThreadAlone) {
    // A byte every 40 ms without end, or nothing at all for a minute.
    const HttpAnswer trickling{
        {"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", "x"}, 40, true};
    const HttpAnswer silent{{"HTTP/1.1 200 OK\r\n\r\n"}, 60000};
    const struct Row {
        const char* name;
        HttpAnswer answer;
        bool stop;  // a stop of the transfers ends it, else its deadline
        plat::DWORD error;
    } rows[] = {
        {"deadline while the body trickles", trickling, false, plat::kHttpTimeout},
        {"deadline before the head", silent, false, plat::kHttpTimeout},
        {"stop while the body trickles", trickling, true, plat::kHttpOperationCancelled},
        {"stop before the head", silent, true, plat::kHttpOperationCancelled},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoopbackHttp server([&row](const HttpExchange&) { return row.answer; });
        const WinHttpCallLog log;
        ASSERT_TRUE(log.Recording());
        plat::http::Request request;
        ASSERT_EQ(plat::S_OK, request.SetTimeouts(60000, 60000, 60000, 60000));
        if (!row.stop) {
            ASSERT_EQ(plat::S_OK, request.SetDeadline(1000));
        }
        ASSERT_EQ(plat::S_OK, request.Open(L"GET", server.Url("/")));
        std::atomic<plat::HRESULT> result{plat::S_OK};
        std::atomic<bool> done{false};
        const auto start = Clock::now();
        std::thread owner([&] {
            result = request.Send();
            done = true;
        });
        ASSERT_TRUE(AtTheServer(server));
        auto cut = start + milliseconds(1000);
        if (row.stop) {
            std::this_thread::sleep_for(milliseconds(300));
            const plat::TransferStop stop;
            cut = Clock::now();
            while (!done && Clock::now() - cut < std::chrono::seconds(30))
                std::this_thread::sleep_for(milliseconds(10));
        }
        owner.join();
        EXPECT_LT(Clock::now() - cut, kPrompt);
        EXPECT_EQ(plat::HResultFromWin32(row.error), result.load());
        ExpectOnlyTheOwnerClosedItsHandles(log);
    }
}

// The download handles' whole transfer is bounded, its TLS set-up as much as its reads: a
// server that never answers the handshake is left at the deadline or at the cancel.
TEST_F(InetHandlesConformance, ADownloadCutShortIsClosedByItsOwnThreadAlone) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "deadline");
        // Reads the client's hello as the start of a request that never ends.
        LoopbackHttp server([](const HttpExchange&) { return HttpAnswer{}; });
        const WinHttpCallLog log;
        ASSERT_TRUE(log.Recording());
        plat::inet::Session session;
        ASSERT_EQ(0u, session.Open(L"BRIMLA"));
        const auto start = Clock::now();
        auto cut = start + milliseconds(1000);
        std::atomic<bool> cancelled{false};
        std::thread canceller;
        if (cancel) {
            session.SetCancelCheck([&cancelled] { return cancelled.load(); });
            cut = start + milliseconds(500);
            canceller = std::thread([&] {
                std::this_thread::sleep_until(cut);
                cancelled = true;
            });
        } else {
            session.SetDeadline(cut);
        }
        const std::wstring url = L"https" + server.Url("/file").substr(4);
        plat::inet::UrlHandle handle;
        const plat::DWORD error = handle.Open(session, url, plat::inet::kFlagReload);
        const auto end = Clock::now();
        if (canceller.joinable())
            canceller.join();
        EXPECT_EQ(cancel ? plat::inet::kErrorOperationCancelled : plat::kHttpTimeout, error);
        EXPECT_LT(end - cut, kPrompt);
        ExpectOnlyTheOwnerClosedItsHandles(log);
    }
}

// The download session takes the protocols of the request object's sessions: TLS 1.2 and
// newer, nothing older.
TEST_F(InetHandlesConformance, TheDownloadSessionSpeaksTls12AndNewer) {
    const WinHttpCallLog log;
    ASSERT_TRUE(log.Recording());
    plat::inet::Session session;
    ASSERT_EQ(0u, session.Open(L"BRIMLA"));
    plat::inet::UrlHandle handle;
    // Nothing listens there: the session is set up all the same.
    EXPECT_EQ(plat::kHttpCannotConnect,
              handle.Open(session, conformance::ClosedPortUrl("https"), 0));
    const std::vector<DWORD> protocols = log.SessionOptions(WINHTTP_OPTION_SECURE_PROTOCOLS);
    ASSERT_EQ(1u, protocols.size());
    EXPECT_NE(0u, protocols[0] & WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2);
    EXPECT_EQ(0u, protocols[0] &
                      (WINHTTP_FLAG_SECURE_PROTOCOL_SSL2 | WINHTTP_FLAG_SECURE_PROTOCOL_SSL3 |
                       WINHTTP_FLAG_SECURE_PROTOCOL_TLS1 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_1));
}

}  // namespace
#endif
