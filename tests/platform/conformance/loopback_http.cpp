/*
 * Serves scripted HTTP answers on the loopback address from one background thread. The constructor
 * binds a listener to a port the system picks, listens and starts Impl::Run. Run accepts one
 * connection at a time, parses its request with ReadRequest, records it under the mutex, asks the
 * script for an HttpAnswer and sends its pieces with Pause before each. The destructor sets the
 * shared stop flag and joins the thread before closing the listener, so Run never polls a closed
 * socket. Exchanges copies the recorded requests under the same mutex, so a test can read them
 * while the server runs.
 */
#include "tests/platform/conformance/loopback_http.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace conformance {
namespace {

#ifdef _WIN32
using Socket = SOCKET;
constexpr Socket kNoSocket = INVALID_SOCKET;
void CloseSocket(Socket s) {
    ::closesocket(s);
}
// Returns a positive count when the socket is readable, 0 on timeout and a negative value on
// error; callers treat only a positive result as ready.
int PollRead(Socket s, int ms) {
    WSAPOLLFD p{s, POLLRDNORM, 0};
    return ::WSAPoll(&p, 1, ms);
}
void StartSockets() {
    static std::once_flag once;
    // call_once runs WSAStartup a single time per process, however many servers or closed-port
    // URLs are made.
    std::call_once(once, [] {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    });
}
constexpr int kSendFlags = 0;
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
void CloseSocket(Socket s) {
    ::close(s);
}
int PollRead(Socket s, int ms) {
    pollfd p{s, POLLIN, 0};
    return ::poll(&p, 1, ms);
}
void StartSockets() {}
// With MSG_NOSIGNAL a send to a closed peer returns an error instead of raising SIGPIPE, so
// SendAll can report that the client is gone.
constexpr int kSendFlags = MSG_NOSIGNAL;
#endif

// Each char becomes one wchar_t of the same value, which is enough for the ASCII URLs built here.
std::wstring Widen(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

Socket BoundListener(uint16_t* port) {
    StartSockets();
    const Socket s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // sin_port stays 0 from the value-initialisation, so bind takes a free port, and getsockname
    // reads the chosen one back into *port.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return s;
}

// False once the peer is gone.
bool SendAll(Socket s, const std::string& data) {
    size_t sent = 0;
    // send may take fewer bytes than asked, so the loop resumes at the offset already sent; a
    // result of 0 or less ends it with false.
    while (sent < data.size()) {
        const auto n =
            ::send(s, data.data() + sent, static_cast<int>(data.size() - sent), kSendFlags);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Reads one request (head and Content-Length body), waiting at most 5 s for each part and
// giving up once `stop` is set.
bool ReadRequest(Socket s, HttpExchange* out, const std::atomic<bool>& stop) {
    std::string data;
    char buffer[4096];
    const auto receive = [&]() {
        int ready = 0;
        // Polling in 50 ms slices lets a stop be seen within about 50 ms, and 100 slices make the
        // 5 s cap; if every slice times out, ready stays 0 and the read fails.
        for (int waited = 0; ready == 0 && waited < 5000 && !stop; waited += 50)
            ready = PollRead(s, 50);
        if (ready <= 0)
            return false;
        const auto n = ::recv(s, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return false;
        data.append(buffer, static_cast<size_t>(n));
        return true;
    };
    size_t headEnd = std::string::npos;
    // Body bytes that arrive in the same reads as the head stay in data after the blank line.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (!receive())
            return false;
    }
    const std::string head = data.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    // For "GET /a?b HTTP/1.1", method is "GET", target is first "/a?b HTTP/1.1" and is then cut at
    // its next space to "/a?b".
    out->method = first.substr(0, first.find(' '));
    out->target = first.substr(first.find(' ') + 1);
    out->target = out->target.substr(0, out->target.find(' '));
    // lineEnd always points at the CRLF before the next header line; when no further CRLF exists,
    // next is npos and substr takes the rest of the head.
    while (lineEnd != std::string::npos) {
        const size_t next = head.find("\r\n", lineEnd + 2);
        const std::string line = head.substr(lineEnd + 2, next - lineEnd - 2);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            for (char& c : name)
                c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
            const size_t value = line.find_first_not_of(' ', colon + 1);
            out->headers[name] = value == std::string::npos ? "" : line.substr(value);
        }
        lineEnd = next;
    }
    const auto length = out->headers.find("content-length");
    const size_t want = length == out->headers.end() ? 0 : std::stoul(length->second);
    // headEnd + 4 skips the CRLFCRLF. For example, with Content-Length 10 and 6 body bytes read,
    // the loop reads again until 10 are present; any bytes past want are dropped by the substr
    // below.
    while (data.size() - headEnd - 4 < want) {
        if (!receive())
            return false;
    }
    out->body = data.substr(headEnd + 4, want);
    return true;
}

}  // namespace

struct LoopbackHttp::Impl {
    Script script;
    Socket listener = kNoSocket;
    uint16_t port = 0;
    std::atomic<bool> stop{false};
    mutable std::mutex mutex;
    std::vector<HttpExchange> exchanges;
    std::thread thread;

    // Waits `ms` unless the server is being destroyed or the client went; false then.
    bool Pause(Socket s, int ms) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!stop && std::chrono::steady_clock::now() < until) {
            // Data from the client is only peeked, so a recv of 0 means the peer closed. While
            // data waits, the poll would return at once, so the 20 ms sleep keeps the loop from
            // spinning.
            if (PollRead(s, std::min(ms, 20)) > 0) {
                char next = 0;
                if (::recv(s, &next, 1, MSG_PEEK) <= 0)
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        // False when stop was set during the wait, so even a long gap ends within about 20 ms once
        // the server is being destroyed.
        return !stop;
    }

    void Run() {
        while (!stop) {
            if (PollRead(listener, 20) <= 0)
                continue;
            const Socket s = ::accept(listener, nullptr, nullptr);
            if (s == kNoSocket)
                continue;
            HttpExchange exchange;
            if (ReadRequest(s, &exchange, stop)) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    exchanges.push_back(exchange);
                }
                const HttpAnswer answer = script(exchange);
                bool open = true;
                // Every piece, including the first, is preceded by a Pause. With a gap of 0 the
                // wait loop never runs and Pause returns !stop at once.
                for (size_t i = 0; open && i < answer.pieces.size() && Pause(s, answer.gapMs); ++i)
                    open = SendAll(s, answer.pieces[i]);
                // The last piece is resent until a send fails, a Pause sees the client gone or
                // stop is set.
                while (open && answer.endless && !answer.pieces.empty() && Pause(s, answer.gapMs))
                    open = SendAll(s, answer.pieces.back());
            }
            // The connection is closed after each request, including when the request could not be
            // read.
            CloseSocket(s);
        }
    }
};

