// ApiPost, ApiGet and the WinHTTP steps against the devserver.
#include "service/http_transport.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <string>

#include "devserver/handlers/endpoints.h"
#include "platform/fs.h"
#include "platform/logger.h"
#include "platform/text.h"
#include "support/real_time.h"
#include "support/temp_dir.h"
#include "tests/service/service_fixture.h"

namespace {

using devserver::BodyFault;
using devserver::Fault;
using servicetest::ServiceTest;

// Every POST here goes to this path, whose handler answers with JSON unless a fault is set.
constexpr char kPath[] = "/api/user/login";

std::string LoginBody() {
    // Any form the handler reads; the transport does not care.
    return "username=1&password=2";
}

using Transport = ServiceTest;

TEST_F(Transport, Status200ReturnsTheReplyWithoutLogOrReport) {
    plat::LogCapture log;
    std::wstring reply;
    SOUI::SStringW error = L"untouched";
    ASSERT_TRUE(ApiPost(ApiUrl(kPath).c_str(), reply, error, LoginBody()));
    EXPECT_EQ(reply, L"{\"code\":400,\"msg\":\"\\u53c2\\u6570\\u9519\\u8bef\"}");
    EXPECT_EQ(error, L"untouched");
    EXPECT_TRUE(log.Records().empty());
    EXPECT_TRUE(dev->State().ErrorReports().empty());

    const auto requests = dev->Log().To(kPath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].request.Header("Content-Type"), "application/x-www-form-urlencoded");
    // The POST carries no Expect header, so the server is never asked for a 100-continue step.
    EXPECT_FALSE(requests[0].request.HasHeader("Expect"));
    EXPECT_EQ(requests[0].body(), LoginBody());
}

TEST_F(Transport, OnlyStatus200SucceedsAndFailuresAreReportedWith134) {
    for (const int status : {201, 204, 500}) {
        SCOPED_TRACE(status);
        dev->State().ClearErrorReports();
        dev->SetFault(kPath, Fault::Status(status));
        plat::LogCapture log;
        const std::wstring url = ApiUrl(kPath);
        std::wstring reply = L"kept";
        SOUI::SStringW error;
        EXPECT_FALSE(ApiPost(url.c_str(), reply, error, LoginBody()));
        EXPECT_EQ(reply, L"kept");
        // Any status other than 200 gives the error text URL + "states ：" + status, with no space
        // in between, and the report carries the same text.
        const std::wstring expected = url + L"states ：" + std::to_wstring(status);
        EXPECT_EQ(std::wstring(error.c_str()), expected);

        const auto reports = dev->State().ErrorReports();
        ASSERT_EQ(reports.size(), 1u);
        // Reports use code 134 and carry the fixture's username and mask, with an empty memo and
        // token.
        EXPECT_EQ(reports[0].errorCode, 134);
        EXPECT_EQ(plat::Utf8ToWide(reports[0].errorMsg), expected);
        EXPECT_EQ(reports[0].memo, "");
        EXPECT_EQ(reports[0].token, "");
        EXPECT_EQ(reports[0].mask, "0123456789abcdef0123456789abcdef");
        EXPECT_EQ(reports[0].username, "demo");

        const auto records = log.Records();
        // The first record is info and the second error. The error line puts two spaces between
        // the URL and "states", unlike the error text.
        ASSERT_GE(records.size(), 2u);
        EXPECT_EQ(records[0].level, plat::LogLevel::kInfo);
        EXPECT_EQ(records[0].text.rfind(L"接口使用时间：", 0), 0u);
        EXPECT_EQ(records[1].level, plat::LogLevel::kError);
        EXPECT_EQ(records[1].text,
                  L"接口访问异常：" + url + L"  states ：" + std::to_wstring(status));
    }
}

