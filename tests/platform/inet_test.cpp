/*
 * Tests the download layer, Session and UrlHandle, against a local HTTPS update host provided by
 * UpdateHostFixture. A session is opened with an agent name and given the fixture's CA file. A
 * handle then opens an https URL on that session, and status, length and body are read until a
 * read returns no bytes. Tests cover short reads, truncated and length-less bodies, the https-only
 * rule including redirects, certificate trust, timeouts, environment proxies and URL canonical
 * form. TearDown switches off the short-read hook and resets the time scale, so later tests start
 * without them.
 */
#include "platform/inet.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/thread.h"
#include "support/connect_proxy.h"
#include "support/temp_dir.h"
#include "support/update_host_fixture.h"
#include "tests/platform/conformance/loopback_http.h"

namespace {

using devserver::kSiteUpdate;
using devserver::UpdateFault;
using plat::DWORD;
using plat::inet::Session;
using plat::inet::UrlHandle;

// Fills size bytes from a fixed-seed linear congruential step, keeping the top byte of each state,
// so the content is the same on every run.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

// Results of one Fetch; each error field holds that step's code, 0 on success.
struct Download {
    DWORD openError = 0;
    DWORD status = 0;
    DWORD lengthError = 0;
    DWORD length = 0;
    DWORD readError = 0;
    std::string body;
    bool sawShortRead = false;  // a read gave less than asked, and more data came after it
};

class InetTest : public ::testing::Test {
protected:
    void TearDown() override {
        plat::inet::SetShortReadsForTest(false);
        plat::SetTimeScale(0);
    }

    // The fixture's host certificate chains to caFile, so this session trusts it. The narrow path
    // is widened byte by byte.
    Session TrustingSession() {
        Session session;
        EXPECT_EQ(0u, session.Open(L"BRIMLA"));
        session.SetCaFile(std::wstring(update.caFile().begin(), update.caFile().end()));
        return session;
    }

    // Reads the whole body with blocks of `block` bytes.
    static Download Fetch(const Session& session, const std::wstring& url, size_t block = 65536) {
        Download d;
        UrlHandle handle;
        // kFlagReload asks for a fresh copy, and the host log shows Cache-Control: no-cache. A
        // failed open returns at once with the other fields left 0.
        d.openError = handle.Open(session, url, plat::inet::kFlagReload);
        if (d.openError)
            return d;
        EXPECT_EQ(0u, handle.QueryStatusCode(&d.status));
        d.lengthError = handle.QueryContentLength(&d.length);
        std::vector<char> buffer(block);
        // sawShortRead turns true only when a read returning data follows a short one, so a short
        // final block does not count. For example, 716817 bytes in 256 KiB blocks arrive as
        // 262144, 262144 and 192529 bytes, then 0, and the flag stays false.
        bool lastWasShort = false;
        for (;;) {
            DWORD got = 0;
            d.readError = handle.Read(buffer.data(), static_cast<DWORD>(block), &got);
            // Stops on an error, or on an empty read, which marks the end of the body.
            if (d.readError || got == 0)
                break;
            d.sawShortRead = d.sawShortRead || lastWasShort;
            lastWasShort = got < block;
            d.body.append(buffer.data(), got);
        }
        return d;
    }

    std::wstring Url(const std::string& path) const { return update.UrlW(kSiteUpdate, path); }

