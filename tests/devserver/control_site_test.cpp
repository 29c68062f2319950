// The control site that drives a devserver run as a program (tests under Wine), against an
// in-process server: what it sets shows in the service's replies, what it reads matches.
#include "devserver/control_site.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <string>

#include "devserver/handlers/endpoints.h"
#include "devserver/hex_bytes.h"
#include "platform/text.h"
#include "support/devserver_fixture.h"
#include "tests/devserver/raw_client.h"

namespace {

using devtest::ParseJson;

// Tests the control site against an in-process devserver, checking each post's effect through the
// service's replies, its state object or a WebSocket client of its push server. Bytes travel as
// hex, so values go out through ToHex and come back through FromHex, which returns an optional.
// Separate tests cover faults, the request log, sessions, error reports, the data set, refusing
// listeners, push frames and connections, stop, and malformed posts. HexBytes checks the encoding
// itself. SetUp starts the control site over the fixture's server, which is built first as the
// earlier member.
class ControlSiteTest : public ::testing::Test {
protected:
    void SetUp() override { control.Start(); }

    // A post to the control site; the reply as sent.
    devtest::RawReply Control(const std::string& path, const std::string& json = "") {
        // Returns the raw reply whatever its status, so the refusal tests can read both status and
        // body.
        return devtest::PostControl(control.Host(), path, json);
    }
    Json::Value ControlJson(const std::string& path, const std::string& json = "") {
        return devtest::PostControlJson(control.Host(), path, json);
    }
    devtest::RawReply Notice(const std::string& body = "") {
        // With no body it serves as a probe of whatever fault is set on the notice path.
        return devtest::Post(dev.ApiUrl(devserver::kPathNotice), body);
    }

    testsupport::DevServer dev;
    devserver::ControlSite control{dev.server()};
};

TEST_F(ControlSiteTest, FaultsSetThereShapeTheRepliesUntilCleared) {
    struct Case {
        const char* name;
        std::string fault;  // the body of /fault without the path
        long status;
        std::string body;  // "" = the handler's own
    };
    // The raw hex in the second case turns into the expected body bytes, including the non-UTF-8
    // last byte. The third case leaves the body unchecked and compares only the status.
    const Case cases[] = {
        {"status", R"("status":503)", 503, ""},
        {"raw bytes", R"("raw":"6869ff")", 200, "hi\xff"},
        {"headers too", R"("status":404,"raw":"","headers":[["X-Test","1"]])", 404, ""},
    };
    // This path member, naming the notice endpoint, is shared by every fault post below.
    const std::string path = std::string("\"path\":\"") + devserver::kPathNotice + "\"";
    // The unfaulted body is taken before any fault, so the final clear-all can be shown to restore
    // it.
    const std::string plain = Notice().body;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The body joins the path member with the case's members, for example
        // {"path":...,"status":503}.
        ControlJson("/fault", "{" + path + "," + c.fault + "}");
        const devtest::RawReply faulted = Notice();
        EXPECT_EQ(faulted.status, c.status);
        if (!c.body.empty()) {
            EXPECT_EQ(faulted.body, c.body);
        }
        // Each case clears its own fault, so the 200 here shows the clear took and the next case
        // starts unfaulted.
        ControlJson("/fault/clear", "{" + path + "}");
        EXPECT_EQ(Notice().status, 200);
    }
    // A fault for some requests only, and one cleared with every other.
    ControlJson("/fault", "{" + path + R"(,"status":500,"times":1})");
    EXPECT_EQ(Notice().status, 500);
    EXPECT_EQ(Notice().status, 200);
    ControlJson("/fault", "{" + path + R"(,"drop":true})");
    // A clear with no body removes every fault, including the drop just set.
    ControlJson("/fault/clear");
    EXPECT_EQ(Notice().body, plain);
}