TEST_F(Transport, ApiGetFailureTextAndLogLine) {
    dev->SetFault(devserver::kPathPublicIp, Fault::Status(404));
    plat::LogCapture log;
    const std::wstring url = dev.PublicIpUrlW();
    std::wstring reply;
    SOUI::SStringW error;
    EXPECT_FALSE(ApiGet(url.c_str(), reply, error));
    EXPECT_EQ(std::wstring(error.c_str()), url + L"states ：404");
    // For ApiGet the logged line has no space between the URL and the status, unlike ApiPost's
    // line.
    EXPECT_TRUE(log.Contains(L"接口访问异常：" + url + L"states ：404"));
    ASSERT_EQ(dev->State().ErrorReports().size(), 1u);
    EXPECT_EQ(dev->State().ErrorReports()[0].errorCode, 134);

    dev->ClearFaults();
    ASSERT_TRUE(ApiGet(url.c_str(), reply, error));
    EXPECT_EQ(reply, L"当前 IP：203.0.113.77  来自于：中国 广东 深圳 电信\n");
    const auto gets = dev->Log().To(devserver::kPathPublicIp);
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[1].request.method, "GET");
    // The count of 2 includes the failed first GET. The GET asks for no caching through the header
    // value "nocache".
    EXPECT_EQ(gets[1].request.Header("Cache-Control"), "nocache");
}

struct StepCase {
    const char* name;
    Fault fault;
    std::wstring text;  // after the URL
};

TEST_F(Transport, StepErrorTexts) {
    // Each row's text follows the URL. An empty body has a text of its own, and a dropped
    // connection gives the fixed prefix plus the system's message for the abnormal end.
    const StepCase cases[] = {
        {"empty body", Fault::Raw(""), L"url 获取数据为0   "},
        {"dropped connection", Fault::Drop(),
         L"接口访问 异常    The connection with the server was terminated abnormally"},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        dev->SetFault(kPath, c.fault);
        std::wstring reply;
        SOUI::SStringW error;
        EXPECT_FALSE(ApiPost(ApiUrl(kPath).c_str(), reply, error, LoginBody()));
        EXPECT_EQ(std::wstring(error.c_str()), ApiUrl(kPath) + c.text);
    }
    // Nothing listens: the primary refuses.
    dev->SetRefusing(devserver::kSiteApi, true);
    // The primary host now refuses, so the host is switched to the backup and the reporter
    // instance is dropped. The report the refused POST triggers can then be sent and checked.
    g_strApiHost = dev.BackupHostW().c_str();  // the report still has somewhere to go
    CErrorReporter::DestroyInstance();
    std::wstring reply;
    SOUI::SStringW error;
    EXPECT_FALSE(ApiPost(ApiUrl(kPath).c_str(), reply, error, LoginBody()));
    EXPECT_EQ(std::wstring(error.c_str()),
              ApiUrl(kPath) +
                  L"接口访问 异常    A connection with the server could not be "
                  L"established");
    const auto reports = dev->State().ErrorReports();
    ASSERT_FALSE(reports.empty());
    // The report's message is exactly the error text that ApiPost returned.
    EXPECT_EQ(plat::Utf8ToWide(reports.back().errorMsg), std::wstring(error.c_str()));
}

TEST_F(Transport, ReplyEndsAtAZeroByteAndBadUtf8IsStillConverted) {
    // The kZeroByte fault still yields the normal JSON, which shows the reply is read only up to
    // the zero byte.
    dev->SetFault(kPath, Fault::Body(BodyFault::kZeroByte));
    std::wstring reply;
    SOUI::SStringW error;
    ASSERT_TRUE(ApiPost(ApiUrl(kPath).c_str(), reply, error, LoginBody()));
    EXPECT_EQ(reply, L"{\"code\":400,\"msg\":\"\\u53c2\\u6570\\u9519\\u8bef\"}");

    dev->SetFault(kPath, Fault::Raw("{\"msg\":\"a\xFF\xC3(b\"}"));
    ASSERT_TRUE(ApiPost(ApiUrl(kPath).c_str(), reply, error, LoginBody()));
    // Each bad UTF-8 byte becomes one U+FFFD. The status is 200, so no report is sent.
    EXPECT_EQ(reply, L"{\"msg\":\"a\uFFFD\uFFFD(b\"}");
    EXPECT_TRUE(dev->State().ErrorReports().empty());
}

