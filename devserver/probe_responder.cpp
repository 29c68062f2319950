/*
 * Runs each UDP probe responder on its own thread. Start binds the probe socket, a second socket
 * for the wrong-port mode and a wake pipe, and then starts the thread. Loop waits on the socket
 * and the pipe and echoes each datagram back to its sender as the mode allows. Stop writes to the
 * pipe, joins the thread and closes every descriptor. The counters are atomics because the thread
 * writes them while tests read them.
 */
#include "devserver/probe_responder.h"

#include "devserver/data_set.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>
#include <stdexcept>

namespace devserver {
namespace {

// If the address cannot be parsed or bound, the new descriptor is closed before throwing, so the
// caller gets a bound socket or an exception that names the address, port and reason.
int BoundSocket(const std::string& address, uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("probe responder: socket: " + std::string(std::strerror(errno)));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
        const std::string reason = std::strerror(errno);
        ::close(fd);
        throw std::runtime_error("probe responder: cannot bind " + address + ":" +
                                 std::to_string(port) + ": " + reason);
    }
    return fd;
}

}  // namespace

ProbeResponder::ProbeResponder(std::string address, uint16_t port, ProbeMode mode, int delayMs)
    : m_address(std::move(address)), m_port(port), m_mode(mode), m_delayMs(delayMs) {}

ProbeResponder::~ProbeResponder() {
    Stop();
}

void ProbeResponder::Start() {
    if (m_thread.joinable())
        return;
    m_fd = BoundSocket(m_address, m_port);
    if (m_mode == ProbeMode::kWrongPort)
        m_otherFd = BoundSocket(m_address, 0);
    if (::pipe2(m_wakeFd, O_CLOEXEC) != 0) {
        Stop();
        throw std::runtime_error("probe responder: pipe");
    }
    m_thread = std::thread([this] { Loop(); });
}

void ProbeResponder::Stop() {
    if (m_thread.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeFd[1], &stop, 1);
        m_thread.join();
    }
    // Each descriptor is reset to -1 after closing, so Stop can run again, as the destructor does
    // after an explicit Stop.
    for (int* fd : {&m_fd, &m_otherFd, &m_wakeFd[0], &m_wakeFd[1]}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

void ProbeResponder::Loop() {
    char buffer[2048];
    for (;;) {
        pollfd waits[2] = {{m_fd, POLLIN, 0}, {m_wakeFd[0], POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Any readiness on the pipe means Stop wrote its byte, so the thread ends without reading
        // more probes.
        if (waits[1].revents)
            return;
        sockaddr_in peer{};
        socklen_t length = sizeof(peer);
        const ssize_t n = ::recvfrom(m_fd, buffer, sizeof(buffer), 0,
                                     reinterpret_cast<sockaddr*>(&peer), &length);
        if (n < 0)
            continue;
        // Every datagram is counted, silenced ones too; in kAnswerOnce the second probe sees count
        // 2 and gets no answer.
        const int count = ++m_received;
        if (m_mode == ProbeMode::kSilent || (m_mode == ProbeMode::kAnswerOnce && count > 1))
            continue;
        if (m_delayMs > 0) {
            // The delay ends early when the responder stops.
            pollfd wake{m_wakeFd[0], POLLIN, 0};
            // A positive result means the wake pipe became readable during the delay, so the
            // pending answer is dropped and the thread ends.
            if (::poll(&wake, 1, m_delayMs) > 0)
                return;
        }
        const int out = m_mode == ProbeMode::kWrongPort ? m_otherFd : m_fd;
        // The answer is the probe's own bytes, sent to the address recvfrom reported; only sends
        // that succeed are counted.
        if (::sendto(out, buffer, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&peer),
                     length) >= 0)
            ++m_answered;
    }
}

std::vector<std::unique_ptr<ProbeResponder>> StartProbeResponders(
    const DataSet& data, std::vector<std::string>* skipped) {
    constexpr uint16_t kProbePort = 8721;
    std::vector<std::unique_ptr<ProbeResponder>> responders;
    std::set<std::string> seen;
    for (const Node& node : data.nodes) {
        // Only addresses that begin with "127." qualify, and the set stops a second node with the
        // same address from binding it again.
        if (node.ping_ip.rfind("127.", 0) != 0 || !seen.insert(node.ping_ip).second)
            continue;
        auto responder =
            std::make_unique<ProbeResponder>(node.ping_ip, kProbePort, ProbeMode::kAnswer);
        try {
            responder->Start();
            responders.push_back(std::move(responder));
        } catch (const std::runtime_error&) {
            // A responder that failed to start is discarded, and its address is reported only when
            // the caller passed a list.
            if (skipped)
                skipped->push_back(node.ping_ip);
        }
    }
    return responders;
}

}  // namespace devserver
