// The push channel's connection: address, open, send, status, close codes, the bounded close
// and stop, send failures.
#include "service/push_channel.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#endif

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "common/service_settings.h"
#include "platform/logger.h"
#include "platform/text.h"
#include "tests/service/push_fixture.h"
#ifdef _WIN32
#include "support/silent_listener.h"
#endif

namespace {

using pushtest::PushTest;
using pushtest::WaitUntil;
using Clock = std::chrono::steady_clock;

#ifdef _WIN32
using testsupport::SilentListener;

// On Windows the closed port comes from the support helper; UnreachableServerGivesFailed only
// needs a connect to it to end in "Failed".
uint16_t ClosedPort() {
    return testsupport::ClosedLoopbackPort();
}
#else
using tcp = boost::asio::ip::tcp;

// A loopback TCP listener that never accepts: connects complete in the kernel, the WebSocket
// handshake is never answered.
class SilentListener {
public:
    // Port 0 lets the kernel pick a free loopback port, and the acceptor opens, binds and listens
    // at once. m_io is never run, so no accept is posted: a client's TCP connect completes, but no
    // WebSocket handshake reply ever comes.
    SilentListener()
        : m_acceptor(m_io, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)) {}
    uint16_t port() const { return m_acceptor.local_endpoint().port(); }

private:
    // m_io is declared before m_acceptor because members are built in declaration order and the
    // acceptor is constructed on it.
    boost::asio::io_context m_io;
    tcp::acceptor m_acceptor;
};

// A loopback port with nothing listening on it.
uint16_t ClosedPort() {
    // The acceptor binds a free port and reads its number. It is destroyed on return, so the port
    // has nothing listening and a connect to it is refused unless another socket takes the port in
    // between.
    boost::asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
    return acceptor.local_endpoint().port();
}
#endif

std::string Address(uint16_t port) {
    return "ws://127.0.0.1:" + std::to_string(port);
}

using PushChannel = PushTest;

// With the fixture's settings the address points at the test push server, and with
// default-constructed settings it uses the default host and port. The fixture's settings are
// restored at the end so later calls still reach the test server.
TEST_F(PushChannel, AddressIsBuiltFromTheServiceSettings) {
    EXPECT_EQ(PushAddress(), Address(push().port()));
    SetServiceSettings(ServiceSettings{});
    EXPECT_EQ(PushAddress(), "ws://push.brimla.example:8080");
    SetServiceSettings(dev.settings());
}

TEST_F(PushChannel, OpensAndSendsTextFramesAsGiven) {
    plat::LogCapture log;
    StartAndOpen();
    EXPECT_TRUE(PushIsOpen());
    // After connecting, the status is logged with its name following the prefix.
    EXPECT_TRUE(log.Contains(L"打印链接状态：Open"));

    // Tabs, newlines and raw UTF-8 bytes must reach the server unchanged, in order, over the
    // single accepted connection.
    const std::string online = "{\n\t\"action\" : \"online\",\n\t\"method\" : \"user\"\n}\n";
    const std::string utf8 = "{\"title\":\"\xE5\x85\xAC\xE5\x91\x8A\"}";
    EXPECT_TRUE(PushSend(online));
    EXPECT_TRUE(PushSend(utf8));
    ASSERT_TRUE(push().WaitForReceived(2));
    EXPECT_EQ(push().Received(), (pushtest::Frames{online, utf8}));
    EXPECT_EQ(push().Accepted(), 1);
}

TEST_F(PushChannel, NothingHappensBeforeAConnection) {
    plat::LogCapture log;
    // Not started: nothing connects, and closing or stopping does nothing.
    EXPECT_EQ(PushConnect(Address(push().port())), -1);
    // Before PushStart, connect returns -1 and none of the following calls has any effect.
    EXPECT_FALSE(PushIsOpen());
    PushCloseIfOpen();
    PushClose("bye");
    PushStop();

    // Started, no connection yet.
    PushStart();
    // Once started but not connected, the status reads as an empty string, and the status line is
    // still logged.
    EXPECT_EQ(PushStatus(), "");
    EXPECT_FALSE(PushIsOpen());
    EXPECT_TRUE(log.Contains(L"打印链接状态："));
    std::string message = "untouched";
    // When nothing is kept, PushFirstMessage returns false and leaves its out-parameter as it was.
    EXPECT_FALSE(PushFirstMessage(message));
    EXPECT_EQ(message, "untouched");
    PushCloseIfOpen();
    PushStop();
    // None of these calls reached the server.
    EXPECT_EQ(push().Accepted(), 0);
}

TEST_F(PushChannel, RefusedAddressKeepsTheCurrentRecord) {
    StartAndOpen();
    // Each address is refused before any connect is attempted: text that is not a URI, a non-ws
    // scheme, a port above 65535, and wss. The open connection is left untouched and still carries
    // a send afterwards.
    for (const char* address :
         {"not a uri", "ftp://127.0.0.1:80", "ws://127.0.0.1:99999", "wss://127.0.0.1:8080"}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(PushConnect(address), -1);
        EXPECT_EQ(PushStatus(), "Open");
    }
    EXPECT_TRUE(PushSend("still here"));
    EXPECT_TRUE(push().WaitForReceived(1));
}

TEST_F(PushChannel, UnreachableServerGivesFailed) {
    PushStart();
    // A return of 0 means the connect was started; its outcome arrives later as a status change.
    ASSERT_EQ(PushConnect(Address(ClosedPort())), 0);
    // A refused loopback connect may already have failed by the time the status is read.
    const std::string first = PushStatus();
    EXPECT_TRUE(first == "Connecting" || first == "Failed") << first;
    EXPECT_TRUE(WaitForStatus("Failed")) << PushStatus();
    EXPECT_FALSE(PushIsOpen());
}

