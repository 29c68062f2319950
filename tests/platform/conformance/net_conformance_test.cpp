// Sockets on the loopback address: the BSD sockets here, Winsock there.
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/net_addr.h"
#include "platform/net_tcp.h"
#include "platform/net_udp.h"
#include "tests/platform/conformance/conformance.h"

namespace {

namespace net = plat::net;
using NetConformance = conformance::Conformance;

// Valid dotted quads must give 1 from InetPton4 and return as the same text from InetNtop4; each
// invalid one must give 0.
TEST_F(NetConformance, AddressText) {
    struct Row {
        const char* text;
        bool ok;
        uint32_t value;  // as in memory, network order
    };
    const std::vector<Row> rows = {
        {"127.0.0.1", true, 0x0100007F}, {"10.1.2.3", true, 0x0302010A},
        {"256.1.1.1", false, 0},         {"1.2.3", false, 0},
        {"a.b.c.d", false, 0},           {"", false, 0},
    };
    for (const auto& row : rows) {
        uint32_t value = 0;
        EXPECT_EQ(row.ok ? 1 : 0, net::InetPton4(row.text, &value)) << row.text;
        if (row.ok) {
            EXPECT_EQ(row.value, value) << row.text;
            EXPECT_EQ(row.text, net::InetNtop4(value));
        }
    }
    std::string address;
    EXPECT_EQ(0u, net::ResolveIPv4("127.0.0.1", &address));
    EXPECT_EQ("127.0.0.1", address);
}

TEST_F(NetConformance, UdpOnLoopback) {
    net::UdpSocket server;
    net::UdpSocket client;
    ASSERT_EQ(0u, server.Open());
    // Port 0 lets the system choose a port, and LocalPort reads it back, so it must be nonzero.
    ASSERT_EQ(0u, server.Bind("127.0.0.1", 0));
    const uint16_t port = server.LocalPort();
    ASSERT_NE(0, port);
    ASSERT_EQ(0u, client.Open());
    EXPECT_EQ(net::kWsaEAddrNotAvail, client.SendTo("not-an-address", port, "x", 1));
    ASSERT_EQ(0u, client.SendTo("127.0.0.1", port, "hello", 5));

    char buf[3];
    int got = 0;
    std::string from;
    uint16_t fromPort = 0;
    // A longer datagram is cut to the buffer.
    ASSERT_EQ(0u, server.ReceiveFromWithin(100000, buf, sizeof buf, &got, &from, &fromPort));
    // got is 3: only the first three bytes of "hello" fit the buffer.
    EXPECT_EQ("hel", std::string(buf, got));
    EXPECT_EQ("127.0.0.1", from);
    EXPECT_EQ(client.LocalPort(), fromPort);

    ASSERT_EQ(0u, server.SetReceiveTimeout(1000));
    // No second datagram was sent, so this receive can only time out.
    EXPECT_EQ(plat::kWsaETimedOut, server.ReceiveFrom(buf, sizeof buf, &got));

    server.Close();
    // Once the socket is closed, calls on it report kWsaENotSock.
    EXPECT_EQ(net::kWsaENotSock, server.ReceiveFrom(buf, sizeof buf, &got));
}

// A datagram to a closed port brings no error to the next receive: it times out.
TEST_F(NetConformance, UdpClosedPortTimesOut) {
    net::UdpSocket closed;
    ASSERT_EQ(0u, closed.Open());
    ASSERT_EQ(0u, closed.Bind("127.0.0.1", 0));
    const uint16_t port = closed.LocalPort();
    // The port is released before the probe sends, so nothing is bound there.
    closed.Close();

    net::UdpSocket probe;
    ASSERT_EQ(0u, probe.Open());
    ASSERT_EQ(0u, probe.SendTo("127.0.0.1", port, "ping", 4));
    char buf[16];
    int got = 0;
    EXPECT_EQ(plat::kWsaETimedOut, probe.ReceiveFromWithin(3000, buf, sizeof buf, &got));
}

TEST_F(NetConformance, TcpRefusedAndUnconnected) {
    net::UdpSocket reserve;  // a port number nobody listens on with TCP
    ASSERT_EQ(0u, reserve.Open());
    ASSERT_EQ(0u, reserve.Bind("127.0.0.1", 0));
    net::TcpClient client;
    // The UDP bind holds the port number with no TCP listener, so the connect is refused, the
    // client is left closed, and Receive and SendAll both report kWsaENotConn.
    EXPECT_EQ(plat::kWsaEConnRefused, client.Connect("127.0.0.1", reserve.LocalPort(), 500000));
    EXPECT_FALSE(client.IsOpen());
    int got = 0;
    char buf[4];
    EXPECT_EQ(net::kWsaENotConn, client.Receive(buf, sizeof buf, &got, 0));
    EXPECT_EQ(net::kWsaENotConn, client.SendAll("x", 0));
}

}  // namespace
