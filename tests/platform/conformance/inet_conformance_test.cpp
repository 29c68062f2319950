// The download handles in the WinINet role: libcurl here, WinHTTP on Windows. The transfers
// run against a TLS server of a test CA (tls_fixture.sh): under Wine the test run starts it
// beside Wine and names it in BRIMLA_TLS_FIXTURE; on Linux each test program starts its own.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/process.h"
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

// The session's bounds hold from the first wait on: a server that never answers the TLS
// handshake is left at the deadline, or soon after the cancel check says so, long before the
// connect limit.
TEST_F(InetConformance, TheDeadlineAndTheCancelCheckEndAStalledTlsSetUp) {
    using Clock = std::chrono::steady_clock;
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel check" : "deadline");
        // Takes the client's hello for the start of a request that never ends.
        LoopbackHttp server([](const HttpExchange&) { return HttpAnswer{}; });
        Session session;
        ASSERT_EQ(0u, session.Open(L"BRIMLA"));
        session.SetConnectTimeout(600000);
        session.SetReceiveTimeout(600000);
        const Clock::time_point cut = Clock::now() + std::chrono::milliseconds(800);
        if (cancel) {
            session.SetCancelCheck([cut] { return Clock::now() >= cut; });
        } else {
            session.SetDeadline(cut);
        }
        UrlHandle handle;
        EXPECT_EQ(cancel ? plat::inet::kErrorOperationCancelled : plat::kHttpTimeout,
                  handle.Open(session, HttpsUrl(server, "/file"), plat::inet::kFlagReload));
        // Far below the ten-minute limits; the TLS library's own start (reading the trust
        // store) is real work that a sanitizer build on a busy machine stretches to seconds.
        EXPECT_LT(Clock::now() - cut, std::chrono::seconds(10));
    }
}

#ifndef _WIN32
// The fixture's server, started and stopped by this test program.
class OwnTlsServer {
public:
    OwnTlsServer() { m_started = Run(L"start", &m_said); }
    ~OwnTlsServer() {
        std::string said;
        Run(L"stop", &said);
    }
    OwnTlsServer(const OwnTlsServer&) = delete;
    OwnTlsServer& operator=(const OwnTlsServer&) = delete;

    bool Started() const { return m_started; }
    // What the start said (why it failed).
    const std::string& Said() const { return m_said; }
    std::string Dir() const { return m_dir.file("tls"); }

private:
    bool Run(const wchar_t* action, std::string* output) const {
        const std::wstring script =
            plat::Utf8ToWide(BRIMLA_SOURCE_DIR "/tests/platform/conformance/tls_fixture.sh");
        plat::DWORD code = 1;
        const plat::DWORD e = plat::RunProcessCapture(
            L"/bin/bash", {L"bash", script, action, plat::Utf8ToWide(Dir())}, output, &code);
        return e == 0 && code == 0;
    }

    testsupport::TempDir m_dir;
    bool m_started = false;
    std::string m_said;
};
#endif

class InetTlsConformance : public conformance::Conformance {
protected:
#ifndef _WIN32
    static void SetUpTestSuite() {
        s_server = std::make_unique<OwnTlsServer>();
    }
    static void TearDownTestSuite() {
        s_server.reset();
    }
    static std::unique_ptr<OwnTlsServer> s_server;
#endif

    void SetUp() override {
        conformance::Conformance::SetUp();
#ifndef _WIN32
        ASSERT_TRUE(s_server->Started()) << s_server->Said();
        m_dir = s_server->Dir();
#else
        const char* dir = std::getenv("BRIMLA_TLS_FIXTURE");
        if (!dir)
            GTEST_SKIP() << "no TLS server (BRIMLA_TLS_FIXTURE) in this run";
        m_dir = dir;
#endif
        m_base = Base("port");
    }

    // The address of the fixture's server whose port is in `portFile`.
    std::wstring Base(const std::string& portFile) const {
        std::string port;
        EXPECT_EQ(0u, plat::fs::ReadAll(plat::Utf8ToWide(m_dir + "/" + portFile), &port));
        while (!port.empty() && (port.back() == '\n' || port.back() == '\r'))
            port.pop_back();
        return plat::Utf8ToWide("https://127.0.0.1:" + port);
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

    // How often the server was asked for `path`.
    int Requests(const std::string& path) const {
        std::string log;
        plat::fs::ReadAll(plat::Utf8ToWide(m_dir + "/server.log"), &log);
        int count = 0;
        const std::string line = "FILE:" + path.substr(1);
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++count;
        return count;
    }

    std::string m_dir;
    std::wstring m_base;
};

#ifndef _WIN32
std::unique_ptr<OwnTlsServer> InetTlsConformance::s_server;
#endif

TEST_F(InetTlsConformance, DownloadsWholeBodiesFromTheTrustedServer) {
    const Session session = Trusting("ca.pem");
    // The server may have served earlier runs of this test (its log is the run's).
    const int before = Requests("/big.bin");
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
    EXPECT_EQ(before + 2, Requests("/big.bin"));
}

// A host that speaks TLS 1.2 alone is reached (a session that left the protocols to a system
// whose defaults stop below 1.2 would not reach it).
TEST_F(InetTlsConformance, AHostOfTls12AloneIsReached) {
    UrlHandle handle;
    ASSERT_EQ(0u, handle.Open(Trusting("ca.pem"), Base("port-tls12") + L"/hello.txt",
                              plat::inet::kFlagReload));
    char buffer[64];
    plat::DWORD got = 0;
    ASSERT_EQ(0u, handle.Read(buffer, sizeof(buffer), &got));
    EXPECT_EQ("hello over tls", std::string(buffer, got));
}

TEST_F(InetTlsConformance, ServerOfAnotherCaIsRefused) {
    for (const char* caFile : {"other-ca.pem", ""}) {
        SCOPED_TRACE(*caFile ? caFile : "system store");
        UrlHandle handle;
        EXPECT_EQ(plat::kHttpSecureFailure,
                  handle.Open(Trusting(caFile), m_base + L"/hello.txt", 0));
    }
    // A synchronous WinHTTP request shows the server's certificate only once it is sent (a
    // GET, no data of ours), so the CA file's check leaves it there and never reads its reply;
    // libcurl checks during the handshake and sends none.
    if (!conformance::kWindows) {
        EXPECT_EQ(0, Requests("/hello.txt"));
    }
}

// Trusting the CA file is trusting its certificates for web servers of their own names: a
// certificate of that CA for another name, or for client authentication only, is refused.
TEST_F(InetTlsConformance, CertificateOfTheCaForAnotherUseOrNameIsRefused) {
    for (const char* portFile : {"port-wrong-name", "port-client-only"}) {
        SCOPED_TRACE(portFile);
        const std::wstring base = Base(portFile);
        UrlHandle handle;
        EXPECT_EQ(plat::kHttpSecureFailure,
                  handle.Open(Trusting("ca.pem"), base + L"/hello.txt", plat::inet::kFlagReload));
        plat::DWORD status = 0;
        EXPECT_EQ(plat::inet::kErrorIncorrectHandleState, handle.QueryStatusCode(&status));
    }
}

}  // namespace