TEST_F(PushChannel, ServerDropIsSeenAsClosedAndASendThenReports132) {
    plat::LogCapture log;
    StartAndOpen();
    // The server side drops the connection. The client only learns of this asynchronously, so the
    // test waits for "Closed" rather than reading the status at once.
    push().Drop();
    ASSERT_TRUE(WaitForStatus("Closed")) << PushStatus();
    EXPECT_FALSE(PushIsOpen());

    // A send on a closed connection fails and files exactly one report. It has code 132, a message
    // made of the prefix, a number, a comma and text, and an empty memo. The same text is logged,
    // and the server receives nothing.
    EXPECT_FALSE(PushSend("{\"method\":\"ping\"}"));
    const auto reports = dev->State().ErrorReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].errorCode, 132);
    EXPECT_TRUE(std::regex_match(reports[0].errorMsg, std::regex("错误码：[0-9]+,.+")))
        << reports[0].errorMsg;
    EXPECT_EQ(reports[0].memo, "");
    EXPECT_TRUE(log.Contains(L"websocket错误：错误码："));
    EXPECT_TRUE(push().Received().empty());
}

TEST_F(PushChannel, SendWithoutAConnectionReports132) {
    EXPECT_FALSE(PushSend("{}"));  // not started
    PushStart();
    EXPECT_FALSE(PushSend("{}"));  // no connection yet
    const auto reports = dev->State().ErrorReports();
    // Each of the two failed sends files its own code 132 report; rfind(prefix, 0) == 0 checks
    // that the message starts with the prefix.
    ASSERT_EQ(reports.size(), 2u);
    for (const auto& report : reports) {
        EXPECT_EQ(report.errorCode, 132);
        EXPECT_EQ(report.errorMsg.rfind("错误码：", 0), 0u) << report.errorMsg;
    }
}

TEST_F(PushChannel, CloseSends1000AndStopSends1001OnlyWhenOpen) {
    StartAndOpen();
    // Closing an open connection sends close code 1000.
    PushCloseIfOpen();
    ASSERT_TRUE(push().WaitForCloseCodes(1));
    EXPECT_TRUE(WaitForStatus("Closed")) << PushStatus();
    // The status is already Closed here, so no second close code is sent; the two-code list
    // checked below confirms this.
    PushCloseIfOpen();  // closed: nothing more is sent

    // A second connection on the same client replaces the record.
    ASSERT_EQ(PushConnect(PushAddress()), 0);
    ASSERT_TRUE(WaitForStatus("Open")) << PushStatus();
    // A stop on an open connection sends 1001.
    PushStop();
    ASSERT_TRUE(push().WaitForCloseCodes(2));
    EXPECT_EQ(push().CloseCodes(), (std::vector<int>{1000, 1001}));
    // Two accepted connections show that the reconnect opened a new one on the same client.
    EXPECT_EQ(push().Accepted(), 2);

    // A stop while the record is closed sends nothing.
    StartAndOpen();
    PushClose("bye");
    ASSERT_TRUE(WaitForStatus("Closed")) << PushStatus();
    PushStop();
    // The 50 ms gives any unwanted close code time to arrive. The list must end with the 1000 from
    // PushClose and contain no further 1001.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(push().CloseCodes(), (std::vector<int>{1000, 1001, 1000}));
}

TEST_F(PushChannel, CloseAndWaitReturnsOnceClosed) {
    plat::LogCapture log;
    StartAndOpen();
    // PushCloseAndWait returns true once the status reaches Closed before its tries run out; the
    // time-out line is then not logged.
    EXPECT_TRUE(PushCloseAndWait());
    EXPECT_EQ(PushStatus(), "Closed");
    EXPECT_FALSE(log.Contains(L"websocket关闭3s超时"));
    EXPECT_EQ(push().CloseCodes(), (std::vector<int>{1000}));
}

TEST_F(PushChannel, CloseAndWaitGivesUpOnAServerThatIgnoresTheClose) {
    // A deaf server never answers the close, so the status stays Open throughout.
    push().SetDeaf(true);
    StartAndOpen();
    // Waits and ticks are scaled by 0.01 from here on, so 2100 ticks of trying pass in about 21 ms
    // of real time.
    plat::SetTimeScale(0.01);
    plat::LogCapture log;
    const uint64_t start = plat::GetTickCount64();
    EXPECT_FALSE(PushCloseAndWait());
    EXPECT_GE(plat::GetTickCount64() - start, 2100u);  // 21 tries of 100 ms
    // The time-out is logged exactly once for the single give-up.
    EXPECT_EQ(log.Count(L"websocket关闭3s超时"), 1u);
    EXPECT_EQ(PushStatus(), "Open");

    // The stop does not wait for the library's close handshake time-out (5 s).
    const auto stopStart = Clock::now();
    PushStop();
    // Measured in real time, the stop must return well before the library's 5 s close time-out
    // although the server never answers.
    EXPECT_LT(Clock::now() - stopStart, std::chrono::seconds(2));
}

TEST_F(PushChannel, StopWhileTheHandshakeHangsIsBounded) {
    SilentListener silent;
    PushStart();
    ASSERT_EQ(PushConnect(Address(silent.port())), 0);
    // The 50 ms lets the TCP connect complete. The listener never answers the handshake, so the
    // status stays "Connecting".
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(PushStatus(), "Connecting");
    plat::SetTimeScale(0.01);
    const auto start = Clock::now();
    PushStop();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));

    // The client starts afresh.
    plat::SetTimeScale(0);
    // The stopped client can be started and connected to the real push server again.
    StartAndOpen();
}

}  // namespace
