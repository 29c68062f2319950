// The endpoint table of one site: method + path -> handler.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "devserver/http_message.h"

namespace devserver {

using Handler = std::function<HttpReply(const HttpRequest&)>;

class Router {
public:
    // Adds (or replaces) the handler of a method and an exact path.
    void Add(const std::string& method, const std::string& path, Handler handler);
    // Runs the handler; 404 for an unknown path, 405 for a known path with another method.
    HttpReply Dispatch(const HttpRequest& request) const;
    bool Has(const std::string& method, const std::string& path) const;

private:
    std::map<std::pair<std::string, std::string>, Handler> m_handlers;  // (path, method)
};

}  // namespace devserver
