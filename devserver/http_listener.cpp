/*
 * Serves each accepted loopback connection with one HttpSession, which reads a request, passes it
 * to the exchange function, writes back the Outcome and then reads again while the client keeps
 * the connection alive. Each pending handler captures shared_from_this, which keeps its session
 * alive; the listener holds only weak pointers, so a session ends when its last handler finishes.
 * A serving flag, shared with the sessions, is set by Listen and cleared by Close. It tells a
 * session whether to read another request after answering.
 */
#include "devserver/http_listener.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <memory>
#include <optional>

#include "devserver/beast_request.h"

namespace devserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

// A request body may hold this much (the control site takes push frames of megabytes, as hex).
constexpr uint64_t kMaxRequestBody = 16u << 20;

// One connection: requests are answered in turn while the client keeps it alive.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket socket, std::string site, ExchangeFn exchange,
                std::shared_ptr<const bool> serving)
        : m_stream(std::move(socket)),
          m_timer(m_stream.get_executor()),
          m_site(std::move(site)),
          m_exchange(std::move(exchange)),
          m_serving(std::move(serving)) {}

    void Run() { Read(); }

    // Ends the connection when it waits for a next request.
    void CloseIfIdle() {
        if (m_idle)
            Close();
    }

private:
    // m_idle is true only while waiting for the next request, which is when CloseIfIdle may end
    // the connection.
    void Read() {
        m_idle = true;
        m_request = {};
        // A Beast parser takes only one message, so each request gets a fresh one; the buffer is
        // kept because it may already hold the start of the next request.
        m_parser.emplace();
        // Beast's request parser has a smaller default body limit, so it is raised here to 16 MiB;
        // a larger body fails the read and closes the connection.
        m_parser->body_limit(kMaxRequestBody);
        http::async_read(
            m_stream, m_buffer, *m_parser,
            [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        m_idle = false;
        if (ec) {
            Close();
            return;
        }
        // The request is kept in m_request because the reply needs its HTTP version and keep-alive
        // setting.
        m_request = m_parser->release();
        HttpRequest request = ToHttpRequest(m_site, m_request, m_stream.socket());

        m_outcome = m_exchange(std::move(request));
        // A delayed outcome waits on the session's timer, so a 2-second delay answers about 2
        // seconds after the read.
        if (m_outcome.delay.count() > 0) {
            m_timer.expires_after(m_outcome.delay);
            m_timer.async_wait([self = shared_from_this()](beast::error_code) { self->Answer(); });
        } else {
            Answer();
        }
    }

    void Answer() {
        // Dropping closes the connection without writing anything.
        if (m_outcome.drop) {
            Close();
            return;
        }
        if (m_outcome.stream) {
            Stream();
            return;
        }
        const HttpReply& reply = m_outcome.reply;
        auto response = std::make_shared<http::response<http::string_body>>();
        response->version(m_request.version());
        response->result(static_cast<unsigned>(reply.status));
        response->set(http::field::server, "devserver");
        response->set(http::field::content_type, reply.contentType);
        for (const auto& [name, value] : reply.headers)
            response->set(name, value);
        // Statuses below 200, 204 and 304 carry no body under HTTP, so any body the reply holds is
        // left out.
        const bool bodyless = reply.status < 200 || reply.status == 204 || reply.status == 304;
        if (!bodyless)
            response->body() = reply.body;
        // The answer keeps the connection open exactly when the request asked for it.
        response->keep_alive(m_request.keep_alive());
        response->prepare_payload();
        // The response is held in a member because async_write needs it to live until OnWritten
        // runs.
        m_response = response;
        http::async_write(
            m_stream, *m_response,
            [self = shared_from_this()](beast::error_code ec, size_t) { self->OnWritten(ec); });
    }

    void OnWritten(beast::error_code ec) {
        // OnWritten ends the connection when the write failed, the client did not ask for
        // keep-alive, or the listener has closed since.
        const bool keepAlive = m_response && m_response->keep_alive();
        m_response.reset();
        if (ec || !keepAlive || !*m_serving) {
            Close();
            return;
        }
        Read();
    }

    // The head, then the filler piece by piece; the connection ends with it.
    void Stream() {
        const StreamedBody& stream = *m_outcome.stream;
        const HttpReply& reply = m_outcome.reply;
        // The head is written by hand, without Beast, so that the body can follow as filler of any
        // length; it always ends with "Connection: close".
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) +
                           " OK\r\nServer: devserver\r\nContent-Type: " + reply.contentType +
                           "\r\n";
        for (const auto& [name, value] : reply.headers)
            head += name + ": " + value + "\r\n";
        // An endless body has no Content-Length, so the client can only read it until the
        // connection closes.
        if (!stream.endless)
            head += "Content-Length: " + std::to_string(stream.bytes) + "\r\n";
        head += "Connection: close\r\n\r\n";
        m_left = stream.bytes;
        // A piece size of 0 is treated as 1 byte.
        m_piece = std::make_shared<std::string>(std::max<uint32_t>(1, stream.pieceBytes), 'x');
        auto text = std::make_shared<std::string>(std::move(head));
        // The head string is captured by the handler so its buffer lives until the write finishes.
        asio::async_write(m_stream.socket(), asio::buffer(*text),
                          [self = shared_from_this(), text](beast::error_code ec, size_t) {
                              if (ec)
                                  self->Close();
                              else
                                  self->NextPiece();
                          });
    }

    void NextPiece() {
        const StreamedBody& stream = *m_outcome.stream;
        // With 10 filler bytes and 4-byte pieces, the pieces sent are 4, 4 and 2, and the next
        // call finds m_left at 0 and closes the connection.
        if (!stream.endless && m_left == 0) {
            Close();
            return;
        }
        // With no gap the next piece is written as soon as the previous one completes.
        if (stream.gapMs == 0) {
            WritePiece();
            return;
        }
        m_timer.expires_after(std::chrono::milliseconds(stream.gapMs));
        m_timer.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec)
                self->Close();
            else
                self->WritePiece();
        });
    }

    void WritePiece() {
        size_t size = m_piece->size();
        // The last piece of a sized body is cut to the bytes still owed.
        if (!m_outcome.stream->endless && m_left < size)
            size = static_cast<size_t>(m_left);
        // The min keeps m_left from wrapping below zero for an endless body, whose count is not
        // used to end the stream.
        m_left -= std::min<uint64_t>(m_left, size);
        asio::async_write(
            m_stream.socket(), asio::buffer(m_piece->data(), size),
            [self = shared_from_this(), piece = m_piece](beast::error_code ec, size_t) {
                if (ec)
                    self->Close();
                else
                    self->NextPiece();
            });
    }

    // Errors are ignored because the socket may already be shut down or closed; pending reads,
    // writes and waits then finish with errors and release the session.
    void Close() {
        beast::error_code ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        m_stream.socket().close(ignored);
    }

    beast::tcp_stream m_stream;
    asio::steady_timer m_timer;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    http::request<http::string_body> m_request;
    std::shared_ptr<http::response<http::string_body>> m_response;
    Outcome m_outcome;
    uint64_t m_left = 0;                   // filler bytes of a streamed body still to send
    std::shared_ptr<std::string> m_piece;  // one piece of filler
    std::string m_site;
    ExchangeFn m_exchange;
    std::shared_ptr<const bool> m_serving;  // false once the listener closed
    bool m_idle = false;
};

