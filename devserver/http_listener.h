// An HTTP/1.1 listener on 127.0.0.1: accepts connections, reads requests, hands each to the
// server's exchange function and answers with its outcome (after its delay, or by dropping
// the connection, or with a streamed body that ends the connection). Runs on the server's
// io_context; every call but the constructor must run on that context's thread.
#pragma once

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devserver/fault.h"
#include "devserver/http_message.h"
#include "devserver/loopback_acceptor.h"

namespace devserver {

struct Outcome {
    HttpReply reply;
    std::chrono::nanoseconds delay{0};
    bool drop = false;
    std::optional<StreamedBody> stream;  // sent in place of the reply's body
};

using ExchangeFn = std::function<Outcome(HttpRequest)>;

class HttpSession;

class HttpListener {
public:
    HttpListener(boost::asio::io_context& io, std::string site, ExchangeFn exchange);
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    // Starts listening on 127.0.0.1 (port 0 = an ephemeral port). Throws on failure.
    void Listen(uint16_t port);
    // Stops accepting: new connections are refused, and the open ones that wait for a next
    // request end (a client's kept-alive connection must not outlive the site). A request being
    // answered is answered, then its connection ends.
    void Close();
    bool IsOpen() const { return m_acceptor.IsOpen(); }
    uint16_t port() const { return m_acceptor.port(); }
    const std::string& site() const { return m_site; }

private:
    std::string m_site;
    ExchangeFn m_exchange;
    std::vector<std::weak_ptr<HttpSession>> m_sessions;
    std::shared_ptr<bool> m_serving = std::make_shared<bool>(false);  // shared with the sessions
    LoopbackAcceptor m_acceptor;
};

}  // namespace devserver