struct TimeoutCase {
    const char* name;
    bool fast;
    bool post;
    // Together with the other fields: fast sets g_bFastHttpTimeout, post picks ApiPost over
    // ApiGet, and ok is the expected outcome.
    plat::DWORD delayMs;  // of the server, scaled
    bool ok;
};

class TransportTimeouts : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // The whole fixture runs with time scaled to a tenth, while m_fullyScaled lives as long as
        // the fixture.
        plat::SetTimeScale(0.1);
    }
    const testsupport::NetworkTimeoutsFullyScaled m_fullyScaled;
};

TEST_F(TransportTimeouts, FastFlagShortensPostsOnly) {
    // 4000 ms -> 1 s, 10000 ms -> 2.5 s: a reply that is to come in time comes 750 ms of real
    // time before its limit, which a busy machine running a sanitizer (or Wine's WinHTTP) keeps.
    plat::SetTimeScale(0.25);
    // At scale 0.25 a fast POST has 4 s (1 s real) and every other request 10 s (2.5 s real). So
    // under the fast flag a POST passes at 1 s and fails at 7 s, while a normal POST passes at 7 s
    // and fails at 13 s. GETs ignore the flag.
    const TimeoutCase cases[] = {
        {"fast POST, 7 s late", true, true, 7000, false},
        {"fast POST, 1 s late", true, true, 1000, true},
        {"normal POST, 7 s late", false, true, 7000, true},
        {"normal POST, 13 s late", false, true, 13000, false},
        {"GET while fast, 7 s late", true, false, 7000, true},
        {"GET while fast, 13 s late", true, false, 13000, false},
    };
    for (const TimeoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_bFastHttpTimeout = c.fast ? 1 : 0;
        const std::string path = c.post ? kPath : devserver::kPathPublicIp;
        dev->SetFault(path, Fault::Delay(c.delayMs));
        const std::wstring url = c.post ? ApiUrl(kPath) : dev.PublicIpUrlW();
        std::wstring reply;
        SOUI::SStringW error;
        const bool ok = c.post ? ApiPost(url.c_str(), reply, error, LoginBody())
                               : ApiGet(url.c_str(), reply, error);
        EXPECT_EQ(ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(std::wstring(error.c_str()),
                      url + L"接口访问 异常    The operation timed out");
        }
        // Faults are cleared after each row so the next row's path starts unscripted.
        dev->ClearFaults();
    }
}

// A reply that trickles in never leaves the receive limit idle; the deadline ends it as a
// time-out. (Without a deadline this one would take 10 s.)
TEST_F(TransportTimeouts, AReplyThatTricklesInEndsAtTheDeadline) {
    const uint32_t gapMs = 100;  // the receive limit is 1 s, the deadline 4 s
    // 10000 / 100 = 100 pieces with 100 ms between them, so the reply alone would run well past
    // the 4 s deadline.
    dev->SetFault(kPath, Fault::Trickle(gapMs, 10000 / gapMs));
    plat::LogCapture log;
    const std::wstring url = ApiUrl(kPath);
    std::wstring reply;
    SOUI::SStringW error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ApiPost(url.c_str(), reply, error, LoginBody()));
    // The 8 s real bound is loose. Ending inside it with the time-out text shows the deadline, not
    // the end of the body, stopped the read.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    EXPECT_EQ(std::wstring(error.c_str()), url + L"接口访问 异常    The operation timed out");
    EXPECT_TRUE(log.Contains(L"The operation timed out"));
}

