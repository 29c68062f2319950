/*
 * Drives TcpClient over loopback against a plain-socket Listener. The tests cover connecting,
 * sending, reading until the peer closes, resolving names, error results in Winsock numbering, a
 * receive time-out on the scaled clock, and sending to a peer that has reset. TearDown sets the
 * time scale back to 0 after each test, so one test's scaled clock never carries into the next.
 */
#include "platform/net_tcp.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "platform/thread.h"
#include "support/real_time.h"

namespace {

using plat::net::TcpClient;

// A listening socket on 127.0.0.1 with an ephemeral port.
class Listener {
public:
    // Binding port 0 lets the kernel pick a free port, and getsockname reads it back.
    explicit Listener(int backlog = 8) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        EXPECT_EQ(::listen(m_fd, backlog), 0);
        socklen_t length = sizeof(addr);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &length);
        m_port = ntohs(addr.sin_port);
    }
    ~Listener() { Close(); }
    // Setting the descriptor to -1 keeps the destructor from closing it a second time after an
    // explicit Close.
    void Close() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    // The accepted descriptor belongs to the caller, who must close it.
    int Accept() { return ::accept(m_fd, nullptr, nullptr); }
    uint16_t Port() const { return m_port; }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

// The 7-byte buffer forces many Receive calls, so the 5015-byte reply tests appending across
// partial reads. The loop ends on an error or on n == 0, the peer's close. It returns what it has
// read so far and reports the error through *error.
std::string ReadAll(TcpClient& client, plat::DWORD* error) {
    std::string all;
    char buffer[7];
    for (;;) {
        int n = 0;
        *error = client.Receive(buffer, sizeof(buffer), &n, 5000);
        if (*error != 0 || n == 0) {
            return all;
        }
        all.append(buffer, n);
    }
}

class NetTcpTest : public ::testing::Test {
protected:
    void TearDown() override { plat::SetTimeScale(0); }
};

TEST_F(NetTcpTest, ExchangesBytesUntilThePeerCloses) {
    Listener listener;
    std::string seen;
    std::thread server([&] {
        const int fd = listener.Accept();
        char buffer[64];
        std::string request;
        // Reads until a newline arrives; a failed read or a peer close also ends the loop.
        while (request.find('\n') == std::string::npos) {
            const ssize_t n = ::read(fd, buffer, sizeof(buffer));
            if (n <= 0) {
                break;
            }
            request.append(buffer, n);
        }
        seen = request;
        // The explicit length keeps the NUL at byte 5, so only the byte count can carry the data.
        // The extra 5000 bytes need many reads.
        const std::string reply(std::string("reply\0with zero", 15) + std::string(5000, 'x'));
        ASSERT_EQ(::write(fd, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
        ::close(fd);
    });

    TcpClient client;
    ASSERT_EQ(client.Connect("127.0.0.1", listener.Port(), 5000), 0u);
    EXPECT_TRUE(client.IsOpen());
    ASSERT_EQ(client.SendAll("hello 中文\n", 5000), 0u);
    plat::DWORD error = 0;
    const std::string reply = ReadAll(client, &error);
    // Joining first makes the server thread's write to seen visible before it is checked.
    server.join();
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(seen, "hello 中文\n");
    EXPECT_EQ(reply.size(), 15u + 5000u);
    EXPECT_EQ(reply.substr(0, 15), std::string("reply\0with zero", 15));
}

TEST_F(NetTcpTest, ResolvesLocalNames) {
    std::string address;
    EXPECT_EQ(plat::net::ResolveIPv4("127.0.0.1", &address), 0u);
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_EQ(plat::net::ResolveIPv4("localhost", &address), 0u);
    EXPECT_EQ(address, "127.0.0.1");
}

TEST_F(NetTcpTest, ErrorsAreSocketNumbers) {
    uint16_t closedPort = 0;
    {
        Listener gone;
        closedPort = gone.Port();
    }
    TcpClient client;
    EXPECT_EQ(client.Connect("127.0.0.1", closedPort, 5000), plat::kWsaEConnRefused);
    EXPECT_FALSE(client.IsOpen());

    char buffer[4];
    // Starting n at -1 shows that Receive sets it to 0 on failure.
    int n = -1;
    EXPECT_EQ(client.Receive(buffer, 4, &n, 10), plat::net::kWsaENotConn);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(client.SendAll("x", 10), plat::net::kWsaENotConn);
}

TEST_F(NetTcpTest, ReceiveTimesOutOnTheScaledClock) {
    Listener listener;
    TcpClient client;
    // The connect is real work: it gets real time, whatever the scale.
    ASSERT_EQ(client.Connect("127.0.0.1", listener.Port(),
                             testsupport::RealMs(testsupport::kRealNetworkMs)),
              0u);
    // The connection is accepted but never written to, so Receive can only time out.
    const int silent = listener.Accept();  // accepts and never answers
    // Only the wait the test is about runs on the scaled clock, all the way down.
    const testsupport::NetworkTimeoutsFullyScaled fullyScaled;
    // At scale 0.001, the 10000 ms wait takes about 10 ms of real time, hence the 9 ms to 2 s
    // bounds.
    plat::SetTimeScale(0.001);

    const auto start = std::chrono::steady_clock::now();
    char buffer[16];
    int n = -1;
    EXPECT_EQ(client.Receive(buffer, sizeof(buffer), &n, 10000), plat::kWsaETimedOut);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(n, 0);
    EXPECT_GE(took, std::chrono::milliseconds(9));
    EXPECT_LT(took, std::chrono::seconds(2));
    ::close(silent);
}

TEST_F(NetTcpTest, SendToAClosedPeerFailsWithoutASignal) {
    Listener listener;
    TcpClient client;
    ASSERT_EQ(client.Connect("127.0.0.1", listener.Port(), 5000), 0u);
    ::close(listener.Accept());
    // The first writes may still be taken by the kernel; later ones see the reset.
    const std::string block(64 * 1024, 'z');
    plat::DWORD error = 0;
    // Up to 100 blocks of 64 KiB are sent, stopping at the first error. The process must survive
    // these writes, so SendAll must not raise SIGPIPE.
    for (int i = 0; i < 100 && error == 0; ++i) {
        error = client.SendAll(block, 1000);
    }
    EXPECT_EQ(error, plat::kWsaEConnReset);
}

}  // namespace
