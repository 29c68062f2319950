/*
 * Tests the socket HTTP client at three levels. URL splitting and request-text building run
 * offline on a bare CSocketHttpClient. The fixture tests send real requests to the dev server,
 * script each path's status and body through SetFault, and check what the server logged. Request
 * takes a page-mode flag, the URL, a reply buffer, an error text and the body. It succeeds only on
 * status 200 and leaves Status() holding a class such as kSuccess or kTimeout. The last test
 * routes ApiPost through the socket client by registering it and setting g_bUseSocketHttp, and
 * TearDown resets both.
 */
#include "service/socket_http_client.h"

#include <gtest/gtest.h>

#include <string>

#include "common/text_convert.h"
#include "common/user_state.h"
#include "platform/thread.h"
#include "service/http_transport.h"
#include "service/service_fixture.h"
#include "support/real_time.h"

namespace {

using devserver::Fault;

// Each row gives the parts SplitUrl must yield. Scheme and host are lower-cased and outer spaces
// trimmed, while the path keeps its case and its query. A missing scheme means http. The port
// comes from the scheme when absent: 80 for http, 443 for https, and 0 for a scheme it does not
// know. Backslashes become slashes.
TEST(SocketHttpClientUrl, SplitsSchemeHostPortAndPath) {
    const struct {
        const wchar_t* url;
        const wchar_t* scheme;
        const wchar_t* host;
        int port;
        const wchar_t* path;
    } cases[] = {
        {L"http://Example.COM:8080/Api/Login?A=B", L"http", L"example.com", 8080,
         L"/Api/Login?A=B"},
        {L"  example.com/x  ", L"http", L"example.com", 80, L"/x"},
        {L"HTTPS://h/p", L"https", L"h", 443, L"/p"},
        {L"ftp://h/p", L"ftp", L"h", 0, L"/p"},
        {L"http:\\\\h\\a\\b", L"http", L"h", 80, L"/a/b"},
        {L"127.0.0.1:1/", L"http", L"127.0.0.1", 1, L"/"},
    };
    // A fresh client for each row, so nothing from an earlier split can show up in the next check.
    for (const auto& c : cases) {
        CSocketHttpClient client;
        ASSERT_TRUE(client.SplitUrl(c.url)) << testing::PrintToString(c.url);
        EXPECT_EQ(client.Scheme().str(), c.scheme);
        EXPECT_EQ(client.Host().str(), c.host);
        EXPECT_EQ(client.Port(), c.port);
        EXPECT_EQ(client.Path().str(), c.path);
    }
    // Rejected inputs: empty or blank text, a URL without a path, an empty host, and ports that
    // are empty, not numeric, zero or above 65535. The six-digit port checks that a long digit run
    // is not taken.
    for (const wchar_t* bad :
         {L"", L"   ", L"http://host", L"http://:80/x", L"http:///x", L"http://h:abc/",
          L"http://h:0/", L"http://h:65536/", L"http://h:/x", L"http://h:123456/"}) {
        CSocketHttpClient client;
        EXPECT_FALSE(client.SplitUrl(bad)) << testing::PrintToString(bad);
    }
}

TEST(SocketHttpClientRequestText, PostCountsTheBodyInWireBytes) {
    CSocketHttpClient client;
    ASSERT_TRUE(client.SplitUrl(L"http://api.example:8081/api/user/login"));
    // The POST text is compared whole, so header order, the missing space after "Content-Type:"
    // and "Content-Length:", and the blank line before the body are all part of what BuildRequest
    // must produce.
    const std::wstring expected =
        L"POST /api/user/login HTTP/1.0\r\n"
        L"Host: api.example:8081\r\n"
        L"Accept: application/json\r\n"
        L"Pragma: no-cache\r\n"
        L"Cache-Control: no-cache\r\n"
        L"User-Agent: Mozilla / 5.0 (Windows; U; Windows NT 5.1; zh - CN; rv:1.9.2.3) Gecko / "
        L"20100401 Firefox / 3.6.3\r\n"
        L"Content-Type:application/x-www-form-urlencoded\r\n"
        L"Content-Length:12\r\n"  // "a=中文" is 2 + 2 * 3 bytes of UTF-8, plus "&b=1"
        L"Connection: close\r\n\r\n"
        L"a=中文&b=1";
    // false selects the POST form; the body goes in as wide text and BuildRequest encodes it to
    // count its bytes.
    EXPECT_EQ(client.BuildRequest(false, L"a=中文&b=1").str(), expected);
}

TEST(SocketHttpClientRequestText, GetNamesThePortUnlessItIs80) {
    CSocketHttpClient client;
    ASSERT_TRUE(client.SplitUrl(L"http://h:81/p"));
    // The GET form carries only the Host, User-Agent and Connection headers, and with port 81 the
    // Host header names the port.
    EXPECT_EQ(client.BuildRequest(true, L"").str(),
              L"GET /p HTTP/1.0\r\nHost: h:81\r\nUser-Agent: Mozilla / 5.0 (Windows; U; Windows "
              L"NT 5.1; zh - CN; rv:1.9.2.3) Gecko / 20100401 Firefox / 3.6.3\r\nConnection: "
              L"close\r\n\r\n");
    // The same client is split again, so this checks that the new split replaces the old port. At
    // the default 80 the Host line is just "h", as the first 30 characters show.
    ASSERT_TRUE(client.SplitUrl(L"http://h/p"));
    EXPECT_EQ(client.BuildRequest(true, L"").Left(30).str(), L"GET /p HTTP/1.0\r\nHost: h\r\nUser");
}

class SocketHttpClientTest : public servicetest::ServiceTest {
protected:
    // The switch and the registered transport are globals, so they are reset before the base
    // teardown to keep later tests on the default transport.
    void TearDown() override {
        g_bUseSocketHttp = 0;
        SetSocketHttpTransport(nullptr);
        ServiceTest::TearDown();
    }

