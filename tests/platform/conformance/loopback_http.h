// A one-connection-at-a-time HTTP server on 127.0.0.1 whose answers a test scripts: BSD
// sockets here, Winsock on Windows. No system type shows in this header.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace conformance {

struct HttpExchange {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

// What the server sends: each piece after `gapMs` real milliseconds, then it closes. No piece
// closes the connection without a reply. With `endless` the last piece is sent again and
// again (each after the gap) until the client goes or the server is destroyed. A gap ends early
// when the server is destroyed, so a long one stands for a server that stays silent.
struct HttpAnswer {
    std::vector<std::string> pieces;
    int gapMs = 0;
    bool endless = false;
};

// A complete reply with Content-Length and "Connection: close".
std::string HttpReply(int status, const std::string& body, const std::string& extraHeaders = "");

class LoopbackHttp {
public:
    using Script = std::function<HttpAnswer(const HttpExchange&)>;

    explicit LoopbackHttp(Script script);
    ~LoopbackHttp();
    LoopbackHttp(const LoopbackHttp&) = delete;
    LoopbackHttp& operator=(const LoopbackHttp&) = delete;

    uint16_t Port() const;
    std::wstring Url(const std::string& path) const;
    std::vector<HttpExchange> Exchanges() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// A URL of a port on 127.0.0.1 where nothing listens.
std::wstring ClosedPortUrl(const std::string& scheme = "http");

}  // namespace conformance
