// The probe responder for tests under Wine: a responder of the native devserver program (the
// newest devserver fixture alive), started, counted and stopped through its control site. It
// answers the calls of devserver::ProbeResponder under the same names; a call that fails throws
// std::runtime_error, Start too when the program cannot bind the address.
#pragma once

#include <cstdint>
#include <string>

#include "devserver/probe_mode.h"

namespace testsupport {
class ControlChannel;
}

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
    // The counts in the program while it runs; after Stop, those it ended with.
    int ProbesReceived() const;
    int AnswersSent() const;

private:
    // One of the counts: the program's while it runs, the last ones after Stop.
    int Count(const char* name, int stopped) const;

    const std::string m_address;
    const uint16_t m_port;
    const ProbeMode m_mode;
    const int m_delayMs;
    const testsupport::ControlChannel* m_control = nullptr;
    int m_id = 0;  // the program's number of the running responder; 0 when stopped
    int m_received = 0;
    int m_answered = 0;
};

}  // namespace devserver