    // A path of the API site that answers `status` with exactly `body`.
    std::wstring Scripted(const std::string& path, int status, const std::string& body) {
        // Fault::Raw serves the bytes as given. The status is set afterwards, so one helper covers
        // both success and error replies.
        Fault fault = Fault::Raw(body);
        fault.status = status;
        dev->SetFault(path, fault);
        return ApiUrl(path);
    }
};

// The server pads the JSON with junk before it and a tail after it, and Request must hand back
// only the object.
TEST_F(SocketHttpClientTest, PostSendsTheBodyIntactAndCutsOutTheJsonObject) {
    const std::wstring url =
        Scripted("/socket/post", 200, "junk {\"code\":200,\"msg\":\"中文\",\"data\":{}} tail");
    CSocketHttpClient client;
    std::string reply;
    SOUI::SStringW error;
    // The body goes in as ANSI bytes, yet the server log shows UTF-8 with Content-Length 12, so
    // Request converts the body before sending it.
    ASSERT_TRUE(client.Request(false, url.c_str(), reply, error, WideToAnsi(L"a=中文&b=x")));
    EXPECT_EQ(client.Status(), CSocketHttpClient::kSuccess);
    EXPECT_TRUE(error.IsEmpty());
    EXPECT_EQ(AnsiToWide(reply), L"{\"code\":200,\"msg\":\"中文\",\"data\":{}}");

    const auto logged = dev->Log().To("/socket/post");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].request.method, "POST");
    EXPECT_EQ(logged[0].body(), "a=\xE4\xB8\xAD\xE6\x96\x87&b=x");  // UTF-8, nothing cut
    EXPECT_EQ(logged[0].request.Header("Content-Length"), "12");
    EXPECT_EQ(logged[0].request.Header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(SocketHttpClientTest, PageModeGetKeepsTheWholeBody) {
    CSocketHttpClient client;
    std::string reply;
    SOUI::SStringW error;
    // true selects page mode, which returns the whole page text instead of cutting out a JSON
    // object, so both markers of the page must be found in it.
    ASSERT_TRUE(client.Request(true, dev.PublicIpUrlW().c_str(), reply, error, "wangye"));
    EXPECT_EQ(AnsiToWide(reply).rfind(L"当前 IP：", 0), 0u) << reply;
    EXPECT_NE(AnsiToWide(reply).find(L"来自于："), std::wstring::npos);
    const auto logged = dev->Log().To("/");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].request.method, "GET");
    EXPECT_EQ(logged[0].request.Header("Host"), "127.0.0.1");  // page mode leaves out the port
}