// The reason phrase is always "X". Each header in extraHeaders must end with its own CRLF, because
// only the blank line follows it. For example, HttpReply(200, "ok") gives "HTTP/1.1 200
// X\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok".
std::string HttpReply(int status, const std::string& body, const std::string& extraHeaders) {
    return "HTTP/1.1 " + std::to_string(status) +
           " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
           extraHeaders + "\r\n" + body;
}

LoopbackHttp::LoopbackHttp(Script script) : m_impl(std::make_unique<Impl>()) {
    m_impl->script = std::move(script);
    m_impl->listener = BoundListener(&m_impl->port);
    ::listen(m_impl->listener, 8);
    // The thread holds a raw Impl pointer; the destructor joins it before m_impl is freed.
    m_impl->thread = std::thread([impl = m_impl.get()] { impl->Run(); });
}

LoopbackHttp::~LoopbackHttp() {
    m_impl->stop = true;
    m_impl->thread.join();
    CloseSocket(m_impl->listener);
}

uint16_t LoopbackHttp::Port() const {
    return m_impl->port;
}

std::wstring LoopbackHttp::Url(const std::string& path) const {
    return Widen("http://127.0.0.1:" + std::to_string(m_impl->port) + path);
}

std::vector<HttpExchange> LoopbackHttp::Exchanges() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->exchanges;
}

std::wstring ClosedPortUrl(const std::string& scheme) {
    uint16_t port = 0;
    // The port is taken from a bound socket that is closed without ever listening, so a connect to
    // it finds no listener.
    CloseSocket(BoundListener(&port));
    return Widen(scheme + "://127.0.0.1:" + std::to_string(port) + "/");
}

}  // namespace conformance