// A reply larger than its request takes fails as a refused connection does: the error text
// says why, the failure is logged and reported. A reply of just the limit is taken; the node
// list's limit is its own.
TEST_F(Transport, RepliesPastTheirBoundFailAndSayWhy) {
    struct Case {
        const char* name;
        Fault fault;
        size_t limit;
        bool ok;
    };
    // The fourth row shows kNodeListReplyLimit is above kApiReplyLimit, since a body one byte past
    // the API limit still passes under it.
    const Case cases[] = {
        {"just the limit", Fault::Sized(kApiReplyLimit), kApiReplyLimit, true},
        {"one byte past it", Fault::Sized(kApiReplyLimit + 1), kApiReplyLimit, false},
        {"without end", Fault::Endless(), kApiReplyLimit, false},
        {"node list, past the others' limit", Fault::Sized(kApiReplyLimit + 1), kNodeListReplyLimit,
         true},
        {"node list, one byte past its own", Fault::Sized(kNodeListReplyLimit + 1),
         kNodeListReplyLimit, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dev->State().ClearErrorReports();
        dev->SetFault(kPath, c.fault);
        plat::LogCapture log;
        const std::wstring url = ApiUrl(kPath);
        std::wstring reply;
        SOUI::SStringW error;
        // The limit is ApiPost's last argument, and on success the reply holds every byte served.
        ASSERT_EQ(ApiPost(url.c_str(), reply, error, LoginBody(), c.limit), c.ok);
        if (c.ok) {
            EXPECT_EQ(reply.size(), c.fault.stream->bytes);
            continue;
        }
        const std::wstring expected =
            url + L"接口访问 异常    The server's reply is larger than the request accepts";
        EXPECT_EQ(std::wstring(error.c_str()), expected);
        EXPECT_TRUE(log.Contains(L"接口访问异常：" + url));
        const auto reports = dev->State().ErrorReports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].errorCode, 134);
        EXPECT_EQ(plat::Utf8ToWide(reports[0].errorMsg), expected);
    }
}

TEST(WinHttpSteps, ReplyBytesAndGet2) {
    testsupport::DevServer dev;
    std::string reply;
    SOUI::SStringW error;
    // WinHttpGet hands back the page bytes with one zero byte added at the end.
    ASSERT_TRUE(WinHttpGet(dev.PublicIpUrlW().c_str(), reply, error));
    const std::string page = "当前 IP：203.0.113.77  来自于：中国 广东 深圳 电信\n";
    EXPECT_EQ(reply, page + std::string(1, '\0'));

    std::unique_ptr<unsigned char[]> data;
    int length = -1;
    // WinHttpGet2 returns a buffer and its exact length, without the added zero byte.
    ASSERT_TRUE(WinHttpGet2(dev.PublicIpUrlW().c_str(), data, length, error));
    ASSERT_EQ(length, static_cast<int>(page.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.get()), length), page);
}

std::string Deflate(const std::string& text) {
    // compressBound gives the worst-case size. compress lowers size to what it wrote, and the
    // string is cut to that.
    uLongf size = compressBound(text.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(text.data()), text.size());
    out.resize(size);
    return out;
}