// m_acceptor is declared last, so the site, exchange function, session list and flag that its
// callback uses already exist when it is built.
HttpListener::HttpListener(asio::io_context& io, std::string site, ExchangeFn exchange)
    : m_site(std::move(site)),
      m_exchange(std::move(exchange)),
      m_acceptor(io, [this](tcp::socket socket) {
          // Each session gets its own copy of the exchange function and shares the serving flag.
          auto session =
              std::make_shared<HttpSession>(std::move(socket), m_site, m_exchange, m_serving);
          // Entries whose sessions have ended are pruned on every accept, so the list only keeps
          // sessions that may still be alive.
          const auto ended = [](const std::weak_ptr<HttpSession>& s) { return s.expired(); };
          m_sessions.erase(std::remove_if(m_sessions.begin(), m_sessions.end(), ended),
                           m_sessions.end());
          m_sessions.push_back(session);
          session->Run();
      }) {}

void HttpListener::Listen(uint16_t port) {
    // If Listen throws, the serving flag stays false.
    m_acceptor.Listen(port);
    *m_serving = true;
}

void HttpListener::Close() {
    m_acceptor.Close();
    *m_serving = false;
    // Sessions that are busy answering are not closed here: they finish their reply and then
    // close, because OnWritten sees the cleared flag.
    for (const std::weak_ptr<HttpSession>& weak : m_sessions) {
        if (const std::shared_ptr<HttpSession> session = weak.lock())
            session->CloseIfIdle();
    }
    m_sessions.clear();
}

}  // namespace devserver
