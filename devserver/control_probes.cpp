/*
 * Serves the three probe posts. Start checks the body, binds a new ProbeResponder and files it
 * under a fresh id. Counts reads that responder's counters, and Stop takes it out of the map and
 * stops it. A bad body throws std::invalid_argument, and the control site turns that into a 400.
 * m_lock guards only the map and the id counter.
 */
#include "devserver/control_probes.h"

#include <json/json.h>

#include <stdexcept>

#include "devserver/probe_responder.h"

namespace devserver {
namespace {

// Returns the key's integer only when it lies in [low, high]; a missing key is null, not an int,
// and throws like an out-of-range one. For example, port 70000 against 0..65535 throws.
int Number(const Json::Value& body, const char* key, int low, int high) {
    const Json::Value& v = body[key];
    if (!v.isInt() || v.asInt() < low || v.asInt() > high)
        throw std::invalid_argument(std::string("\"") + key + "\" must be a number from " +
                                    std::to_string(low) + " to " + std::to_string(high));
    return v.asInt();
}

}  // namespace

ControlProbes::ControlProbes() = default;

ControlProbes::~ControlProbes() = default;

// The actions capture this, so this object must outlive the router the posts are added to.
void ControlProbes::AddPosts(const AddControlPost& add) {
    add("/probe/start", [this](const Json::Value& body) { return Start(body); });
    add("/probe/counts", [this](const Json::Value& body) { return Counts(body); });
    add("/probe/stop", [this](const Json::Value& body) { return Stop(body); });
}

Json::Value ControlProbes::Start(const Json::Value& body) {
    if (!body["address"].isString())
        throw std::invalid_argument("\"address\" must be a string");
    if (!body["mode"].isString())
        throw std::invalid_argument("\"mode\" must be a string");
    const std::optional<ProbeMode> mode = ProbeModeNamed(body["mode"].asString());
    if (!mode)
        throw std::invalid_argument("unknown probe mode " + body["mode"].asString());
    const int port = Number(body, "port", 0, 65535);
    const int delayMs = body.isMember("delay_ms") ? Number(body, "delay_ms", 0, 60000) : 0;
    auto responder = std::make_unique<ProbeResponder>(body["address"].asString(),
                                                      static_cast<uint16_t>(port), *mode, delayMs);
    responder->Start();  // throws when the address cannot be bound
    // Binding happens before the lock is taken and before an id is drawn, so a failed bind leaves
    // no map entry and consumes no id.
    std::lock_guard<std::mutex> guard(m_lock);
    const int id = m_nextId++;
    m_responders.emplace(id, std::move(responder));
    Json::Value out(Json::objectValue);
    out["id"] = id;
    return out;
}

Json::Value ControlProbes::Counts(const Json::Value& body) {
    const int id = IdOf(body);
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_responders.find(id);
    if (found == m_responders.end())
        throw std::invalid_argument("no probe responder " + std::to_string(id));
    Json::Value out(Json::objectValue);
    out["received"] = found->second->ProbesReceived();
    out["answered"] = found->second->AnswersSent();
    return out;
}

Json::Value ControlProbes::Stop(const Json::Value& body) {
    const int id = IdOf(body);
    std::unique_ptr<ProbeResponder> stopped;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto found = m_responders.find(id);
        if (found == m_responders.end())
            throw std::invalid_argument("no probe responder " + std::to_string(id));
        // The responder leaves the map under the lock but is stopped outside it, so a slow stop
        // does not hold up the other posts. A second stop of the same id finds nothing and throws.
        stopped = std::move(found->second);
        m_responders.erase(found);
    }
    // The final counts, for the caller to read after the stop.
    stopped->Stop();
    Json::Value out(Json::objectValue);
    out["received"] = stopped->ProbesReceived();
    out["answered"] = stopped->AnswersSent();
    return out;
}

int ControlProbes::IdOf(const Json::Value& body) const {
    // A missing id reads as null and fails the int check; an integer with no responder is rejected
    // by the caller.
    const Json::Value& v = body["id"];
    if (!v.isInt())
        throw std::invalid_argument("\"id\" must be a number");
    return v.asInt();
}

}  // namespace devserver
