// The download handles in the WinINet role: libcurl here, WinHTTP on Windows. Without a TLS
// server in the Windows test program, these rows cover the checks before and around the
// connection; the transfers themselves are tested against the update host on Linux.
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/inet.h"
#include "tests/platform/conformance/conformance.h"
#include "tests/platform/conformance/loopback_http.h"

namespace {

using conformance::HttpAnswer;
using conformance::HttpExchange;
using conformance::HttpReply;
using conformance::LoopbackHttp;
using plat::inet::Session;
using plat::inet::UrlHandle;
using InetConformance = conformance::Conformance;

// The loopback server's address with https://.
std::wstring HttpsUrl(const LoopbackHttp& server, const std::string& path) {
    std::wstring url = server.Url(path);
    return L"https" + url.substr(4);
}

TEST_F(InetConformance, OnlyHttpsUrlsOnAnOpenSessionAreOpened) {
    Session session;
    ASSERT_EQ(0u, session.Open(L"BRIMLA"));
    struct Row {
        std::wstring url;
        plat::DWORD error;
    };
    const std::vector<Row> rows = {
        {L"http://127.0.0.1:1/autoupdate.xml", plat::kHttpUnrecognizedScheme},
        {L"ftp://127.0.0.1/x", plat::kHttpUnrecognizedScheme},
        {L"no address at all", plat::kHttpInvalidUrl},
        {conformance::ClosedPortUrl("https"), plat::kHttpCannotConnect},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.url.begin(), row.url.end()));
        UrlHandle handle;
        EXPECT_EQ(row.error, handle.Open(session, row.url, plat::inet::kFlagReload));
        plat::DWORD value = 0;
        EXPECT_EQ(plat::inet::kErrorIncorrectHandleState, handle.QueryStatusCode(&value));
        EXPECT_EQ(plat::inet::kErrorIncorrectHandleState, handle.QueryContentLength(&value));
        char buffer[4];
        EXPECT_EQ(plat::inet::kErrorIncorrectHandleState, handle.Read(buffer, 4, &value));
        EXPECT_EQ(0u, value);
    }
    Session closed;
    UrlHandle handle;
    EXPECT_EQ(plat::kErrorInvalidHandle, handle.Open(closed, L"https://127.0.0.1:1/x", 0));
    EXPECT_EQ(
        L"The application is moving from an SSL to an non-SSL connection because of a "
        L"redirect",
        plat::inet::ErrorDescription(plat::inet::kErrorHttpsToHttpOnRedirect));
}

TEST_F(InetConformance, AnUnreadableCaFileFailsBeforeAnyRequest) {
    LoopbackHttp server([](const HttpExchange&) { return HttpAnswer{{HttpReply(200, "x")}}; });
    Session missingCa;
    ASSERT_EQ(0u, missingCa.Open(L"BRIMLA"));
    missingCa.SetCaFile(WideFile("no-such-ca.pem"));
    UrlHandle handle;
    EXPECT_EQ(plat::kHttpSecureFailure, handle.Open(missingCa, HttpsUrl(server, "/x"), 0));
    EXPECT_TRUE(server.Exchanges().empty());
}

}  // namespace
