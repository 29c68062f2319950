// The devserver's view of one HTTP exchange, independent of the network library.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Json {
class Value;
}

namespace devserver {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string site;    // the listener that took it ("api", "backup", "web")
    std::string method;  // "GET", "POST", ...
    std::string target;  // path and query as sent
    std::string path;    // target without the query
    std::string query;
    HeaderList headers;
    std::string body;  // bytes as received
    std::string peer;  // the caller's address

    // A header's value ("" when absent); names compare without regard to case.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

struct HttpReply {
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    HeaderList headers;
    std::string body;

    // A JSON body written as the service writes it: compact, non-ASCII as \u escapes.
    static HttpReply Json(const Json::Value& value, int status = 200);
    static HttpReply Text(std::string text, std::string contentType = "text/plain; charset=utf-8",
                          int status = 200);
};

// The service's reply frame {"code", "msg"[, "data"]}.
HttpReply ServiceReply(int code, const std::string& msg);
HttpReply ServiceReply(int code, const std::string& msg, const Json::Value& data);

bool SameHeaderName(const std::string& a, const std::string& b);

}  // namespace devserver