TEST(WinHttpSteps, UncompressPath) {
    testsupport::DevServer dev;
    testsupport::TempDir dir;
    char cwd[4096] = {};
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    // A failed inflate writes error.txt into the current directory, so the test moves into a
    // temporary one and moves back on its last line.
    plat::fs::SetCurrentDir(plat::fs::Path(dir.str()));

    const std::string text = "{\"code\":200,\"msg\":\"inflated\"}";
    Fault packed = Fault::Raw(Deflate(text));
    // With its flag set to true, WinHttpPost reads this header as the inflated size to expect.
    packed.headers = {{"Content-UnCompress-Length", std::to_string(text.size())}};
    dev->SetFault(kPath, packed);
    std::string reply;
    SOUI::SStringW error;
    ASSERT_TRUE(WinHttpPost(dev.ApiUrl(kPath).c_str(), reply, error, true, "a=1"));
    EXPECT_EQ(reply, text);

    Fault broken = Fault::Raw("not deflated");
    broken.headers = packed.headers;
    dev->SetFault(kPath, broken);
    ASSERT_TRUE(WinHttpPost(dev.ApiUrl(kPath).c_str(), reply, error, true, "a=1"));
    // When inflating fails, the raw body comes back with a zero byte added and is also saved to
    // error.txt.
    EXPECT_EQ(reply, std::string("not deflated") + '\0');
    std::string saved;
    EXPECT_EQ(plat::fs::ReadAll(plat::fs::Path(dir.file("error.txt")), &saved), 0u);
    EXPECT_EQ(saved, "not deflated");

    // An announced size past what an int holds, and a body that inflates past the reply
    // limit: the chunk is bounded by the limit, and the bomb is kept raw.
    Fault huge = packed;
    huge.headers = {{"Content-UnCompress-Length", "99999999999999999999"}};
    dev->SetFault(kPath, huge);
    // A size too large for an int still lets the small body inflate fully, since the buffer is
    // bounded by the reply limit.
    ASSERT_TRUE(WinHttpPost(dev.ApiUrl(kPath).c_str(), reply, error, true, "a=1"));
    EXPECT_EQ(reply, text);
    const std::string bomb = Deflate(std::string(kApiReplyLimit + 1, '0'));
    Fault bombed = Fault::Raw(bomb);
    bombed.headers = huge.headers;
    dev->SetFault(kPath, bombed);
    ASSERT_TRUE(WinHttpPost(dev.ApiUrl(kPath).c_str(), reply, error, true, "a=1"));
    // A body that would inflate to one byte past the limit comes back raw with a zero byte added,
    // not inflated.
    EXPECT_EQ(reply, bomb + '\0');

    dev->SetFault(kPath, Fault::Raw("x"));  // no size header: the COM error of the header read
    EXPECT_FALSE(WinHttpPost(dev.ApiUrl(kPath).c_str(), reply, error, true, "a=1"));
    EXPECT_EQ(error, L"接口访问 异常    The requested header could not be located");
    plat::fs::SetCurrentDir(plat::fs::Path(std::string(cwd)));
}

TEST(WinHttpSteps, BodyEndsAtItsFirstZeroByte) {
    testsupport::DevServer dev;
    std::string reply;
    SOUI::SStringW error;
    ASSERT_TRUE(
        WinHttpPost(dev.ApiUrl(kPath).c_str(), reply, error, false, std::string("a=1\0b=2", 7)));
    EXPECT_EQ(dev->Log().To(kPath).at(0).body(), "a=1");
}

// The switch g_bUseSocketHttp takes the registered socket transport.
bool FakePost(const wchar_t*, const std::string& body, std::string& reply, SOUI::SStringW&,
              size_t) {
    // The fake reply starts with ANSI bytes, and the reply ApiPost returns shows them read in the
    // ANSI code page.
    reply = "\xD6\xD0:" + body;  // ANSI bytes
    return true;
}
bool FakeGet(const wchar_t*, std::string&, SOUI::SStringW& error) {
    error = L"socket failed";
    return false;
}

TEST_F(Transport, SocketSwitchUsesTheRegisteredTransport) {
    static const SocketHttpTransport fake{FakePost, FakeGet};
    SetSocketHttpTransport(&fake);
    g_bUseSocketHttp = 1;
    std::wstring reply;
    SOUI::SStringW error;
    const bool posted = ApiPost(ApiUrl(kPath).c_str(), reply, error, "x=1");
    const bool got = ApiGet(L"http://127.0.0.1:1/", reply, error);
    g_bUseSocketHttp = 0;
    SetSocketHttpTransport(nullptr);
    EXPECT_TRUE(posted);
    EXPECT_FALSE(got);
    // The reply is the fake POST's, because the failed GET leaves it as it was. The GET's error
    // text is the URL followed by the transport's own text.
    EXPECT_EQ(reply, L"中:x=1");
    EXPECT_EQ(error, L"http://127.0.0.1:1/socket failed");
    // The dev server never saw the POST, so the switch bypassed the default transport completely.
    EXPECT_TRUE(dev->Log().To(kPath).empty());
}

}  // namespace
