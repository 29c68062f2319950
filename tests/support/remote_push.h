// The push channel's server in the devserver program (tests under Wine), under the names of
// devserver::PushServer: frames pushed to every client, frames and close codes received,
// connections counted and dropped. Waits are in real time.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class ControlChannel;

class RemotePush {
public:
    // The port is the one the program printed (set once it has started).
    RemotePush(const ControlChannel& control, const uint16_t& port)
        : m_control(control), m_port(port) {}

    uint16_t port() const { return m_port; }
    void SetDeaf(bool deaf);

    void PushText(const std::string& frame);
    void PushBinary(const std::string& bytes);
    void Drop();

    std::vector<std::string> Received() const;
    std::vector<int> CloseCodes() const;
    int Accepted() const;
    int OpenConnections() const;

    bool WaitForReceived(size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool WaitForCloseCodes(size_t count,
                           std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool WaitForOpen(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool WaitForAccepted(int count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    bool WaitFor(const char* what, size_t count, std::chrono::milliseconds timeout) const;

    const ControlChannel& m_control;
    const uint16_t& m_port;
};

}  // namespace testsupport