TEST_F(SocketHttpClientTest, OnlyStatus200Succeeds) {
    // Each row maps a non-200 status to the class Status() reports and to the error text. 400,
    // 404, 408, 500 and 505 have texts of their own. 401, 403, 302, 204 and 506 fall back to
    // "states ：" plus the number, with 401 and 403 classed as kBadRequest and the rest as kServer.
    const struct {
        int status;
        int statusClass;
        std::wstring error;
    } cases[] = {
        {400, CSocketHttpClient::kBadRequest, kSocketErrorBadRequest},
        {404, CSocketHttpClient::kNotFound, kSocketErrorNotFound},
        {408, CSocketHttpClient::kTimeout, kSocketErrorTimeout},
        {500, CSocketHttpClient::kServer, kSocketErrorServer},
        {505, CSocketHttpClient::kServer, kSocketErrorServer},
        {401, CSocketHttpClient::kBadRequest, L"states ：401"},
        {403, CSocketHttpClient::kBadRequest, L"states ：403"},
        {302, CSocketHttpClient::kServer, L"states ：302"},
        {204, CSocketHttpClient::kServer, L"states ：204"},
        {506, CSocketHttpClient::kServer, L"states ：506"},
    };
    for (const auto& c : cases) {
        const std::wstring url = Scripted("/socket/status", c.status, "{\"code\":200}");
        CSocketHttpClient client;
        // Seeded so the test can see that a failed request never writes the reply.
        std::string reply = "untouched";
        SOUI::SStringW error;
        EXPECT_FALSE(client.Request(false, url.c_str(), reply, error, "x=1")) << c.status;
        EXPECT_EQ(client.Status(), c.statusClass) << c.status;
        EXPECT_EQ(error.str(), c.error) << c.status;
        EXPECT_EQ(reply, "untouched");
    }
}

TEST_F(SocketHttpClientTest, FailuresWithoutAnAnswer) {
    // One client serves all these failures, so each check also shows that an earlier failure does
    // not spoil the next request.
    CSocketHttpClient client;
    std::string reply;
    SOUI::SStringW error;

    // Dropped without a reply: no status line.
    dev->SetFault("/socket/drop", Fault::Drop());
    EXPECT_FALSE(client.Request(false, ApiUrl("/socket/drop").c_str(), reply, error, "x=1"));
    // A dropped connection gives no status line and is reported with the server-error text.
    EXPECT_EQ(error.str(), kSocketErrorServer);

    // Nobody listening.
    dev->SetRefusing(devserver::kSiteApi, true);
    // With the API site refusing connections, the connect step fails before any request text is
    // written.
    EXPECT_FALSE(client.Request(false, ApiUrl("/api/user/login").c_str(), reply, error, "x=1"));
    EXPECT_EQ(error.str(), kSocketErrorConnect);
    dev->SetRefusing(devserver::kSiteApi, false);

    // Bad URLs, and a URL that asks for TLS, are not sent.
    for (const std::wstring& url :
         {std::wstring(L"http://nohost"), L"https://" + dev.ApiHostW() + L"/api/user/login"}) {
        EXPECT_FALSE(client.Request(false, url.c_str(), reply, error, "x=1"));
        EXPECT_EQ(error.str(), kSocketErrorBadUrl);
    }
    EXPECT_TRUE(dev->Log().To("/api/user/login").empty());
}