TEST_F(ControlSiteTest, TheLogGivesEveryRequestsBytesAndFiltersByPath) {
    // The length of 16 keeps the embedded zero byte and what follows it. The invalid UTF-8 pair
    // means only byte-exact hex in the log can reproduce the body.
    const std::string body("a=b%20c&bin=\xc3\x28\x00!", 16);
    Notice(body);
    // A request to another endpoint, so the unfiltered log holds two entries and the path filter
    // must exclude one.
    devtest::Get(dev.PublicIpUrlW());

    const Json::Value all = ControlJson("/log");
    ASSERT_EQ(all["requests"].size(), 2u);
    const Json::Value notices =
        ControlJson("/log", std::string(R"({"path":")") + devserver::kPathNotice + "\"}");
    ASSERT_EQ(notices["requests"].size(), 1u);
    const Json::Value& logged = notices["requests"][0];
    EXPECT_EQ(logged["site"].asString(), "api");
    EXPECT_EQ(logged["method"].asString(), "POST");
    // Path and body are logged as hex of the raw bytes.
    EXPECT_EQ(devserver::FromHex(logged["path"].asString()), devserver::kPathNotice);
    EXPECT_EQ(devserver::FromHex(logged["body"].asString()), body);

    ControlJson("/log/clear");
    EXPECT_EQ(ControlJson("/log")["requests"].size(), 0u);
    // With the log cleared, waiting 10 ms for one notice times out and reports ok as false.
    const Json::Value waited =
        ControlJson("/log/wait", std::string(R"({"path":")") + devserver::kPathNotice +
                                     R"(","count":1,"timeout_ms":10})");
    EXPECT_FALSE(waited["ok"].asBool());
}

TEST_F(ControlSiteTest, SessionsAndReportsAreTheServersOwn) {
    const std::string token =
        ControlJson("/session/open", R"({"user":"demo","device":"m1"})")["token"].asString();
    ASSERT_FALSE(token.empty());
    // The token returned by the control site is found in the server's own session state.
    const auto session = dev->State().FindSession(token);
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->username, "demo");

    const Json::Value found = ControlJson("/session/find", "{\"token\":\"" + token + "\"}");
    EXPECT_TRUE(found["found"].asBool());
    // The device was posted as plain text and comes back hex-encoded.
    EXPECT_EQ(devserver::FromHex(found["device"].asString()), "m1");
    EXPECT_FALSE(ControlJson("/session/find", R"({"token":"nope"})")["found"].asBool());

    devserver::ErrorReport report;
    report.errorCode = 134;
    report.errorMsg = "接口访问 异常";
    // The report is added straight into state, so the control site can only list it by reading
    // that same state.
    dev->State().AddErrorReport(report);
    const Json::Value reports = ControlJson("/error-reports")["reports"];
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["error_code"].asInt(), 134);
    EXPECT_EQ(devserver::FromHex(reports[0]["error_msg"].asString()), report.errorMsg);
    ControlJson("/error-reports/clear");
    EXPECT_TRUE(dev->State().ErrorReports().empty());
}

TEST_F(ControlSiteTest, TheDataSetIsReadAndReplacedWhole) {
    const auto text = devserver::FromHex(ControlJson("/data")["set"].asString());
    ASSERT_TRUE(text.has_value());
    devserver::DataSet data = devserver::DataSet::FromJson(*text);
    EXPECT_EQ(data.nodes.size(), dev->State().Data().nodes.size());

    data.public_ip.ip = "1.0.1.9";
    data.nodes.resize(1);
    // The whole set is replaced: both the changed ip and the node list cut to one show in state.
    ControlJson("/data/set", "{\"set\":\"" + devserver::ToHex(data.ToJson()) + "\"}");
    EXPECT_EQ(dev->State().Data().public_ip.ip, "1.0.1.9");
    EXPECT_EQ(dev->State().Data().nodes.size(), 1u);

    // A set left inconsistent is taken as it is (as a change in the server's process would
    // leave it); a malformed entry is refused and the set in force kept.
    data.nodes[0].area_id = "no-such-city";
    ControlJson("/data/set", "{\"set\":\"" + devserver::ToHex(data.ToJson()) + "\"}");
    EXPECT_EQ(dev->State().Data().nodes[0].area_id, "no-such-city");
    const devtest::RawReply bad =
        Control("/data/set", "{\"set\":\"" + devserver::ToHex(R"({"nodes":[{"id":1}]})") + "\"}");
    EXPECT_EQ(bad.status, 400);
    EXPECT_NE(bad.body.find("nodes[0]"), std::string::npos) << bad.body;
    // "abc" is not valid hex (odd length), so the post is refused; the checks after show that
    // neither refusal replaced the set.
    EXPECT_EQ(Control("/data/set", R"({"set":"abc"})").status, 400);
    EXPECT_EQ(dev->State().Data().nodes.size(), 1u);
    EXPECT_EQ(dev->State().Data().nodes[0].area_id, "no-such-city");
}

