// The download handles in the WinINet role: libcurl here, WinHTTP on Windows. The Windows run
// downloads from a TLS server the test run starts beside Wine (tls_fixture.sh, named by
// BRIMLA_TLS_FIXTURE); on Linux the transfers are tested against the update host instead.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/text.h"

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

class InetTlsConformance : public conformance::Conformance {
protected:
    void SetUp() override {
        conformance::Conformance::SetUp();
        const char* dir = std::getenv("BRIMLA_TLS_FIXTURE");
        if (!dir)
            GTEST_SKIP() << "no TLS server (BRIMLA_TLS_FIXTURE) in this run";
        m_dir = dir;
        std::string port;
        ASSERT_EQ(0u, plat::fs::ReadAll(plat::Utf8ToWide(m_dir + "/port"), &port));
        while (!port.empty() && (port.back() == '\n' || port.back() == '\r'))
            port.pop_back();
        m_base = plat::Utf8ToWide("https://127.0.0.1:" + port);
    }
    void TearDown() override {
        plat::inet::SetShortReadsForTest(false);
        conformance::Conformance::TearDown();
    }

    Session Trusting(const std::string& caFile) const {
        Session session;
        EXPECT_EQ(0u, session.Open(L"BRIMLA"));
        if (!caFile.empty())
            session.SetCaFile(plat::Utf8ToWide(m_dir + "/" + caFile));
        return session;
    }

    std::string m_dir;
    std::wstring m_base;
};

TEST_F(InetTlsConformance, DownloadsWholeBodiesFromTheTrustedServer) {
    const Session session = Trusting("ca.pem");
    for (const bool shortReads : {false, true}) {
        SCOPED_TRACE(shortReads ? "short reads" : "full reads");
        plat::inet::SetShortReadsForTest(shortReads);
        UrlHandle handle;
        ASSERT_EQ(0u, handle.Open(session, m_base + L"/big.bin", plat::inet::kFlagReload));
        plat::DWORD status = 0;
        ASSERT_EQ(0u, handle.QueryStatusCode(&status));
        EXPECT_EQ(200u, status);
        plat::DWORD length = 0;
        EXPECT_EQ(0u, handle.QueryContentLength(&length));
        EXPECT_EQ(204800u, length);
        std::string body;
        bool sawShort = false;
        std::vector<char> buffer(64 * 1024);
        for (;;) {
            plat::DWORD got = 0;
            ASSERT_EQ(0u,
                      handle.Read(buffer.data(), static_cast<plat::DWORD>(buffer.size()), &got));
            if (got == 0)
                break;
            sawShort = sawShort || (got < buffer.size() && body.size() + got < 204800);
            body.append(buffer.data(), got);
        }
        EXPECT_EQ(std::string(204800, 'x'), body);
        EXPECT_EQ(shortReads, sawShort);
    }
}

TEST_F(InetTlsConformance, ServerOfAnotherCaIsRefused) {
    for (const char* caFile : {"other-ca.pem", ""}) {
        SCOPED_TRACE(*caFile ? caFile : "system store");
        UrlHandle handle;
        EXPECT_EQ(plat::kHttpSecureFailure,
                  handle.Open(Trusting(caFile), m_base + L"/hello.txt", 0));
    }
}

}  // namespace
