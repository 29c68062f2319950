// The control site's probe responders (what tests under Wine start in the devserver program):
// started in each mode, answering real probes, counted, stopped, and bad posts refused.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "devserver/control_site.h"
#include "platform/net_udp.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "support/devserver_fixture.h"
#include "support/real_time.h"
#include "tests/devserver/raw_client.h"

namespace {

using devtest::ParseJson;

// Drives the control site's probe responders over HTTP posts. Each case starts a responder on its
// own loopback address and the fixed port, then sends it two UDP datagrams from an ephemeral
// socket. It checks how many replies come back, after what delay, with what payload and from which
// port. The responder's counters are then polled until they catch up, read again through the stop
// post, and the stop is checked to have dropped the id and released the address. A second test
// sends malformed or conflicting posts while one responder holds an address, and each must be
// refused without disturbing that responder.
constexpr uint16_t kPort = 8721;

class ControlProbesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Real time is on before the site starts, so delays and receive waits run on the clock;
        // TearDown sets the scale back to 0.
        plat::SetTimeScale(1.0);
        control.Start();
    }
    void TearDown() override { plat::SetTimeScale(0); }

    // The host comes as UTF-8 and is widened, because the raw client takes a wide URL.
    devtest::RawReply Control(const std::string& path, const std::string& json) {
        return devtest::Post(L"http://" + plat::Utf8ToWide(control.Host()) + plat::Utf8ToWide(path),
                             json);
    }
    // A non-200 reply is recorded as a failure with path and body, but the body is still parsed,
    // so the caller goes on with whatever JSON it holds.
    Json::Value ControlJson(const std::string& path, const std::string& json) {
        const devtest::RawReply reply = Control(path, json);
        EXPECT_EQ(reply.status, 200) << path << ": " << reply.body;
        return ParseJson(reply.body);
    }
    // For example, IdBody(3) gives {"id":3}, the body the counts and stop posts take.
    static std::string IdBody(int id) { return "{\"id\":" + std::to_string(id) + "}"; }

    testsupport::DevServer dev;
    // Declared after dev, so it is built after the server it is handed and destroyed before it.
    devserver::ControlSite control{dev.server()};
};

