// The latency test of one node: the UDP probe against responders on 127.0.0.x:8721, the ICMP
// echo to 127.0.0.1, the reply checks of the ICMP pinger, and the batch scorer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/icmp_ping.h"
#include "core/proxy_node_manage.h"
#include "nodes_support.h"
#include "platform/thread.h"
#include "support/ping_group.h"
#include "support/probe_responder.h"

namespace {

using devserver::ProbeMode;
using devserver::ProbeResponder;

struct ScoreCase {
    const char* name;
    const char* address;  // each case its own address: suites may run side by side
    ProbeMode mode;
    int delayMs;  // per answer
    int quality;
    const wchar_t* loss;
    int minLatency;  // what the answers' delays and the lost answers' waits alone give
};

class LatencyProbe : public ::testing::Test {
protected:
    void SetUp() override { plat::SetTimeScale(1.0); }
    void TearDown() override { plat::SetTimeScale(0); }

    testsupport::DevServer dev;  // runs the responders under Wine
};

TEST_F(LatencyProbe, UdpScoreTable) {
    // latency = elapsed / 3 over both rounds; a lost answer costs one 200 ms wait. The upper
    // bound is the probe's own time seen from outside, so a busy machine cannot fail the test.
    const std::vector<ScoreCase> cases = {
        {"both answers in 90 ms", "127.0.0.21", ProbeMode::kAnswer, 45, 2, L"0%", 29},
        {"one answer", "127.0.0.22", ProbeMode::kAnswerOnce, 0, 1, L"50%", 66},
        {"silent", "127.0.0.23", ProbeMode::kSilent, 0, 0, L"100%", 133},
        // Answers from another port are not the probed node's: they count as lost.
        {"answers from another port", "127.0.0.24", ProbeMode::kWrongPort, 0, 0, L"100%", 133},
    };
    for (const ScoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeResponder responder(c.address, kProbePort, c.mode, c.delayMs);
        responder.Start();
        ProxyNode node;
        node.server_name = L"node";
        node.ping_ip = std::wstring(c.address, c.address + std::strlen(c.address));
        const auto start = std::chrono::steady_clock::now();
        CProxyNodeManage::PingNode(&node, 1);
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();

        EXPECT_EQ(responder.ProbesReceived(), 2);
        EXPECT_EQ(node.quality, c.quality);
        EXPECT_EQ(node.loss, c.loss);
        EXPECT_GE(node.latency, c.minLatency);
        EXPECT_LE(node.latency, elapsed / 3 + 1);
        const int bonus = c.quality == 2 ? 800 : c.quality == 1 ? 100 : 0;
        EXPECT_EQ(node.score, (100 - node.latency) * 8 + bonus);
        if (c.quality == 0) {
            EXPECT_EQ(node.latency_text, L"No Ping");
            EXPECT_LT(node.score, 0);
        } else {
            EXPECT_EQ(node.latency_text, SOUI::SStringW().Format(L"%dms", node.latency));
        }
    }
}

TEST_F(LatencyProbe, NoAddressesMeasureNothing) {
    ProxyNode node;
    CProxyNodeManage::PingNode(&node, 0);
    EXPECT_EQ(node.loss, L"100%");
    EXPECT_EQ(node.latency_text, L"No Ping");
    EXPECT_EQ(node.latency, 0);
    EXPECT_EQ(node.score, 0);
    EXPECT_EQ(node.quality, 0);
}

TEST_F(LatencyProbe, IcmpEchoToLoopback) {
    if (!CIcmpPing().IsReady()) {
        // As root (CI) the ICMP path must run.
        ASSERT_FALSE(testsupport::RunningAsRoot()) << "root, yet no ICMP socket opens";
        GTEST_SKIP() << "neither a raw ICMP socket nor a ping socket is permitted here (needs "
                        "root / CAP_NET_RAW or net.ipv4.ping_group_range)";
    }
    ProxyNode node;
    node.server_ip = L"127.0.0.1";
    const auto start = std::chrono::steady_clock::now();
    CProxyNodeManage::PingNode(&node, 0);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
    EXPECT_EQ(node.quality, 2);
    EXPECT_EQ(node.loss, L"0%");
    EXPECT_GE(node.latency, 0);
    // latency = elapsed * 2 / 3; the echo's own time seen from outside bounds it, so a busy
    // machine (or Wine's socket server) cannot fail the test.
    EXPECT_LE(node.latency, elapsed * 2 / 3 + 1);
    EXPECT_EQ(node.score, (100 - node.latency) * 8 + 800);

    CIcmpPing pinger;
    IcmpReply reply;
    EXPECT_EQ(pinger.PingText("127.0.0.1", &reply), 1);
    EXPECT_EQ(reply.bytes, 32u);
    EXPECT_GT(reply.ttl, 0u);
    EXPECT_EQ(pinger.PingText(nullptr, &reply), 0);
}

// --- ICMP replies ---------------------------------------------------------------------------

// An IPv4 header of `ihl` words followed by an echo message.
std::vector<uint8_t> Packet(int ihl, uint8_t type, uint16_t id, uint16_t seq, size_t icmpBytes) {
    std::vector<uint8_t> packet(static_cast<size_t>(ihl) * 4 + icmpBytes, 0);
    packet[0] = static_cast<uint8_t>(0x40 | ihl);
    packet[8] = 57;  // TTL
    const size_t h = static_cast<size_t>(ihl) * 4;
    if (icmpBytes >= 12) {
        packet[h] = type;
        packet[h + 4] = id & 0xff;
        packet[h + 5] = id >> 8;
        packet[h + 6] = seq & 0xff;
        packet[h + 7] = seq >> 8;
        packet[h + 8] = 100;  // time stamp 100
    }
    return packet;
}

TEST(IcmpReplyCheck, OnlyTheMatchingEchoReplyCounts) {
    struct Case {
        const char* name;
        std::vector<uint8_t> packet;
        bool match;
    };
    const std::vector<Case> cases = {
        {"echo reply", Packet(5, 0, 0x1234, 7, 44), true},
        {"echo reply after IP options", Packet(6, 0, 0x1234, 7, 44), true},
        {"own request looped back", Packet(5, 8, 0x1234, 7, 44), false},
        {"other identifier", Packet(5, 0, 0x4321, 7, 44), false},
        {"other sequence", Packet(5, 0, 0x1234, 8, 44), false},
        {"header words below five", Packet(4, 0, 0x1234, 7, 44), false},
        {"echo header cut short", Packet(5, 0, 0x1234, 7, 11), false},
        {"header longer than the packet", Packet(15, 0, 0x1234, 7, 0), false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An exact-size copy on the heap: a read past its end shows under ASan.
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[c.packet.size() + (c.packet.empty() ? 1 : 0)]);
        std::copy(c.packet.begin(), c.packet.end(), bytes.get());
        IcmpReply reply;
        EXPECT_EQ(CIcmpPing::MatchReply(bytes.get(), static_cast<int>(c.packet.size()), 0x1234, 7,
                                        160, &reply),
                  c.match);
        if (c.match) {
            EXPECT_EQ(reply.sequence, 7);
            EXPECT_EQ(reply.time, 60u);
            EXPECT_EQ(reply.bytes, 32u);
            EXPECT_EQ(reply.ttl, 57u);
        }
    }
}

TEST(IcmpReplyCheck, RequestLayoutAndChecksum) {
    const CIcmpPing::Packet packet = CIcmpPing::BuildRequest(0x1234, 0x0102, 0xA0B0C0D0);
    EXPECT_EQ(packet[0], 8);
    EXPECT_EQ(packet[1], 0);
    EXPECT_EQ(packet[4], 0x34);  // little-endian fields
    EXPECT_EQ(packet[5], 0x12);
    EXPECT_EQ(packet[6], 0x02);
    EXPECT_EQ(packet[7], 0x01);
    EXPECT_EQ(packet[8], 0xD0);
    EXPECT_EQ(packet[11], 0xA0);
    for (size_t i = 12; i < packet.size(); ++i)
        EXPECT_EQ(packet[i], 0);
    // The one's complement sum over every word, checksum included, is all ones.
    uint32_t sum = 0;
    for (size_t i = 0; i < packet.size(); i += 2)
        sum += packet[i] | (packet[i + 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    EXPECT_EQ(sum, 0xffffu);
    // The checksum ignores the checksum field itself: a known vector.
    CIcmpPing::Packet zero{};
    zero[0] = 8;
    EXPECT_EQ(CIcmpPing::Checksum(zero.data()), 0xfff7);
}

}  // namespace
