/*
 * Serves the update host over TLS: the listener hands each accepted socket to a new TlsSession.
 * The session runs a chain of async steps: handshake, read one request, ask UpdateHost::Answer for
 * a reply, then send it. The reply is sent whole, in two parts around a stall, or a byte or filler
 * piece at a time. Each step's handler holds a shared_ptr to the session, so the session lives
 * exactly as long as some operation is pending. Every error path ends in Close.
 */
#include "devserver/tls_listener.h"

#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <chrono>
#include <memory>

#include "devserver/beast_request.h"

#include "devserver/update_host.h"
#include "platform/thread.h"

namespace devserver {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

// The handshake and the request: a client under Wine checks the certificate against the whole
// system store between the two, which takes well over ten seconds on a busy machine.
constexpr std::chrono::seconds kHandshakeLimit{60};
constexpr std::chrono::seconds kCloseLimit{2};
// Filler of an endless body, sent a piece at a time.
constexpr size_t kFillerPiece = 64 * 1024;

// One connection: the handshake, one request, its reply, the TLS close.
class TlsSession : public std::enable_shared_from_this<TlsSession> {
public:
    TlsSession(tcp::socket socket, asio::ssl::context& tls, std::string site, UpdateHost& host)
        : m_stream(std::move(socket), tls),
          m_timer(m_stream.get_executor()),
          m_site(std::move(site)),
          m_host(host) {}

    void Run() {
        // The timeout covers both the handshake and the request read that follows.
        beast::get_lowest_layer(m_stream).expires_after(kHandshakeLimit);
        m_stream.async_handshake(asio::ssl::stream_base::server,
                                 [self = shared_from_this()](beast::error_code ec) {
                                     if (ec)
                                         self->Close();
                                     else
                                         self->Read();
                                 });
    }

private:
    void Read() {
        http::async_read(
            m_stream, m_buffer, m_request,
            [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        if (ec) {
            Close();
            return;
        }
        // Once the request is in, the timeout is removed, so long delays, stalls and endless
        // bodies are not cut off by the stream.
        beast::get_lowest_layer(m_stream).expires_never();
        HttpRequest request =
            ToHttpRequest(m_site, m_request, beast::get_lowest_layer(m_stream).socket());

        m_reply = m_host.Answer(request);
        After(m_reply.delayMs, [](TlsSession& s) { s.Send(); });
    }

    template <typename Fn>
    void After(uint32_t scaledMs, Fn fn) {
        // A zero delay runs the next step at once, on the same call stack; otherwise the step runs
        // when the timer fires. A timer error closes the connection.
        if (scaledMs == 0) {
            fn(*this);
            return;
        }
        m_timer.expires_after(plat::ScaledDuration(scaledMs));
        m_timer.async_wait([self = shared_from_this(), fn](beast::error_code ec) {
            if (ec)
                self->Close();
            else
                fn(*self);
        });
    }

    void Send() {
        // A dropped reply closes the connection without sending anything.
        if (m_reply.drop) {
            Close();
            return;
        }
        if (m_reply.trickleMs != 0 || m_reply.endless) {
            m_out = m_reply.Head();
            Write([](TlsSession& s) { s.SendPiece(); });
            return;
        }
        // m_sent counts body bytes only. For example, with sendBytes 1000 and stallAfter 100, the
        // head and 100 bytes go out first; after stallMs, OnWritten and SendRest send the other
        // 900. A sendBytes below the body size cuts the body short.
        size_t first = m_reply.sendBytes;
        if (m_reply.stallAfter && *m_reply.stallAfter < first)
            first = *m_reply.stallAfter;
        m_out = m_reply.Head();
        m_out.append(m_reply.body, 0, first);
        m_sent = first;
        asio::async_write(
            m_stream, asio::buffer(m_out),
            [self = shared_from_this()](beast::error_code ec, size_t) { self->OnWritten(ec); });
    }

    void OnWritten(beast::error_code ec) {
        if (ec) {
            Close();
            return;
        }
        // A reply with no stall, or with stallAfter at or past sendBytes, finishes after the first
        // write.
        if (m_sent >= m_reply.sendBytes) {
            Finish();
            return;
        }
        After(m_reply.stallMs, [](TlsSession& s) { s.SendRest(); });
    }

    void SendRest() {
        m_out.assign(m_reply.body, m_sent, m_reply.sendBytes - m_sent);
        m_sent = m_reply.sendBytes;
        asio::async_write(
            m_stream, asio::buffer(m_out),
            [self = shared_from_this()](beast::error_code ec, size_t) { self->OnWritten(ec); });
    }

    // A trickled or endless body: the next byte (or filler piece) after the pause, until the
    // body is out (and, when endless, until the client goes).
    void SendPiece() {
        if (m_sent < m_reply.sendBytes) {
            // With trickling, one byte goes out per pause. Without it, the rest of the body goes
            // out as one piece.
            const size_t n = m_reply.trickleMs != 0 ? 1 : m_reply.sendBytes - m_sent;
            m_out.assign(m_reply.body, m_sent, n);
            m_sent += n;
        } else if (m_reply.endless) {
            // After the body, an endless reply sends 'x' filler, one byte per pause when
            // trickling, else 64 KiB pieces back to back. It stops only when a write fails.
            m_out.assign(m_reply.trickleMs != 0 ? 1 : kFillerPiece, 'x');
        } else {
            Finish();
            return;
        }
        After(m_reply.trickleMs,
              [](TlsSession& s) { s.Write([](TlsSession& again) { again.SendPiece(); }); });
    }

    template <typename Next>
    void Write(Next next) {
        asio::async_write(m_stream, asio::buffer(m_out),
                          [self = shared_from_this(), next](beast::error_code ec, size_t) {
                              if (ec)
                                  self->Close();
                              else
                                  next(*self);
                          });
    }

    // Sends the TLS close, which also ends a body without a length.
    void Finish() {
        // The shutdown gets two seconds. Close runs whatever its result.
        beast::get_lowest_layer(m_stream).expires_after(kCloseLimit);
        m_stream.async_shutdown([self = shared_from_this()](beast::error_code) { self->Close(); });
    }

    void Close() {
        beast::error_code ignored;
        auto& socket = beast::get_lowest_layer(m_stream).socket();
        // Errors are ignored here, since the socket may already be shut down or closed.
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

    beast::ssl_stream<beast::tcp_stream> m_stream;
    asio::steady_timer m_timer;
    beast::flat_buffer m_buffer;
    http::request<http::string_body> m_request;
    std::string m_site;
    UpdateHost& m_host;
    UpdateReply m_reply;
    std::string m_out;
    size_t m_sent = 0;
};

}  // namespace

TlsListener::TlsListener(asio::io_context& io, asio::ssl::context& tls, std::string site,
                         UpdateHost& host)
    : m_tls(tls), m_site(std::move(site)), m_host(host), m_acceptor(io, [this](tcp::socket socket) {
          std::make_shared<TlsSession>(std::move(socket), m_tls, m_site, m_host)->Run();
      }) {}

}  // namespace devserver
