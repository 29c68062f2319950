// The control site's probe responders: started, counted and stopped by a test in another
// process (its posts are listed in control_site.h). Each lives until it is stopped or the
// control site ends.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Json {
class Value;
}

namespace devserver {

class ProbeResponder;

using ControlAction = std::function<Json::Value(const Json::Value&)>;
// Adds a post of the control site; an action's exception becomes a 400 reply.
using AddControlPost = std::function<void(const std::string& path, ControlAction action)>;

class ControlProbes {
public:
    ControlProbes();
    ~ControlProbes();
    ControlProbes(const ControlProbes&) = delete;
    ControlProbes& operator=(const ControlProbes&) = delete;

    void AddPosts(const AddControlPost& add);

private:
    Json::Value Start(const Json::Value& body);
    Json::Value Counts(const Json::Value& body);
    Json::Value Stop(const Json::Value& body);
    int IdOf(const Json::Value& body) const;

    std::mutex m_lock;
    std::map<int, std::unique_ptr<ProbeResponder>> m_responders;
    int m_nextId = 1;
};

}  // namespace devserver
