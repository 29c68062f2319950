// The Windows test build only (on Linux the responder runs in the test process).
#ifdef _WIN32

#include "support/probe_responder_process.h"

#include <json/json.h>

#include <stdexcept>

#include "support/devserver_process.h"

namespace devserver {

ProbeResponder::ProbeResponder(std::string address, uint16_t port, ProbeMode mode, int delayMs)
    : m_address(std::move(address)), m_port(port), m_mode(mode), m_delayMs(delayMs) {}

ProbeResponder::~ProbeResponder() {
    try {
        Stop();
    } catch (const std::exception&) {
        // The program ended first: its responders ended with it.
    }
}

// Does nothing while a responder runs (m_id nonzero). Otherwise it takes the newest devserver's
// control channel and starts a responder there. The id that /probe/start returns marks this object
// as running, and the kept counts are zeroed.
void ProbeResponder::Start() {
    if (m_id != 0)
        return;
    m_control = testsupport::DevServer::NewestControl();
    if (m_control == nullptr)
        throw std::runtime_error("probe responder: no devserver fixture runs the responders");
    Json::Value body(Json::objectValue);
    body["address"] = m_address;
    body["port"] = m_port;
    body["mode"] = ProbeModeName(m_mode);
    body["delay_ms"] = m_delayMs;
    m_id = m_control->Post("/probe/start", body)["id"].asInt();
    m_received = 0;
    m_answered = 0;
}

void ProbeResponder::Stop() {
    if (m_id == 0)
        return;
    Json::Value body(Json::objectValue);
    body["id"] = m_id;
    // m_id is cleared before the post, so if the post throws the object already counts as stopped
    // and the destructor does not post again.
    m_id = 0;
    const Json::Value counts = m_control->Post("/probe/stop", body);
    m_received = counts["received"].asInt();
    m_answered = counts["answered"].asInt();
}

// While a responder runs, this asks the program for the named count over /probe/counts. Once
// stopped, it returns the value kept from Stop, which is 0 before any start.
int ProbeResponder::Count(const char* name, int stopped) const {
    if (m_id == 0)
        return stopped;
    Json::Value body(Json::objectValue);
    body["id"] = m_id;
    return m_control->Post("/probe/counts", body)[name].asInt();
}

int ProbeResponder::ProbesReceived() const {
    return Count("received", m_received);
}

int ProbeResponder::AnswersSent() const {
    return Count("answered", m_answered);
}

}  // namespace devserver

#endif  // _WIN32
