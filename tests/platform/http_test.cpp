#include "platform/http.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread.h"
#include "support/real_time.h"

namespace {

using plat::http::Request;
using Clock = std::chrono::steady_clock;

struct RawRequest {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

void SendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

std::string Reply(int status, const std::string& body, const std::string& extraHeaders = "") {
    return "HTTP/1.1 " + std::to_string(status) +
           " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
           extraHeaders + "\r\n" + body;
}

// A one-connection-at-a-time HTTP server on 127.0.0.1 whose answers a test scripts.
class LoopbackServer {
public:
    using Script = std::function<void(int fd, const RawRequest&)>;

    explicit LoopbackServer(Script script) : m_script(std::move(script)) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        ::listen(m_listen, 8);
        socklen_t len = sizeof(addr);
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { Run(); });
    }

    ~LoopbackServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }

    std::wstring Url(const std::string& path) const {
        const std::string url = "http://127.0.0.1:" + std::to_string(m_port) + path;
        return std::wstring(url.begin(), url.end());
    }

    std::vector<RawRequest> Requests() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    void Run() {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                continue;
            timeval tv{2, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
            RawRequest request;
            if (ReadRequest(fd, &request)) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_requests.push_back(request);
                }
                m_script(fd, request);
            }
            ::close(fd);
        }
    }

    static bool ReadRequest(int fd, RawRequest* out) {
        std::string data;
        char buffer[4096];
        size_t headEnd = std::string::npos;
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return false;
            data.append(buffer, static_cast<size_t>(n));
        }
        const std::string head = data.substr(0, headEnd);
        size_t lineEnd = head.find("\r\n");
        const std::string first = head.substr(0, lineEnd);
        out->method = first.substr(0, first.find(' '));
        out->target = first.substr(first.find(' ') + 1);
        out->target = out->target.substr(0, out->target.find(' '));
        while (lineEnd != std::string::npos) {
            const size_t next = head.find("\r\n", lineEnd + 2);
            const std::string line = head.substr(lineEnd + 2, next - lineEnd - 2);
            const size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                for (char& c : name)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                out->headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
            }
            lineEnd = next;
        }
        const auto length = out->headers.find("content-length");
        const size_t want = length == out->headers.end() ? 0 : std::stoul(length->second);
        out->body = data.substr(headEnd + 4);
        while (out->body.size() < want) {
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return false;
            out->body.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }

    Script m_script;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<RawRequest> m_requests;
    std::thread m_thread;
};

// A port on 127.0.0.1 where nothing listens.
std::wstring ClosedPortUrl() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";
    return std::wstring(url.begin(), url.end());
}

TEST(HttpRequest, PostSendsUtf8BodyWithOwnHeadersOnly) {
    LoopbackServer server([](int fd, const RawRequest&) {
        SendAll(fd, Reply(200, "{\"code\":200}", "X-Extra: yes\r\n"));
    });
    Request req;
    ASSERT_EQ(req.Open(L"POST", server.Url("/api/x")), plat::S_OK);
    ASSERT_EQ(req.SetRequestHeader(L"Content-Type", L"application/x-www-form-urlencoded"),
              plat::S_OK);
    ASSERT_EQ(req.Send(L"a=1&mode=模式1"), plat::S_OK);

    long status = 0;
    ASSERT_EQ(req.GetStatus(&status), plat::S_OK);
    EXPECT_EQ(status, 200);
    std::string body;
    bool empty = true;
    ASSERT_EQ(req.GetResponseBody(&body, &empty), plat::S_OK);
    EXPECT_EQ(body, "{\"code\":200}");
    EXPECT_FALSE(empty);
    std::wstring extra;
    ASSERT_EQ(req.GetResponseHeader(L"x-EXTRA", &extra), plat::S_OK);
    EXPECT_EQ(extra, L"yes");
    EXPECT_EQ(req.GetResponseHeader(L"X-Missing", &extra),
              plat::HResultFromWin32(plat::kHttpHeaderNotFound));

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const RawRequest& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/api/x");
    EXPECT_EQ(r.body,
              "a=1&mode=\xE6\xA8\xA1\xE5\xBC\x8F"
              "1");
    EXPECT_EQ(r.headers.at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.headers.at("user-agent"),
              "Mozilla/4.0 (compatible; Win32; WinHttp.WinHttpRequest.5)");
    EXPECT_EQ(r.headers.count("expect"), 0u);
    EXPECT_EQ(r.headers.count("accept-encoding"), 0u);
}