    testsupport::UpdateHostFixture update;
};

TEST_F(InetTest, ReadsWholeBodyWithStatusLengthAndAgent) {
    // 700 KiB plus 17 bytes, so the body is not a whole number of blocks.
    const std::string bytes = Pattern(700 * 1024 + 17);
    update.host().Put("/files/a.bin", bytes);

    const Download d = Fetch(TrustingSession(), Url("/files/a.bin"), 256 * 1024);
    ASSERT_EQ(0u, d.openError);
    EXPECT_EQ(200u, d.status);
    EXPECT_EQ(0u, d.lengthError);
    EXPECT_EQ(bytes.size(), d.length);
    EXPECT_EQ(0u, d.readError);
    EXPECT_EQ(bytes, d.body);
    EXPECT_FALSE(d.sawShortRead) << "a read fills the buffer as far as the body goes";

    // Exactly one request reached the host, and it carried the session's agent name.
    const auto requests = update.host().Log().To("/files/a.bin");
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("BRIMLA", requests[0].request.Header("User-Agent"));
    EXPECT_EQ("no-cache", requests[0].request.Header("Cache-Control"));
}

TEST_F(InetTest, ShortReadHookStillDeliversEveryByte) {
    const std::string bytes = Pattern(200 * 1024);
    update.host().Put("/files/b.bin", bytes);
    // Reads now deliver less than asked, so the flag must turn true while the body still arrives
    // whole.
    plat::inet::SetShortReadsForTest(true);

    const Download d = Fetch(TrustingSession(), Url("/files/b.bin"), 64 * 1024);
    ASSERT_EQ(0u, d.openError);
    EXPECT_EQ(0u, d.readError);
    EXPECT_TRUE(d.sawShortRead);
    EXPECT_EQ(bytes, d.body);
}

TEST_F(InetTest, StatusOtherThan200IsReadNotFailed) {
    const Download d = Fetch(TrustingSession(), Url("/files/missing.bin"));
    ASSERT_EQ(0u, d.openError);
    // A 404 opens without error; the status is only reported, and judging it is left to the
    // caller.
    EXPECT_EQ(404u, d.status);
}

TEST_F(InetTest, BodyShorterThanItsLengthIsAFailedReadNeverAnEnd) {
    const std::string bytes = Pattern(300 * 1024);
    update.host().Put("/files/c.bin", bytes);
    // The host stops after 100 KiB of a body whose length says 300 KiB.
    update.host().SetFault("/files/c.bin", UpdateFault::Truncate(100 * 1024));

    const Download d = Fetch(TrustingSession(), Url("/files/c.bin"));
    ASSERT_EQ(0u, d.openError);
    EXPECT_EQ(bytes.size(), d.length);
    EXPECT_EQ(plat::kHttpConnectionError, d.readError);
    EXPECT_LT(d.body.size(), bytes.size());
}

TEST_F(InetTest, MissingLengthIsHeaderNotFoundAndBodyEndsAtClose) {
    const std::string bytes = Pattern(5000);
    update.host().Put("/files/d.bin", bytes);
    // Without Content-Length, the length query gives header-not-found, and reading continues until
    // the server closes, still delivering every byte.
    update.host().SetFault("/files/d.bin", UpdateFault::NoLength());

    const Download d = Fetch(TrustingSession(), Url("/files/d.bin"));
    ASSERT_EQ(0u, d.openError);
    EXPECT_EQ(plat::kHttpHeaderNotFound, d.lengthError);
    EXPECT_EQ(0u, d.readError);
    EXPECT_EQ(bytes, d.body);
}

TEST_F(InetTest, OnlyHttpsUrlsAreOpened) {
    const Session session = TrustingSession();
    struct Case {
        std::wstring url;
        DWORD error;
    } cases[] = {
        {L"http://127.0.0.1:1/autoupdate.xml", plat::kHttpUnrecognizedScheme},
        {L"ftp://127.0.0.1/x", plat::kHttpUnrecognizedScheme},
        {L"no address at all", plat::kHttpInvalidUrl},
    };
    for (const Case& c : cases) {
        UrlHandle handle;
        // Plain http and other schemes are refused before any connection, as the empty host log
        // afterwards shows.
        EXPECT_EQ(c.error, handle.Open(session, c.url, 0));
        DWORD status = 0;
        EXPECT_NE(0u, handle.QueryStatusCode(&status)) << "a failed open leaves no reply";
    }
    EXPECT_TRUE(update.host().Log().All().empty());

    Session closed;
    UrlHandle handle;
    // A session that was never opened gives invalid-handle.
    EXPECT_EQ(plat::kErrorInvalidHandle, handle.Open(closed, Url("/x"), 0));
}

TEST_F(InetTest, CertificateMustChainToTheTrustedCa) {
    update.host().Put("/files/e.bin", "e");
    testsupport::TempDir dir;
    const std::string otherCa = dir.file("other-ca.pem");
    std::ofstream(otherCa) << testsupport::MakeTlsIdentity("Other CA").caPem;

    Session system;  // the system store does not know the test CA
    ASSERT_EQ(0u, system.Open(L"BRIMLA"));
    Session other;
    ASSERT_EQ(0u, other.Open(L"BRIMLA"));
    other.SetCaFile(std::wstring(otherCa.begin(), otherCa.end()));
    Session missing;
    ASSERT_EQ(0u, missing.Open(L"BRIMLA"));
    missing.SetCaFile(L"/nonexistent/ca.pem");

    // No CA file, an unrelated CA, and a missing CA file all fail with the secure-failure code,
    // and none of them sends the request.
    for (const Session* session : {&system, &other, &missing}) {
        UrlHandle handle;
        EXPECT_EQ(plat::kHttpSecureFailure, handle.Open(*session, Url("/files/e.bin"), 0));
    }
    EXPECT_TRUE(update.host().Log().To("/files/e.bin").empty()) << "no request before trust";
}

TEST_F(InetTest, RedirectsStayOnHttps) {
    update.host().Put("/files/new.bin", "moved content");
    update.host().SetFault("/files/old.bin",
                           UpdateFault::Redirect(update.Url(kSiteUpdate, "/files/new.bin")));
    // A redirect to https on the same host is followed; one to plain http fails the open with its
    // own error.
    update.host().SetFault("/files/plain.bin", UpdateFault::Redirect("http://127.0.0.1:1/x"));
    const Session session = TrustingSession();

    const Download moved = Fetch(session, Url("/files/old.bin"));
    ASSERT_EQ(0u, moved.openError);
    EXPECT_EQ(200u, moved.status);
    EXPECT_EQ("moved content", moved.body);

    UrlHandle handle;
    EXPECT_EQ(plat::inet::kErrorHttpsToHttpOnRedirect,
              handle.Open(session, Url("/files/plain.bin"), 0));
}

TEST_F(InetTest, RefusedConnectionAndIdleServerFail) {
    // The fallback site refuses connections, which gives cannot-connect.
    update.host().SetRefusing(devserver::kSiteUpdateFallback, true);
    const Session session = TrustingSession();
    UrlHandle refused;
    EXPECT_EQ(plat::kHttpCannotConnect,
              refused.Open(session, update.UrlW(devserver::kSiteUpdateFallback, "/x"), 0));

    // 100 ms of real time without data against a pause of 3 s.
    plat::SetTimeScale(0.05);
    update.host().Put("/files/slow.bin", Pattern(4096));
    update.host().SetFault("/files/slow.bin", UpdateFault::Stall(1000, 60000));
    Session slow = TrustingSession();
    // The timeout counts scaled time, so the stall outlasts it, and the read fails with a timeout
    // after a successful open.
    slow.SetReceiveTimeout(2000);
    const Download d = Fetch(slow, Url("/files/slow.bin"));
    ASSERT_EQ(0u, d.openError);
    EXPECT_EQ(plat::kHttpTimeout, d.readError);
}

// Downloads take the system's proxy from the environment: the proxy is asked for a tunnel to
// the server, whose certificate is still checked end to end; a host that no_proxy names is
// reached directly; a proxy that does not answer fails the download.
TEST_F(InetTest, DownloadsTakeTheProxyOfTheEnvironment) {
    update.host().Put("/files/a.bin", "through");
    testsupport::ConnectProxy proxy;
    const std::wstring closedUrl = conformance::ClosedPortUrl("http");
    // ClosedPortUrl ends with '/', dropped here so the proxy value is only scheme, host and port.
    const std::string closed(closedUrl.begin(), closedUrl.end() - 1);  // without the '/'
    const std::string server = update.Url(kSiteUpdate, "");
    // A tunnelled fetch reaches the proxy as this CONNECT line naming the server's host and port,
    // taken from its https URL.
    const std::string tunnel =
        "CONNECT " + server.substr(std::string("https://").size()) + " HTTP/1.1";
    const struct {
        const char* name;
        std::map<std::string, std::string> env;
        bool throughProxy;
        bool downloads;
    } cases[] = {
        {"https_proxy", {{"https_proxy", proxy.Url()}}, true, true},
        {"HTTPS_PROXY", {{"HTTPS_PROXY", proxy.Url()}}, true, true},
        {"all_proxy", {{"all_proxy", proxy.Url()}}, true, true},
        {"no_proxy names the host",
         {{"https_proxy", proxy.Url()}, {"no_proxy", "127.0.0.1"}},
         false,
         true},
        {"NO_PROXY names the host",
         {{"https_proxy", proxy.Url()}, {"NO_PROXY", "127.0.0.1"}},
         false,
         true},
        {"http_proxy is for plain http", {{"http_proxy", proxy.Url()}}, false, true},
        {"no proxy set", {}, false, true},
        {"the proxy does not answer", {{"https_proxy", closed}}, false, false},
    };
    // seen is the proxy's running request count; each case must add exactly one request when it
    // goes through the proxy and none otherwise.
    size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets this case's variables for the fetch below.
        testsupport::ProxyEnvironment env(c.env);
        const Download d = Fetch(TrustingSession(), Url("/files/a.bin"));
        if (c.downloads) {
            EXPECT_EQ(0u, d.openError);
            EXPECT_EQ(200u, d.status) << "the server's reply, not the proxy's";
            EXPECT_EQ(0u, d.lengthError);
            EXPECT_EQ(7u, d.length);
            EXPECT_EQ("through", d.body);
        } else {
            EXPECT_NE(0u, d.openError);
        }
        const std::vector<std::string> requests = proxy.Requests();
        ASSERT_EQ(seen + (c.throughProxy ? 1 : 0), requests.size());
        if (c.throughProxy) {
            EXPECT_EQ(tunnel, requests.back());
        }
        seen = requests.size();
    }
}

TEST(InetUrl, CanonicalFormOnTheWire) {
    // Backslashes become slashes and spaces become %20, non-ASCII text is percent-encoded as
    // UTF-8, and an existing %25 is kept rather than encoded again.
    EXPECT_EQ("https://h:1/files/lang/cn%20x.dat",
              plat::inet::CanonicalUrl(L"https://h:1/files/lang\\cn x.dat"));
    EXPECT_EQ("https://h/%E6%96%87.txt", plat::inet::CanonicalUrl(L"https://h/\u6587.txt"));
    EXPECT_EQ("https://h/a?b=c%25", plat::inet::CanonicalUrl(L"https://h/a?b=c%25"));
}

}  // namespace
