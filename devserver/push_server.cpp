/*
 * Serves the push WebSocket. The acceptor creates one PushSession per connection, and each session
 * reads client frames and writes queued frames on the io_context thread. Every session reports to
 * one shared PushRecord, whose mutex and condition variable let test threads read and wait on
 * texts, close codes and counts. Pushes and drops from other threads are posted to the context and
 * applied to the open sessions in m_sessions.
 */
#include "devserver/push_server.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace devserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

// What the sessions record, read by other threads.
struct PushRecord {
    // These are mutable so that the const getters and waits can lock and wait.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<std::string> received;
    std::vector<int> closeCodes;
    int accepted = 0;
    int open = 0;

    // Every change to the record goes through here, and the notify comes after the lock is
    // released, so any waiter re-checks its count against the new state.
    template <typename Fn>
    void Update(Fn fn) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            fn();
        }
        changed.notify_all();
    }

    // With a predicate, wait_for re-checks after each wake and returns the predicate's last value,
    // so a time-out with the count reached still returns true.
    template <typename Pred>
    bool WaitFor(std::chrono::milliseconds timeout, Pred pred) const {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, pred);
    }
};

// One client connection.
class PushSession : public std::enable_shared_from_this<PushSession> {
public:
    PushSession(tcp::socket socket, std::shared_ptr<PushRecord> record, bool deaf)
        : m_ws(std::move(socket)), m_record(std::move(record)), m_deaf(deaf) {}

    // A session that ends without Drop or a read error, such as a deaf one freed with the server,
    // leaves the open count here.
    ~PushSession() { MarkClosed(); }

    void Run() {
        m_ws.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
            response.set(beast::http::field::server, "devserver-push");
        }));
        m_ws.async_accept(
            [self = shared_from_this()](beast::error_code ec) { self->OnAccept(ec); });
    }

    bool IsOpen() const { return m_open; }

    void Send(std::string frame, bool text) {
        if (!m_open)
            return;
        m_outbox.emplace_back(text, std::move(frame));
        // Only the first queued frame starts a write; later frames wait for OnWrite, so the stream
        // has one write in flight at a time.
        if (m_outbox.size() == 1)
            Write();
    }

    void Drop() {
        // Counted as closed before the peer can see the end.
        MarkClosed();
        beast::error_code ignored;
        tcp::socket& socket = beast::get_lowest_layer(m_ws).socket();
        // Closing the socket makes a pending read fail, and OnRead then finds m_open already
        // false, so the open count is not lowered twice.
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

private:
    void OnAccept(beast::error_code ec) {
        // A failed handshake leaves the session unopened and uncounted, and Accept later prunes
        // it.
        if (ec)
            return;
        m_open = true;
        m_record->Update([&] {
            ++m_record->accepted;
            ++m_record->open;
        });
        // A deaf session issues no read, so only m_sessions keeps it alive, and its close frame is
        // never answered.
        if (!m_deaf)
            Read();
    }

    void Read() {
        m_ws.async_read(m_buffer, [self = shared_from_this()](beast::error_code ec, size_t) {
            self->OnRead(ec);
        });
    }

    void OnRead(beast::error_code ec) {
        if (ec) {
            // The close code and the closed state change together: a wait for the one sees
            // the other.
            const bool withCode = ec == websocket::error::closed;
            const int code = withCode ? m_ws.reason().code : 0;
            const bool wasOpen = m_open;
            m_open = false;
            m_record->Update([&] {
                if (withCode)
                    m_record->closeCodes.push_back(code);
                if (wasOpen)
                    --m_record->open;
            });
            return;
        }
        // Binary frames are read and discarded, and only text frames are recorded.
        if (m_ws.got_text()) {
            std::string frame = beast::buffers_to_string(m_buffer.data());
            m_record->Update([&] { m_record->received.push_back(std::move(frame)); });
        }
        m_buffer.consume(m_buffer.size());
        Read();
    }

    void Write() {
        // Each queued frame carries its own text or binary flag, which is set on the stream just
        // before its write.
        m_ws.text(m_outbox.front().first);
        m_ws.async_write(
            asio::buffer(m_outbox.front().second),
            [self = shared_from_this()](beast::error_code ec, size_t) { self->OnWrite(ec); });
    }

    void OnWrite(beast::error_code ec) {
        m_outbox.pop_front();
        if (ec) {
            // After a failed write, the remaining queued frames are discarded and no further write
            // starts.
            m_outbox.clear();
            return;
        }
        if (!m_outbox.empty())
            Write();
    }

    void MarkClosed() {
        // m_open guards the count, so it drops only once, whichever path closes the session first.
        if (!m_open)
            return;
        m_open = false;
        m_record->Update([&] { --m_record->open; });
    }

    websocket::stream<beast::tcp_stream> m_ws;
    beast::flat_buffer m_buffer;
    std::deque<std::pair<bool, std::string>> m_outbox;  // (text, frame)
    std::shared_ptr<PushRecord> m_record;
    bool m_deaf;
    bool m_open = false;
};

