// The push channel's server end on 127.0.0.1: a WebSocket server (plain TCP) that records what
// clients send and pushes what a test asks for.
//
//   PushServer& push = server.Push();
//   push.WaitForOpen(1);
//   push.PushText(PushHeartbeatFrame());
//   push.WaitForReceived(1);
//   push.Received()[0];               // the client's answer, as sent
//   push.Drop();                      // every connection cut without a close frame
//
// Runs on the devserver's io_context: Listen before that context runs; the other calls may
// come from any thread (pushes and drops are carried out on the context's thread, in order).
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace devserver {

class PushSession;
struct PushRecord;

class PushServer {
public:
    explicit PushServer(boost::asio::io_context& io);
    ~PushServer();
    PushServer(const PushServer&) = delete;
    PushServer& operator=(const PushServer&) = delete;

    // Starts listening on 127.0.0.1 (port 0 = an ephemeral port). Throws on failure.
    void Listen(uint16_t port);
    uint16_t port() const { return m_port; }

    // While set, a newly accepted client gets its handshake answered and then nothing is read
    // from it: its frames, its close frame included, go unanswered (a server that ignores the
    // close). Connections already open are not affected.
    void SetDeaf(bool deaf) { m_deaf = deaf; }

    // Sends a frame to every open connection.
    void PushText(std::string frame);
    void PushBinary(std::string bytes);
    // Cuts every connection at the TCP level, without a close frame.
    void Drop();

    // Text frames received from clients, in order of arrival.
    std::vector<std::string> Received() const;
    // Close codes of the close frames clients sent, in order.
    std::vector<int> CloseCodes() const;
    // Handshakes accepted so far, and connections open now.
    int Accepted() const;
    int OpenConnections() const;

    // Wait (real time) until the count is reached; false on time-out.
    bool WaitForReceived(size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool WaitForCloseCodes(size_t count,
                           std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool WaitForOpen(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool WaitForAccepted(int count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    void Accept();
    template <typename Fn>
    void ForEachOpen(Fn fn);

    boost::asio::io_context& m_io;
    boost::asio::ip::tcp::acceptor m_acceptor;
    std::atomic<uint16_t> m_port{0};
    std::atomic<bool> m_deaf{false};
    std::shared_ptr<PushRecord> m_record;
    // Sessions, touched on the context's thread only; held here so a deaf one stays open.
    std::vector<std::shared_ptr<PushSession>> m_sessions;
};

}  // namespace devserver