TEST_F(ControlSiteTest, RefusingASiteClosesItsListener) {
    // While refusing, the API listener is closed, so the notice fails at the transport (hr) rather
    // than with a status.
    ControlJson("/refusing", R"({"site":"api","refusing":true})");
    EXPECT_TRUE(plat::http::Failed(Notice().hr));
    ControlJson("/refusing", R"({"site":"api","refusing":false})");
    EXPECT_EQ(Notice().status, 200);
}

TEST_F(ControlSiteTest, PushFramesAreSentAndReceivedThere) {
    EXPECT_EQ(ControlJson("/push/received")["frames"].size(), 0u);
    ControlJson("/push/text", "{\"frame\":\"" + devserver::ToHex("{\"a\":1}") + "\"}");
    // "xyz" is not hex, so the text push is refused.
    EXPECT_EQ(Control("/push/text", R"({"frame":"xyz"})").status, 400);
}

// A WebSocket client of the push server, blocking.
class PushClient {
public:
    // Connecting and the handshake both block and throw on failure, so a constructed client has
    // finished its handshake.
    explicit PushClient(uint16_t port) : m_ws(m_io) {
        const boost::asio::ip::tcp::endpoint server(boost::asio::ip::make_address("127.0.0.1"),
                                                    port);
        m_ws.next_layer().connect(server);
        m_ws.handshake("127.0.0.1", "/");
    }
    void Send(const std::string& text) { m_ws.write(boost::asio::buffer(text)); }
    void Close(uint16_t code) { m_ws.close(boost::beast::websocket::close_reason(code)); }
    // The next frame (binary or text); false when the connection ended.
    bool Read(std::string* frame) {
        boost::beast::flat_buffer buffer;
        boost::beast::error_code ec;
        // The error-code overload turns a closed or dropped connection into false instead of an
        // exception.
        m_ws.read(buffer, ec);
        if (ec)
            return false;
        *frame = boost::beast::buffers_to_string(buffer.data());
        return true;
    }

private:
    boost::asio::io_context m_io;
    // Built from m_io, which is declared first and so exists before it.
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> m_ws;
};