PushServer::PushServer(asio::io_context& io)
    : m_io(io), m_acceptor(io), m_record(std::make_shared<PushRecord>()) {}

PushServer::~PushServer() = default;

void PushServer::Listen(uint16_t port) {
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
    m_acceptor.open(endpoint.protocol());
    // reuse_address lets a fixed port be bound again while earlier connections on it linger.
    m_acceptor.set_option(asio::socket_base::reuse_address(true));
    m_acceptor.bind(endpoint);
    m_acceptor.listen();
    m_port = m_acceptor.local_endpoint().port();
    Accept();
}

void PushServer::Accept() {
    m_acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        // An accept error ends the accept loop, and no further connections are taken.
        if (ec)
            return;
        // Closed sessions are pruned only here, when a new connection arrives.
        m_sessions.erase(std::remove_if(m_sessions.begin(), m_sessions.end(),
                                        [](const auto& s) { return !s->IsOpen(); }),
                         m_sessions.end());
        auto session = std::make_shared<PushSession>(std::move(socket), m_record, m_deaf);
        m_sessions.push_back(session);
        session->Run();
        Accept();
    });
}

template <typename Fn>
void PushServer::ForEachOpen(Fn fn) {
    // The loop is posted to the context thread, the only thread that touches m_sessions and
    // session state, so calls from any thread run there in call order.
    asio::post(m_io, [this, fn = std::move(fn)] {
        for (const auto& session : m_sessions) {
            if (session->IsOpen())
                fn(*session);
        }
    });
}

void PushServer::PushText(std::string frame) {
    ForEachOpen([frame = std::move(frame)](PushSession& s) { s.Send(frame, true); });
}

void PushServer::PushBinary(std::string bytes) {
    ForEachOpen([bytes = std::move(bytes)](PushSession& s) { s.Send(bytes, false); });
}

void PushServer::Drop() {
    ForEachOpen([](PushSession& s) { s.Drop(); });
}

std::vector<std::string> PushServer::Received() const {
    std::lock_guard<std::mutex> lock(m_record->mutex);
    return m_record->received;
}

std::vector<int> PushServer::CloseCodes() const {
    std::lock_guard<std::mutex> lock(m_record->mutex);
    return m_record->closeCodes;
}

int PushServer::Accepted() const {
    std::lock_guard<std::mutex> lock(m_record->mutex);
    return m_record->accepted;
}

int PushServer::OpenConnections() const {
    std::lock_guard<std::mutex> lock(m_record->mutex);
    return m_record->open;
}

bool PushServer::WaitForReceived(size_t count, std::chrono::milliseconds timeout) const {
    // Counts are totals since the start, and received is never cleared, so after two earlier
    // frames a wait for 3 returns at the next frame.
    return m_record->WaitFor(timeout, [&] { return m_record->received.size() >= count; });
}

bool PushServer::WaitForCloseCodes(size_t count, std::chrono::milliseconds timeout) const {
    return m_record->WaitFor(timeout, [&] { return m_record->closeCodes.size() >= count; });
}

bool PushServer::WaitForOpen(int count, std::chrono::milliseconds timeout) const {
    return m_record->WaitFor(timeout, [&] { return m_record->open >= count; });
}

bool PushServer::WaitForAccepted(int count, std::chrono::milliseconds timeout) const {
    return m_record->WaitFor(timeout, [&] { return m_record->accepted >= count; });
}

}  // namespace devserver
