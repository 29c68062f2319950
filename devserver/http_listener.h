// An HTTP/1.1 listener on 127.0.0.1: accepts connections, reads requests, hands each to the
// server's exchange function and answers with its outcome (after its delay, or by dropping
// the connection). Runs on the server's io_context; every call but the constructor must run
// on that context's thread.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "devserver/http_message.h"

namespace devserver {

struct Outcome {
    HttpReply reply;
    std::chrono::nanoseconds delay{0};
    bool drop = false;
};

using ExchangeFn = std::function<Outcome(HttpRequest)>;

class HttpListener {
public:
    HttpListener(boost::asio::io_context& io, std::string site, ExchangeFn exchange);
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    // Starts listening on 127.0.0.1 (port 0 = an ephemeral port). Throws on failure.
    void Listen(uint16_t port);
    // Stops accepting: new connections are refused. Open connections go on.
    void Close();
    bool IsOpen() const { return m_acceptor.is_open(); }
    uint16_t port() const { return m_port; }
    const std::string& site() const { return m_site; }

private:
    void Accept();

    boost::asio::io_context& m_io;
    boost::asio::ip::tcp::acceptor m_acceptor;
    std::string m_site;
    ExchangeFn m_exchange;
    std::atomic<uint16_t> m_port{0};  // read by other threads
    uint64_t m_generation = 0;
};

}  // namespace devserver