TEST_F(ControlSiteTest, PushConnectionsAreCountedWaitedForAndDropped) {
    // Asks the site to wait until the named counter reaches count within ms, and returns the
    // reply's ok flag.
    const auto wait = [&](const char* what, int count, int ms) {
        return ControlJson("/push/wait", std::string(R"({"what":")") + what + R"(","count":)" +
                                             std::to_string(count) + R"(,"timeout_ms":)" +
                                             std::to_string(ms) + "}")["ok"]
            .asBool();
    };
    // With no client yet, waiting 10 ms for one open connection fails.
    EXPECT_FALSE(wait("open", 1, 10));
    PushClient first(dev->PushPort());
    ASSERT_TRUE(wait("open", 1, 10000));
    ASSERT_TRUE(wait("accepted", 1, 10000));
    first.Send("hello");
    ASSERT_TRUE(wait("received", 1, 10000));
    EXPECT_EQ(devserver::FromHex(ControlJson("/push/received")["frames"][0].asString()), "hello");

    const std::string bytes("\x01\x00\xAB", 3);
    // The bytes include a zero byte and must arrive unchanged as a binary frame.
    ControlJson("/push/binary", "{\"bytes\":\"" + devserver::ToHex(bytes) + "\"}");
    std::string frame;
    ASSERT_TRUE(first.Read(&frame));
    EXPECT_EQ(frame, bytes);

    // A client closes with its code; a deaf server leaves the next one's frames unread.
    first.Close(1001);
    ASSERT_TRUE(wait("close-codes", 1, 10000));
    ControlJson("/push/deaf", R"({"deaf":true})");
    PushClient second(dev->PushPort());
    ASSERT_TRUE(wait("accepted", 2, 10000));
    second.Send("unread");
    // The server is deaf, so the second client's frame is not counted and received stays at 1
    // through the 100 ms wait.
    EXPECT_FALSE(wait("received", 2, 100));
    Json::Value state = ControlJson("/push/state");
    EXPECT_EQ(state["accepted"].asInt(), 2);
    // The first client closed and the second is still open.
    EXPECT_EQ(state["open"].asInt(), 1);
    ASSERT_EQ(state["close_codes"].size(), 1u);
    EXPECT_EQ(state["close_codes"][0].asInt(), 1001);

    // A drop ends the connection without a close frame.
    ControlJson("/push/drop");
    // The drop ends the second connection, so the client's read fails; no close code is added.
    EXPECT_FALSE(second.Read(&frame));
    state = ControlJson("/push/state");
    EXPECT_EQ(state["open"].asInt(), 0);
    EXPECT_EQ(state["close_codes"].size(), 1u);
}

TEST_F(ControlSiteTest, StopEndsTheServiceAndKeepsTheControlSite) {
    const std::wstring notice = dev.ApiUrl(devserver::kPathNotice);
    // After stop the notice post fails at the transport, while the control site keeps answering.
    ControlJson("/stop");
    EXPECT_TRUE(plat::http::Failed(devtest::Post(notice, "").hr));
    // The failed post left no entry in the log.
    EXPECT_EQ(ControlJson("/log")["requests"].size(), 0u);
}

TEST_F(ControlSiteTest, BadRequestsAreRefusedWithTheReason) {
    struct Case {
        std::string path;
        std::string body;
        long status;
    };
    // Every refusal is 400 with a reason, except an unknown control path, which is 404.
    const Case cases[] = {
        {"/fault", "{", 400},                                     // no JSON
        {"/fault", "[1]", 400},                                   // no object
        {"/fault", R"({"path":1})", 400},                         // path no string
        {"/fault", R"({"path":"/x","body":"odd"})", 400},         // unknown body fault
        {"/fault", R"({"path":"/x","raw":"abc"})", 400},          // raw no hex
        {"/refusing", R"({"site":"ftp","refusing":true})", 400},  // no such site
        {"/nothing", "{}", 404},

        {"/push/binary", R"({"bytes":"abc"})", 400},  // no hex
        {"/push/deaf", R"({"deaf":"yes"})", 400},     // no flag
        // nothing of that name to wait for, a negative count, no limit
        {"/push/wait", R"({"what":"frames","count":1,"timeout_ms":1})", 400},
        {"/push/wait", R"({"what":"open","count":-1,"timeout_ms":1})", 400},
        {"/push/wait", R"({"what":"open","count":1})", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.body);
        const devtest::RawReply reply = Control(c.path, c.body);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_FALSE(reply.body.empty());
    }
    // None of the refused fault posts took effect.
    EXPECT_EQ(Notice().status, 200);  // nothing was set
}

TEST(HexBytes, RoundTripAndBadText) {
    const std::string bytes(
        "\x00\x7f\x80\xff"
        "A",
        5);
    EXPECT_EQ(devserver::ToHex(bytes), "007f80ff41");
    // Upper- and lower-case digits both decode.
    EXPECT_EQ(devserver::FromHex("007F80ff41"), bytes);
    EXPECT_EQ(devserver::FromHex(""), "");
    // Both an odd length and a non-hex digit give nullopt, while empty text gives empty bytes.
    EXPECT_EQ(devserver::FromHex("abc"), std::nullopt);
    EXPECT_EQ(devserver::FromHex("zz"), std::nullopt);
}

}  // namespace
