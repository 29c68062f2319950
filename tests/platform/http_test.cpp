// The request object's Linux engine beyond the shared conformance table: the environment's
// proxy settings, which libcurl would otherwise follow, are ignored.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/http.h"
#include "tests/platform/conformance/loopback_http.h"

namespace {

using conformance::HttpAnswer;
using conformance::HttpExchange;
using conformance::LoopbackHttp;
using plat::http::Request;

// Every proxy variable points at a closed port, so a request that followed them would fail.
// Getting the body direct shows the request went straight to the loopback server.
TEST(HttpRequest, ProxyFromEnvironmentIsIgnored) {
    LoopbackHttp server(
        [](const HttpExchange&) { return HttpAnswer{{conformance::HttpReply(200, "direct")}}; });
    const std::wstring deadProxy = conformance::ClosedPortUrl();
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
    // The variables are unset before this assertion, so an early return on failure cannot leave
    // them set for later tests. The message carries the request's last error description.
    ASSERT_EQ(hr, plat::S_OK) << std::string(req.LastError().Description().begin(),
                                             req.LastError().Description().end());
    std::string body;
    bool empty = true;
    req.GetResponseBody(&body, &empty);
    EXPECT_EQ(body, "direct");
}

}  // namespace
