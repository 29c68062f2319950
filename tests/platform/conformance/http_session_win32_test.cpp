// The Windows request object's session: the system's proxy and TLS 1.2 and newer. (The Linux
// engine takes no proxy from anywhere: tests/platform/http_test.cpp.)
#ifdef _WIN32
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/http.h"
#include "platform/src/win32/winhttp_util.h"
#include "tests/platform/conformance/loopback_http.h"

namespace {

using conformance::HttpAnswer;
using conformance::HttpExchange;
using conformance::LoopbackHttp;

// Sets an environment variable of the process for the life of the object ("" removes it).
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        Set(value);
    }
    ~ScopedVariable() { Set(m_old); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void Set(const std::string& value) {
        _putenv_s(m_name, value.c_str());
        ::SetEnvironmentVariableA(m_name, value.empty() ? nullptr : value.c_str());
    }
    const char* m_name;
    std::string m_old;
};

TEST(HttpSessionConformance, SessionsSpeakTls12AndNewer) {
    const plat::win32::InternetHandle session(plat::win32::OpenSystemProxySession(L"conformance"));
    ASSERT_TRUE(session);
    const DWORD protocols = plat::win32::EnableModernTls(session.get());
    EXPECT_TRUE(protocols ==
                    (WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3) ||
                protocols == WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2)
        << protocols;
}

// A request goes through the proxy the system names (under Wine, with no WinHTTP setting in
// the registry: the environment's http_proxy), to an address where nothing listens.
TEST(HttpSessionConformance, RequestsGoThroughTheSystemsProxy) {
    LoopbackHttp proxy([](const HttpExchange& r) {
        return HttpAnswer{{conformance::HttpReply(200, "proxied " + r.target)}};
    });
    const ScopedVariable noProxy("no_proxy", "");
    const ScopedVariable httpProxy("http_proxy",
                                   "http://127.0.0.1:" + std::to_string(proxy.Port()));
    const std::wstring target = conformance::ClosedPortUrl() + L"api/user/login";
    plat::http::Request req;
    ASSERT_EQ(plat::S_OK, req.Open(L"GET", target));
    ASSERT_EQ(plat::S_OK, req.Send());
    std::string body;
    bool empty = true;
    ASSERT_EQ(plat::S_OK, req.GetResponseBody(&body, &empty));
    EXPECT_EQ("proxied " + std::string(target.begin(), target.end()), body);
}

}  // namespace
#endif
