// A refusing site ends the connections that clients keep alive (as a server that went down),
// so a client that reuses connections sees the refusal too; a request being answered is still
// answered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "devserver/fault.h"
#include "devserver/handlers/endpoints.h"
#include "platform/net_tcp.h"
#include "platform/thread.h"
#include "support/devserver_fixture.h"
#include "support/real_time.h"

namespace {

constexpr plat::DWORD kWait = testsupport::kRealNetworkMs;

std::string KeptAliveRequest(const std::string& host) {
    return std::string("POST ") + devserver::kPathNotice + " HTTP/1.1\r\nHost: " + host +
           "\r\nContent-Length: 0\r\n\r\n";
}

// One whole reply (its Content-Length's worth of body); "" when the connection ended first.
std::string ReadReply(plat::net::TcpClient& client) {
    std::string reply;
    for (;;) {
        const size_t headerEnd = reply.find("\r\n\r\n");
        if (headerEnd != std::string::npos) {
            const size_t at = reply.find("Content-Length: ");
            const size_t length =
                at == std::string::npos ? 0 : std::strtoul(reply.c_str() + at + 16, nullptr, 10);
            if (reply.size() >= headerEnd + 4 + length)
                return reply;
        }
        char buffer[4096];
        int received = 0;
        if (client.Receive(buffer, sizeof buffer, &received, kWait) != 0 || received == 0)
            return {};
        reply.append(buffer, static_cast<size_t>(received));
    }
}

class SiteRefusal : public ::testing::Test {
protected:
    void SetUp() override { plat::SetTimeScale(1.0); }
    void TearDown() override { plat::SetTimeScale(0); }

    // A connection to the API site that has had one reply and stays open.
    void ConnectKeptAlive(plat::net::TcpClient& client) {
        const std::string host = dev->HostOf(devserver::kSiteApi);
        ASSERT_EQ(client.Connect("127.0.0.1", dev->Port(devserver::kSiteApi), kWait), 0u);
        ASSERT_EQ(client.SendAll(KeptAliveRequest(host), kWait), 0u);
        ASSERT_NE(ReadReply(client).find(" 200 "), std::string::npos);
    }

    testsupport::DevServer dev;
};

TEST_F(SiteRefusal, AnIdleKeptAliveConnectionEnds) {
    plat::net::TcpClient client;
    ConnectKeptAlive(client);
    dev->SetRefusing(devserver::kSiteApi, true);
    char byte = 0;
    int received = -1;
    const plat::DWORD error = client.Receive(&byte, 1, &received, kWait);
    // The end of the stream (or a reset), never a time-out or a byte.
    EXPECT_TRUE(error != 0 ? error != 10060 : received == 0) << error;
    EXPECT_EQ(dev->Log().To(devserver::kPathNotice).size(), 1u);

    // Listening again, the site serves new connections.
    dev->SetRefusing(devserver::kSiteApi, false);
    plat::net::TcpClient again;
    ConnectKeptAlive(again);
}

TEST_F(SiteRefusal, ARequestBeingAnsweredIsAnswered) {
    plat::net::TcpClient client;
    ConnectKeptAlive(client);
    dev->SetFault(devserver::kPathNotice, devserver::Fault::Delay(300));
    ASSERT_EQ(client.SendAll(KeptAliveRequest(dev->HostOf(devserver::kSiteApi)), kWait), 0u);
    ASSERT_TRUE(dev->Log().WaitFor(devserver::kPathNotice, 2, std::chrono::milliseconds(kWait)));
    dev->SetRefusing(devserver::kSiteApi, true);
    EXPECT_NE(ReadReply(client).find(" 200 "), std::string::npos);
    // Then the connection ends.
    char byte = 0;
    int received = -1;
    const plat::DWORD error = client.Receive(&byte, 1, &received, kWait);
    EXPECT_TRUE(error != 0 ? error != 10060 : received == 0) << error;
}

}  // namespace