TEST(HttpRequest, GetWithoutBodyAndEmptyReply) {
    LoopbackServer server([](int fd, const RawRequest&) { SendAll(fd, Reply(200, "")); });
    Request req;
    ASSERT_EQ(req.Open(L"GET", server.Url("/page")), plat::S_OK);
    ASSERT_EQ(req.SetRequestHeader(L"Cache-Control", L"nocache"), plat::S_OK);
    ASSERT_EQ(req.Send(), plat::S_OK);
    std::string body = "old";
    bool empty = false;
    ASSERT_EQ(req.GetResponseBody(&body, &empty), plat::S_OK);
    EXPECT_TRUE(empty);
    EXPECT_EQ(body, "");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].headers.at("cache-control"), "nocache");
    EXPECT_EQ(requests[0].headers.count("content-length"), 0u);
}

TEST(HttpRequest, StatusIsReportedNotFailedAndRedirectsAreFollowed) {
    LoopbackServer server([](int fd, const RawRequest& r) {
        if (r.target == "/old")
            SendAll(fd, Reply(302, "", "Location: /missing\r\n"));
        else
            SendAll(fd, Reply(404, "gone"));
    });
    Request req;
    ASSERT_EQ(req.Open(L"GET", server.Url("/old")), plat::S_OK);
    ASSERT_EQ(req.Send(), plat::S_OK);
    long status = 0;
    ASSERT_EQ(req.GetStatus(&status), plat::S_OK);
    EXPECT_EQ(status, 404);
    std::string body;
    bool empty = true;
    ASSERT_EQ(req.GetResponseBody(&body, &empty), plat::S_OK);
    EXPECT_EQ(body, "gone");
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST(HttpRequest, ProxyFromEnvironmentIsIgnored) {
    LoopbackServer server([](int fd, const RawRequest&) { SendAll(fd, Reply(200, "direct")); });
    const std::wstring deadProxy = ClosedPortUrl();
    const std::string proxy(deadProxy.begin(), deadProxy.end());
    ::setenv("http_proxy", proxy.c_str(), 1);
    ::setenv("HTTP_PROXY", proxy.c_str(), 1);
    ::setenv("all_proxy", proxy.c_str(), 1);
    Request req;
    req.Open(L"GET", server.Url("/"));
    const plat::HRESULT hr = req.Send();
    ::unsetenv("http_proxy");
    ::unsetenv("HTTP_PROXY");
    ::unsetenv("all_proxy");
    ASSERT_EQ(hr, plat::S_OK) << std::string(req.LastError().Description().begin(),
                                             req.LastError().Description().end());
    std::string body;
    bool empty = true;
    req.GetResponseBody(&body, &empty);
    EXPECT_EQ(body, "direct");
}

struct FailureCase {
    const char* name;
    LoopbackServer::Script script;  // null: nothing listens
    plat::DWORD code;
    const wchar_t* description;
};

TEST(HttpRequest, NetworkFailuresAreComErrorsWithDescriptions) {
    const FailureCase cases[] = {
        {"refused", nullptr, plat::kHttpCannotConnect,
         L"A connection with the server could not be established"},
        {"closed without reply", [](int, const RawRequest&) {}, plat::kHttpConnectionError,
         L"The connection with the server was terminated abnormally"},
        {"body shorter than Content-Length",
         [](int fd, const RawRequest&) {
             SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b");
         },
         plat::kHttpConnectionError, L"The connection with the server was terminated abnormally"},
        {"not HTTP", [](int fd, const RawRequest&) { SendAll(fd, "garbage\r\n\r\n"); },
         plat::kHttpInvalidServerResponse,
         L"The server returned an invalid or unrecognized response"},
        {"redirect to another scheme",
         [](int fd, const RawRequest&) {
             SendAll(fd, Reply(302, "", "Location: file:///etc/passwd\r\n"));
         },
         plat::http::kErrorRedirectFailed,
         L"The redirection failed because either the scheme changed or all the attempts made "
         L"to redirect failed"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<LoopbackServer> server;
        std::wstring url = ClosedPortUrl();
        if (c.script) {
            server = std::make_unique<LoopbackServer>(c.script);
            url = server->Url("/");
        }
        Request req;
        ASSERT_EQ(req.Open(L"POST", url), plat::S_OK);
        const plat::HRESULT hr = req.Send(L"x=1");
        EXPECT_EQ(hr, plat::HResultFromWin32(c.code));
        EXPECT_EQ(req.LastError().Error(), hr);
        EXPECT_EQ(req.LastError().Code(), c.code);
        EXPECT_EQ(req.LastError().Description(), c.description);
        long status = 0;
        EXPECT_EQ(req.GetStatus(&status),
                  plat::HResultFromWin32(plat::http::kErrorCannotCallBeforeSend));
    }
}

TEST(HttpRequest, CallsOutOfOrderAndBadUrlsFail) {
    Request req;
    long status = 0;
    EXPECT_EQ(req.SetRequestHeader(L"A", L"b"),
              plat::HResultFromWin32(plat::http::kErrorCannotCallBeforeOpen));
    EXPECT_EQ(req.Send(), plat::HResultFromWin32(plat::http::kErrorCannotCallBeforeOpen));
    EXPECT_EQ(req.GetStatus(&status),
              plat::HResultFromWin32(plat::http::kErrorCannotCallBeforeSend));
    EXPECT_EQ(req.Open(L"GET", L"ftp://127.0.0.1/file"),
              plat::HResultFromWin32(plat::kHttpUnrecognizedScheme));
    EXPECT_EQ(req.Open(L"GET", L"http://127.0.0.1:99999999/"),
              plat::HResultFromWin32(plat::kHttpInvalidUrl));
    EXPECT_EQ(req.LastError().Description(), L"The URL is invalid");
    EXPECT_EQ(req.Open(L"GET", L"http://127.0.0.1/"), plat::S_OK);
    EXPECT_EQ(req.SetRequestHeader(L"Bad\r\nName", L"x"),
              plat::HResultFromWin32(plat::kErrorInvalidParameter));
}

class ScaledHttp : public ::testing::Test {
protected:
    void SetUp() override { plat::SetTimeScale(0.02); }  // 4000 ms -> 80 ms
    void TearDown() override { plat::SetTimeScale(0); }
    const testsupport::NetworkTimeoutsFullyScaled m_fullyScaled;
};

long long Since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST_F(ScaledHttp, ReceiveTimeOutFollowsTheTimeScale) {
    LoopbackServer server([](int fd, const RawRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SendAll(fd, Reply(200, "late"));
    });
    Request fast;
    fast.SetTimeouts(4000, 4000, 4000, 4000);
    fast.Open(L"POST", server.Url("/"));
    const auto start = Clock::now();
    EXPECT_EQ(fast.Send(L"a=1"), plat::HResultFromWin32(plat::kHttpTimeout));
    EXPECT_LT(Since(start), 250);
    EXPECT_EQ(fast.LastError().Description(), L"The operation timed out");

    Request slow;
    slow.SetTimeouts(30000, 30000, 30000, 30000);  // 600 ms real
    slow.Open(L"POST", server.Url("/"));
    EXPECT_EQ(slow.Send(L"a=1"), plat::S_OK);
}

TEST_F(ScaledHttp, ReceiveTimeOutIsAnIdleLimitNotATotal) {
    // Ten pieces 60 ms apart: 600 ms in all, never 400 ms without progress (wide margins, so a
    // loaded machine does not turn the gaps into idle time-outs).
    LoopbackServer server([](int fd, const RawRequest&) {
        SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n");
        for (int i = 0; i < 10; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            SendAll(fd, "x");
        }
    });
    Request req;
    req.SetTimeouts(20000, 20000, 20000, 20000);  // 400 ms at this scale
    req.Open(L"GET", server.Url("/"));
    ASSERT_EQ(req.Send(), plat::S_OK);
    std::string body;
    bool empty = true;
    req.GetResponseBody(&body, &empty);
    EXPECT_EQ(body, "xxxxxxxxxx");
}

}  // namespace
