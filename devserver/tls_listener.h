// A TLS listener of the update host on 127.0.0.1: accepts connections, reads one request on
// each, answers it as the host says (with its scripted delay, stall, truncation or missing
// length) and closes the connection. Runs on the host's io_context; every call but the
// constructor must run on that context's thread.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>

#include <cstdint>
#include <string>

#include "devserver/loopback_acceptor.h"

namespace devserver {

class UpdateHost;

class TlsListener {
public:
    TlsListener(boost::asio::io_context& io, boost::asio::ssl::context& tls, std::string site,
                UpdateHost& host);
    TlsListener(const TlsListener&) = delete;
    TlsListener& operator=(const TlsListener&) = delete;

    // Listens on 127.0.0.1 (port 0 = an ephemeral port). Throws on failure.
    void Listen(uint16_t port) { m_acceptor.Listen(port); }
    // New connections are refused from now on.
    void Close() { m_acceptor.Close(); }
    bool IsOpen() const { return m_acceptor.IsOpen(); }
    uint16_t port() const { return m_acceptor.port(); }
    const std::string& site() const { return m_site; }

private:
    boost::asio::ssl::context& m_tls;
    std::string m_site;
    UpdateHost& m_host;
    LoopbackAcceptor m_acceptor;
};

}  // namespace devserver
