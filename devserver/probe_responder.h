// The nodes' UDP probe responder: one per node address (127.0.0.x) and port (8721 in
// production). It answers each probe datagram, answers only the first, stays silent, or
// answers from another port, after an optional delay; it counts the probes it received.
//
//   devserver::ProbeResponder responder("127.0.0.2", 8721, devserver::ProbeMode::kAnswer);
//   responder.Start();   // throws std::runtime_error when the address cannot be bound
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devserver/probe_mode.h"

namespace devserver {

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

struct DataSet;

// Answering responders on port 8721 for every loopback probe address (127.x.x.x) of the
// data set's nodes, one per address; an address that cannot be bound is named in *skipped.
std::vector<std::unique_ptr<ProbeResponder>> StartProbeResponders(
    const DataSet& data, std::vector<std::string>* skipped);

}  // namespace devserver