TEST_F(ControlProbesTest, EachModeAnswersRealProbesAndCountsThem) {
    struct Case {
        const char* mode;
        const char* address;  // each case its own address: suites may run side by side
        int delayMs;
        // The mode "once" answers only the first probe and "silent" answers neither.
        int answers;  // to two probes
        // In wrong-port mode the replies come from a port other than the probed one.
        bool fromProbedPort;
    };
    const Case cases[] = {
        {"answer", "127.0.0.61", 0, 2, true},   {"once", "127.0.0.62", 0, 1, true},
        {"silent", "127.0.0.63", 0, 0, true},   {"wrong-port", "127.0.0.64", 0, 2, false},
        {"answer", "127.0.0.65", 150, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.address);
        const Json::Value started = ControlJson(
            "/probe/start", std::string("{\"address\":\"") + c.address +
                                "\",\"port\":" + std::to_string(kPort) + ",\"mode\":\"" + c.mode +
                                "\",\"delay_ms\":" + std::to_string(c.delayMs) + "}");
        ASSERT_TRUE(started["id"].isInt());
        const int id = started["id"].asInt();

        plat::net::UdpSocket socket;
        ASSERT_EQ(socket.Open(), 0u);
        // Port 0 lets the system pick a free sender port.
        ASSERT_EQ(socket.Bind("127.0.0.1", 0), 0u);
        int answers = 0;
        for (int probe = 0; probe < 2; ++probe) {
            // Each probe carries a distinct payload, so an echo of the wrong datagram fails the
            // payload check.
            const std::string datagram = "probe" + std::to_string(probe);
            const auto sent = std::chrono::steady_clock::now();
            ASSERT_EQ(
                socket.SendTo(c.address, kPort, datagram.data(), static_cast<int>(datagram.size())),
                0u);
            char buffer[64];
            int received = 0;
            std::string from;
            uint16_t fromPort = 0;
            // A silent responder is given a short wait; an answer, real time.
            const plat::DWORD wait = c.answers > probe ? testsupport::kRealNetworkMs : 300;
            // A non-zero result means nothing arrived in time and the checks are skipped; that is
            // the expected path for silent probes, and the miss shows in the answers count.
            if (socket.ReceiveFromWithin(wait, buffer, sizeof buffer, &received, &from,
                                         &fromPort) != 0)
                continue;
            ++answers;
            // With a delay of 150 ms, the echo must arrive at least 150 ms after the send.
            EXPECT_GE(std::chrono::steady_clock::now() - sent,
                      std::chrono::milliseconds(c.delayMs));
            EXPECT_EQ(std::string(buffer, static_cast<size_t>(received)), datagram);
            EXPECT_EQ(from, c.address);
            // In wrong-port mode this passes only when the source port differs from the probed
            // one.
            EXPECT_EQ(fromPort == kPort, c.fromProbedPort);
        }
        EXPECT_EQ(answers, c.answers);

        // The responder counts an answer after it went out: the counts may trail what the
        // socket saw for a moment.
        const auto limit = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(testsupport::kRealNetworkMs);
        Json::Value counts = ControlJson("/probe/counts", IdBody(id));
        // Polls every 10 ms until both counts match or the real-network limit passes; the checks
        // after the loop report the last values read.
        while ((counts["received"].asInt() != 2 || counts["answered"].asInt() != c.answers) &&
               std::chrono::steady_clock::now() < limit) {
            plat::Sleep(10);
            counts = ControlJson("/probe/counts", IdBody(id));
        }
        EXPECT_EQ(counts["received"].asInt(), 2);
        EXPECT_EQ(counts["answered"].asInt(), c.answers);
        // The stop gives the final counts and frees the address.
        const Json::Value stopped = ControlJson("/probe/stop", IdBody(id));
        EXPECT_EQ(stopped["received"].asInt(), 2);
        EXPECT_EQ(stopped["answered"].asInt(), c.answers);
        // Once stopped, the id is unknown, so a counts post on it is refused.
        EXPECT_EQ(Control("/probe/counts", IdBody(id)).status, 400);
        plat::net::UdpSocket rebind;
        ASSERT_EQ(rebind.Open(), 0u);
        // The bind succeeds only if the stop released the responder's socket.
        EXPECT_EQ(rebind.Bind(c.address, kPort), 0u);
    }
}

TEST_F(ControlProbesTest, BadPostsAreRefusedWithTheReason) {
    // This responder holds an address for the whole test, so the duplicate start has something to
    // collide with and its counts can show it was left alone.
    const Json::Value held =
        ControlJson("/probe/start", R"({"address":"127.0.0.66","port":8721,"mode":"answer"})");
    struct Case {
        std::string path;
        std::string body;
    };
    const Case cases[] = {
        {"/probe/start", R"({"port":8721,"mode":"answer"})"},                          // no address
        {"/probe/start", R"({"address":"127.0.0.67","port":8721,"mode":"loud"})"},     // mode
        {"/probe/start", R"({"address":"127.0.0.67","port":70000,"mode":"answer"})"},  // port
        {"/probe/start", R"({"address":"127.0.0.67","port":"x","mode":"answer"})"},
        {"/probe/start", R"({"address":"127.0.0.67","port":8721,"mode":"answer","delay_ms":-1})"},
        {"/probe/start", R"({"address":"not an address","port":8721,"mode":"answer"})"},
        // the address and port are taken
        {"/probe/start", R"({"address":"127.0.0.66","port":8721,"mode":"silent"})"},
        {"/probe/counts", R"({"id":999})"},
        {"/probe/counts", R"({})"},
        {"/probe/stop", R"({"id":999})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.body);
        const devtest::RawReply reply = Control(c.path, c.body);
        EXPECT_EQ(reply.status, 400);
        EXPECT_FALSE(reply.body.empty());
    }
    // The refused posts left the running responder alone.
    const Json::Value counts = ControlJson("/probe/counts", IdBody(held["id"].asInt()));
    // Nothing was sent to it, so received stays 0.
    EXPECT_EQ(counts["received"].asInt(), 0);
    ControlJson("/probe/stop", IdBody(held["id"].asInt()));
}

}  // namespace
