// The nodes' UDP probe responder: one per node address (127.0.0.x) and port (8721 in
// production). It answers each probe datagram, answers only the first, stays silent, or
// answers from another port, after an optional delay; it counts the probes it received.
//
//   devserver::ProbeResponder responder("127.0.0.2", 8721, devserver::ProbeMode::kAnswer);
//   responder.Start();   // throws std::runtime_error when the address cannot be bound
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace devserver {

enum class ProbeMode {
    kAnswer,      // every probe gets an answer
    kAnswerOnce,  // only the first probe
    kSilent,      // none
    kWrongPort,   // answers go out from another socket (another source port)
};

class ProbeResponder {
public:
    ProbeResponder(std::string address, uint16_t port, ProbeMode mode, int delayMs = 0);
    ~ProbeResponder();
    ProbeResponder(const ProbeResponder&) = delete;
    ProbeResponder& operator=(const ProbeResponder&) = delete;

    void Start();
    void Stop();

    const std::string& address() const { return m_address; }
    uint16_t port() const { return m_port; }
    int ProbesReceived() const { return m_received.load(); }
    int AnswersSent() const { return m_answered.load(); }

private:
    void Loop();

    const std::string m_address;
    const uint16_t m_port;
    const ProbeMode m_mode;
    const int m_delayMs;
    int m_fd = -1;
    int m_otherFd = -1;
    int m_wakeFd[2] = {-1, -1};
    std::atomic<int> m_received{0};
    std::atomic<int> m_answered{0};
    std::thread m_thread;
};

}  // namespace devserver
