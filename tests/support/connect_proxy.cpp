/*
 * Implements the loopback CONNECT proxy. The constructor binds an ephemeral port and starts an
 * acceptor thread. Each accepted client gets its own thread, which reads the request head, records
 * its first line and either refuses it or opens a tunnel and relays bytes both ways. All loops
 * poll with a short timeout so that m_stop, set by the destructor, ends every thread. The
 * destructor then joins the acceptor before the client threads. ProxyEnvironment saves the proxy
 * variables, replaces them, and restores them on destruction.
 */
#include "support/connect_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace testsupport {
namespace {

// Upper bound on each poll, so every loop notices m_stop within about 50 ms.
constexpr int kPollMs = 50;
// A head longer than this stops being read, and its first line is used as it stands.
constexpr size_t kMaxHead = 8192;

// Loops over partial sends and retries on EINTR. MSG_NOSIGNAL makes a closed peer return an error
// instead of raising SIGPIPE.
bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

bool SendText(int fd, const std::string& text) {
    return SendAll(fd, text.data(), text.size());
}

int ConnectLoopback(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The port of a "CONNECT host:port HTTP/1.x" line whose host is a loopback name; 0 otherwise.
uint16_t LoopbackTarget(const std::string& line) {
    // Example: "CONNECT localhost:8443 HTTP/1.1" gives authority "localhost:8443", host
    // "localhost" and port 8443. Without a following space, the rest of the line is the authority.
    // A port of 0 or one above 65535 gives 0.
    const std::string verb = "CONNECT ";
    if (line.rfind(verb, 0) != 0)
        return 0;
    const size_t end = line.find(' ', verb.size());
    const std::string authority = line.substr(verb.size(), end - verb.size());
    const size_t colon = authority.rfind(':');
    if (colon == std::string::npos)
        return 0;
    const std::string host = authority.substr(0, colon);
    if (host != "127.0.0.1" && host != "localhost")
        return 0;
    const unsigned long port = std::strtoul(authority.c_str() + colon + 1, nullptr, 10);
    return port > 0 && port < 65536 ? static_cast<uint16_t>(port) : 0;
}

}  // namespace

// Binding with a zero port lets the system choose one, and getsockname reads it back. On any
// failure the listener is closed before the throw, so no socket leaks from a constructor that
// never completes.
ConnectProxy::ConnectProxy() {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (m_listener < 0 ||
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        if (m_listener >= 0)
            ::close(m_listener);
        throw std::runtime_error("the test proxy cannot listen on 127.0.0.1");
    }
    m_port = ntohs(addr.sin_port);
    // Started last, after m_port is set and the listener is ready.
    m_acceptor = std::thread([this] { Accept(); });
}

// The acceptor is joined first so that it adds no more client threads. The list is then swapped
// out under the lock and joined outside it, because a client thread takes m_lock to record its
// request.
ConnectProxy::~ConnectProxy() {
    m_stop = true;
    m_acceptor.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        threads.swap(m_threads);
    }
    for (std::thread& t : threads)
        t.join();
    ::close(m_listener);
}

std::string ConnectProxy::Url() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::vector<std::string> ConnectProxy::Requests() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

// Each client is served on its own thread, and the thread is added to m_threads under the lock so
// the destructor can join it.
void ConnectProxy::Accept() {
    while (!m_stop) {
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0)
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::lock_guard<std::mutex> guard(m_lock);
        m_threads.emplace_back([this, client] { Serve(client); });
    }
}

// Reads one byte at a time so that nothing past the blank line is consumed; bytes after the head
// belong to the tunnel.
void ConnectProxy::Serve(int client) {
    // The request head, up to its blank line.
    std::string head;
    char c = 0;
    while (!m_stop && head.size() < kMaxHead && head.find("\r\n\r\n") == std::string::npos) {
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0)
            continue;
        if (::recv(client, &c, 1, 0) != 1)
            break;
        head.push_back(c);
    }
    // Without a CRLF, the whole head counts as the line.
    const std::string line = head.substr(0, head.find("\r\n"));
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Every request line is recorded, refused ones included.
        m_requests.push_back(line);
    }
    const uint16_t port = LoopbackTarget(line);
    const int server = port ? ConnectLoopback(port) : -1;
    if (server < 0) {
        // 502 when a loopback target was named but refused the connection; 403 for any other host
        // or a malformed line.
        SendText(client, port ? "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n"
                              : "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
        ::close(client);
        return;
    }
    if (SendText(client, "HTTP/1.1 200 Connection established\r\n\r\n"))
        Relay(client, server);
    ::close(server);
    ::close(client);
}

// Copies bytes in both directions until either side closes or errors, a send fails, or m_stop is
// set. POLLHUP and POLLERR count as readable, so a closed side makes recv return 0 or less and
// ends the relay.
void ConnectProxy::Relay(int a, int b) {
    char buffer[16384];
    while (!m_stop) {
        pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        const int ready = ::poll(p, 2, kPollMs);
        if (ready < 0 && errno != EINTR)
            return;
        for (int i = 0; i < 2; ++i) {
            if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t got = ::recv(p[i].fd, buffer, sizeof buffer, 0);
            if (got <= 0 || !SendAll(p[1 - i].fd, buffer, static_cast<size_t>(got)))
                return;
        }
    }
}

// Each of the eight names is saved as set or unset and then cleared. Only then are the given
// values applied, so any name not in values stays unset.
ProxyEnvironment::ProxyEnvironment(const std::map<std::string, std::string>& values) {
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "http_proxy",
                             "HTTP_PROXY", "no_proxy", "NO_PROXY"}) {
        const char* value = std::getenv(name);
        m_saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
        ::unsetenv(name);
    }
    for (const auto& [name, value] : values)
        ::setenv(name.c_str(), value.c_str(), 1);
}

// Restores each saved name, unsetting those that were absent before.
ProxyEnvironment::~ProxyEnvironment() {
    for (const auto& [name, value] : m_saved) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}

}  // namespace testsupport
