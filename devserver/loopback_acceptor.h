// The accept loop both listeners share: listens on 127.0.0.1 and hands every accepted socket
// to a callback until closed. Runs on the given io_context; every call but the constructor
// must run on that context's thread.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <cstdint>
#include <functional>

namespace devserver {

class LoopbackAcceptor {
public:
    using SocketFn = std::function<void(boost::asio::ip::tcp::socket)>;

    LoopbackAcceptor(boost::asio::io_context& io, SocketFn onSocket);
    LoopbackAcceptor(const LoopbackAcceptor&) = delete;
    LoopbackAcceptor& operator=(const LoopbackAcceptor&) = delete;

    // Starts listening (port 0 = an ephemeral port). Throws on failure.
    void Listen(uint16_t port);
    // New connections are refused from now on. Open connections go on. The port stays taken
    // (bound, not listening), so no other socket gets it and Listen can take it again.
    void Close();
    bool IsOpen() const { return m_acceptor.is_open(); }
    uint16_t port() const { return m_port; }

private:
    void Accept();

    boost::asio::io_context& m_io;
    boost::asio::ip::tcp::acceptor m_acceptor;
    boost::asio::ip::tcp::acceptor m_holder;  // keeps the port while closed
    SocketFn m_onSocket;
    std::atomic<uint16_t> m_port{0};  // read by other threads
    uint64_t m_generation = 0;
};

}  // namespace devserver
