// UDP and ICMP sockets on loopback: datagrams with their sender, scaled time-outs, error
// numbers, and the echo through whichever ICMP socket the process may open.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/errors.h"
#include "platform/net_icmp.h"
#include "platform/net_udp.h"
#include "platform/thread.h"
#include "support/ping_group.h"

namespace {

using plat::net::IcmpSocket;
using plat::net::UdpSocket;

class NetUdp : public ::testing::Test {
protected:
    void TearDown() override { plat::SetTimeScale(0); }
};

TEST_F(NetUdp, DatagramCarriesItsSender) {
    UdpSocket server;
    ASSERT_EQ(server.Open(), 0u);
    ASSERT_EQ(server.Bind("127.0.0.41", 0), 0u);  // any 127.0.0.x is a loopback address
    const uint16_t port = server.LocalPort();
    ASSERT_NE(port, 0);

    UdpSocket client;
    ASSERT_EQ(client.Open(), 0u);
    ASSERT_EQ(client.Bind("127.0.0.1", 0), 0u);
    ASSERT_EQ(client.SendTo("127.0.0.41", port, "ping", 4), 0u);

    char buffer[16] = {};
    int received = 0;
    std::string from;
    uint16_t fromPort = 0;
    ASSERT_EQ(server.SetReceiveTimeout(1000), 0u);
    ASSERT_EQ(server.ReceiveFrom(buffer, sizeof(buffer), &received, &from, &fromPort), 0u);
    EXPECT_EQ(std::string(buffer, received), "ping");
    EXPECT_EQ(from, "127.0.0.1");
    EXPECT_EQ(fromPort, client.LocalPort());

    // A longer datagram is cut to the buffer.
    ASSERT_EQ(client.SendTo("127.0.0.41", port, "0123456789", 10), 0u);
    ASSERT_EQ(server.ReceiveFrom(buffer, 4, &received), 0u);
    EXPECT_EQ(received, 4);
}

TEST_F(NetUdp, ReceiveTimesOutOnTheScaledClock) {
    plat::SetTimeScale(0.01);
    UdpSocket socket;
    ASSERT_EQ(socket.Open(), 0u);
    ASSERT_EQ(socket.Bind("127.0.0.1", 0), 0u);
    ASSERT_EQ(socket.SetReceiveTimeout(2000), 0u);  // 20 ms of real time
    char buffer[4];
    int received = -1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(socket.ReceiveFrom(buffer, sizeof(buffer), &received), plat::kWsaETimedOut);
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(received, 0);
    EXPECT_GE(spent, std::chrono::milliseconds(15));
    EXPECT_LT(spent, std::chrono::milliseconds(1000));
}

TEST_F(NetUdp, ErrorNumbers) {
    UdpSocket socket;
    char buffer[4];
    int received = 0;
    EXPECT_EQ(socket.SendTo("127.0.0.1", 9, "x", 1), plat::net::kWsaENotSock);
    EXPECT_EQ(socket.ReceiveFrom(buffer, 4, &received), plat::net::kWsaENotSock);
    ASSERT_EQ(socket.Open(), 0u);
    EXPECT_EQ(socket.SendTo("not-an-address", 9, "x", 1), plat::net::kWsaEAddrNotAvail);
    EXPECT_EQ(socket.Bind("127.0.0.1.5", 0), plat::net::kWsaEAddrNotAvail);

    UdpSocket first;
    ASSERT_EQ(first.Open(), 0u);
    ASSERT_EQ(first.Bind("127.0.0.42", 0), 0u);
    EXPECT_EQ(socket.Bind("127.0.0.42", first.LocalPort()), plat::kWsaEAddrInUse);
}

// Sends one echo request to 127.0.0.1 and waits for its reply.
void EchoToLoopback(IcmpSocket& socket) {
    // Echo request: type 8, identifier 0x4242, sequence 1, checksum over the 8 bytes.
    uint8_t request[8] = {8, 0, 0, 0, 0x42, 0x42, 1, 0};
    uint32_t sum = 0;
    for (int i = 0; i < 8; i += 2)
        sum += request[i] | (request[i + 1] << 8);
    sum = (sum >> 16) + (sum & 0xffff);
    const uint16_t checksum = static_cast<uint16_t>(~sum);
    request[2] = checksum & 0xff;
    request[3] = checksum >> 8;
    ASSERT_EQ(socket.SendTo(0x0100007f, request, sizeof(request)), 0u);  // 127.0.0.1

    // The echo reply shows with an IPv4 header first; a raw socket also sees the request.
    bool replied = false;
    for (int i = 0; i < 4 && !replied; ++i) {
        ASSERT_EQ(socket.WaitReadable(1000), 0u);
        int waiting = 0;
        ASSERT_EQ(socket.Available(&waiting), 0u);
        uint8_t packet[256];
        int received = 0;
        ASSERT_EQ(socket.Receive(packet, sizeof(packet), &received), 0u);
        ASSERT_GE(received, 28);
        EXPECT_EQ(waiting, received);
        const int h = (packet[0] & 0x0f) * 4;
        ASSERT_EQ(h, 20);
        replied = packet[h] == 0 && packet[h + 4] == 0x42 && packet[h + 5] == 0x42;
    }
    EXPECT_TRUE(replied);
}

// As root (CI) both echoes must run; elsewhere they are skipped when the system refuses.
TEST(NetIcmp, EchoToLoopback) {
    IcmpSocket socket;
    if (socket.Open() != 0) {
        ASSERT_FALSE(testsupport::RunningAsRoot()) << "root, yet no ICMP socket opens";
        GTEST_SKIP() << "neither a raw ICMP socket nor a ping socket is permitted here (needs "
                        "root / CAP_NET_RAW or net.ipv4.ping_group_range)";
    }
    EchoToLoopback(socket);
}

TEST(NetIcmp, EchoThroughAPingSocket) {
    const testsupport::PingGroupAdmitted admitted;  // root: the range admits our group
    IcmpSocket socket;
    if (socket.OpenPingSocket() != 0) {
        ASSERT_FALSE(testsupport::RunningAsRoot() && admitted.Active())
            << "root admitted the group, yet no ping socket opens";
        GTEST_SKIP() << "ping sockets are not permitted for this group "
                        "(/proc/sys/net/ipv4/ping_group_range"
                     << (testsupport::RunningAsRoot() ? ", which root could not change)" : ")");
    }
    ASSERT_FALSE(socket.IsRaw());
    EchoToLoopback(socket);
}

}  // namespace
