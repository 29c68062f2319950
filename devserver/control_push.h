// The control site's posts that drive the push channel's server beyond sending text frames
// (see control_site.h for the list).
#pragma once

#include <functional>
#include <string>

namespace Json {
class Value;
}

namespace devserver {

class Server;

using ControlAction = std::function<Json::Value(const Json::Value&)>;
// Adds one post: its path and what it does with the JSON body (an exception is a 400).
using AddControl = std::function<void(const std::string& path, ControlAction action)>;

void AddPushControls(const AddControl& add, Server& server);

}  // namespace devserver