TEST_F(SocketHttpClientTest, SilentServerTimesOut) {
    const testsupport::NetworkTimeoutsFullyScaled fullyScaled;
    // The request's 10 s last 1 s real: enough for a sanitizer build to connect and send on a
    // busy machine, so what runs out is the wait for the reply.
    plat::SetTimeScale(0.1);
    Fault slow = Fault::Delay(100000);  // far beyond the 10 s of a request (10 s real)
    slow.rawBody = "{}";
    dev->SetFault("/socket/slow", slow);
    CSocketHttpClient client;
    std::string reply;
    SOUI::SStringW error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Request(false, ApiUrl("/socket/slow").c_str(), reply, error, "x=1"));
    // Returning within 5 s real shows that the request's own limit ended the wait, not the delayed
    // reply.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(client.Status(), CSocketHttpClient::kTimeout);
    EXPECT_EQ(error.str(), kSocketErrorTimeout);
}

// Replies are bounded as the other transport's: a body past the limit, or one without end,
// ends the request unread.
TEST_F(SocketHttpClientTest, RepliesPastTheirLimitAreNotRead) {
    const struct {
        const char* name;
        Fault fault;
        bool ok;
        std::wstring error;
    } cases[] = {
        {"just the limit", Fault::Sized(kApiReplyLimit), true, L""},
        {"one byte past it", Fault::Sized(kApiReplyLimit + 1), false, kSocketErrorTooLarge},
        {"without end", Fault::Endless(), false, kSocketErrorTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fault fault = c.fault;
        // Status is forced to 200, so only the size of the body decides the outcome.
        fault.status = 200;
        dev->SetFault("/socket/large", fault);
        CSocketHttpClient client;
        std::string reply;
        SOUI::SStringW error;
        EXPECT_EQ(client.Request(false, ApiUrl("/socket/large").c_str(), reply, error, "x=1"),
                  c.ok);
        EXPECT_EQ(error.str(), c.error);
    }
}

// A reply that trickles in never trips the time-out of a read; the deadline ends it.
TEST_F(SocketHttpClientTest, AReplyThatTricklesInEndsAtTheDeadline) {
    const testsupport::NetworkTimeoutsFullyScaled fullyScaled;
    plat::SetTimeScale(0.1);  // a read may wait 1 s real, the request 4 s
    dev->SetFault("/socket/trickle", Fault::Trickle(100, 200));  // 20 s in all
    CSocketHttpClient client;
    std::string reply;
    SOUI::SStringW error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Request(false, ApiUrl("/socket/trickle").c_str(), reply, error, "x=1"));
    // Finishing inside 10 s real shows that the request deadline stopped the read, not the end of
    // the trickle.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(client.Status(), CSocketHttpClient::kTimeout);
    EXPECT_EQ(error.str(), kSocketErrorTimeout);
}

TEST_F(SocketHttpClientTest, ServesApiPostAndItsFailureReportWhileTheSwitchIsSet) {
    // Makes the socket client the transport ApiPost uses while g_bUseSocketHttp is set; TearDown
    // undoes both.
    RegisterSocketHttpTransport();
    g_bUseSocketHttp = 1;

    const std::wstring url = Scripted("/socket/api", 200, "{\"code\":200,\"msg\":\"好\"}");
    std::wstring reply;
    SOUI::SStringW error;
    ASSERT_TRUE(ApiPost(url.c_str(), reply, error, "k=v"));
    EXPECT_EQ(reply, L"{\"code\":200,\"msg\":\"好\"}");
    // The User-Agent prefix in the server log shows the request went out with the socket client's
    // header text.
    EXPECT_EQ(dev->Log().To("/socket/api")[0].request.Header("User-Agent").substr(0, 9),
              "Mozilla /");

    const std::wstring failing = Scripted("/socket/fail", 404, "");
    EXPECT_FALSE(ApiPost(failing.c_str(), reply, error, "k=v"));
    // On failure ApiPost puts the URL before the transport's error text. It also sends an error
    // report with code 134, and that report too carries the socket client's User-Agent.
    EXPECT_EQ(error.str(), failing + kSocketErrorNotFound);
    const auto reports = dev->Log().To("/api/error/error-report");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Field("error_code"), "134");
    EXPECT_EQ(reports[0].request.Header("User-Agent").substr(0, 9), "Mozilla /");
}

}  // namespace
