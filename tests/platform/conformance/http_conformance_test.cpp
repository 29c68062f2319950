// The request object in the WinHTTP role against a scripted server on the loopback address:
// libcurl here, WinHTTP on Windows.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/http.h"
#include "platform/thread.h"
#include "platform/transfer_stop.h"
#include "support/real_time.h"
#include "tests/platform/conformance/conformance.h"
#include "tests/platform/conformance/loopback_http.h"

namespace {

using conformance::HttpAnswer;
using conformance::HttpExchange;
using conformance::HttpReply;
using conformance::LoopbackHttp;
using plat::http::Request;
using HttpConformance = conformance::Conformance;

// Wraps a whole reply as the answer's single piece, with a gap of 0 ms. The second field is the
// pause between pieces, as the later tests set it through gapMs or the same brace position.
HttpAnswer Answer(const std::string& reply) {
    return HttpAnswer{{reply}, 0};
}

// Cuts each wide character to one char. It is used only to print error descriptions beside a
// failed assertion, where the text is plain ASCII.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

TEST_F(HttpConformance, PostSendsItsBodyAndHeadersAndReadsTheReply) {
    LoopbackHttp server([](const HttpExchange&) {
        return Answer(HttpReply(200, "{\"code\":200}", "X-Extra: yes\r\n"));
    });
    Request req;
    ASSERT_EQ(plat::S_OK, req.SetTimeouts(10000, 10000, 10000, 10000));
    ASSERT_EQ(plat::S_OK, req.Open(L"POST", server.Url("/api/x?a=1")));
    ASSERT_EQ(plat::S_OK,
              req.SetRequestHeader(L"Content-Type", L"application/x-www-form-urlencoded"));
    // The body goes in as wide text, and the server must receive its UTF-8 bytes. The two CJK
    // characters below arrive as six bytes, followed by the literal "1".
    ASSERT_EQ(plat::S_OK, req.Send(L"a=1&mode=\u6a21\u5f0f1"))
        << Narrow(req.LastError().Description());

    long status = 0;
    ASSERT_EQ(plat::S_OK, req.GetStatus(&status));
    EXPECT_EQ(200, status);
    std::string body;
    bool empty = true;
    ASSERT_EQ(plat::S_OK, req.GetResponseBody(&body, &empty));
    EXPECT_EQ("{\"code\":200}", body);
    EXPECT_FALSE(empty);
    std::wstring extra;
    // The lookup ignores case: "x-EXTRA" must find the "X-Extra" header the script sent.
    ASSERT_EQ(plat::S_OK, req.GetResponseHeader(L"x-EXTRA", &extra));
    EXPECT_EQ(L"yes", extra);
    // A header the reply lacks is an error HRESULT, not an empty string.
    EXPECT_EQ(plat::HResultFromWin32(plat::kHttpHeaderNotFound),
              req.GetResponseHeader(L"X-Missing", &extra));
    // Once Send has run, the request takes no more headers.
    EXPECT_EQ(plat::HResultFromWin32(plat::http::kErrorCannotCallAfterSend),
              req.SetRequestHeader(L"A", L"b"));

    const auto exchanges = server.Exchanges();
    ASSERT_EQ(1u, exchanges.size());
    const HttpExchange& r = exchanges[0];
    EXPECT_EQ("POST", r.method);
    EXPECT_EQ("/api/x?a=1", r.target);
    EXPECT_EQ(
        "a=1&mode=\xE6\xA8\xA1\xE5\xBC\x8F"
        "1",
        r.body);
    // The loopback server keys the headers it records in lower case. So every lookup here uses
    // lower-case names, whatever case the request used.
    EXPECT_EQ("application/x-www-form-urlencoded", r.headers.at("content-type"));
    // The agent string must be the WinHTTP one on both platforms, and no Expect or Accept-Encoding
    // header may go out with the request.
    EXPECT_EQ("Mozilla/4.0 (compatible; Win32; WinHttp.WinHttpRequest.5)",
              r.headers.at("user-agent"));
    EXPECT_EQ(0u, r.headers.count("expect"));
    EXPECT_EQ(0u, r.headers.count("accept-encoding"));
}

TEST_F(HttpConformance, GetWithoutBodyAndAnEmptyReply) {
    LoopbackHttp server([](const HttpExchange&) { return Answer(HttpReply(200, "")); });
    Request req;
    ASSERT_EQ(plat::S_OK, req.Open(L"GET", server.Url("/page")));
    ASSERT_EQ(plat::S_OK, req.SetRequestHeader(L"Cache-Control", L"nocache"));
    ASSERT_EQ(plat::S_OK, req.Send()) << Narrow(req.LastError().Description());
    // The body and the flag start with the opposite values, so the test shows that GetResponseBody
    // overwrites both on an empty reply.
    std::string body = "old";
    bool empty = false;
    ASSERT_EQ(plat::S_OK, req.GetResponseBody(&body, &empty));
    EXPECT_TRUE(empty);
    EXPECT_EQ("", body);
    const auto exchanges = server.Exchanges();
    ASSERT_EQ(1u, exchanges.size());
    EXPECT_EQ("GET", exchanges[0].method);
    EXPECT_EQ("nocache", exchanges[0].headers.at("cache-control"));
    // A GET without a body must not announce a length, not even zero.
    EXPECT_EQ(0u, exchanges[0].headers.count("content-length"));
}

TEST_F(HttpConformance, StatusesAreReportedAndRedirectsFollowed) {
    LoopbackHttp server([](const HttpExchange& r) {
        if (r.target == "/old")
            return Answer(HttpReply(302, "", "Location: /missing\r\n"));
        if (r.target == "/created")
            return Answer(HttpReply(201, "made"));
        if (r.target == "/broken")
            return Answer(HttpReply(500, "oops"));
        // A 304 that states a length of 42 but sends no body. The client must not wait for 42
        // bytes: the row below expects an empty body and status 304.
        if (r.target == "/same")  // a length without body, as a reply to HEAD or a 304 has
            return Answer("HTTP/1.1 304 Not Modified\r\nContent-Length: 42\r\n\r\n");
        return Answer(HttpReply(404, "gone"));
    });
    struct Row {
        const char* path;
        long status;
        const char* body;
    };
    // The "/old" row reports the final answer, not the 302. "/old" redirects to "/missing", which
    // falls to the 404 "gone" reply.
    const std::vector<Row> rows = {{"/created", 201, "made"},
                                   {"/broken", 500, "oops"},
                                   {"/old", 404, "gone"},
                                   {"/same", 304, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        Request req;
        ASSERT_EQ(plat::S_OK, req.Open(L"GET", server.Url(row.path)));
        ASSERT_EQ(plat::S_OK, req.Send()) << Narrow(req.LastError().Description());
        long status = 0;
        ASSERT_EQ(plat::S_OK, req.GetStatus(&status));
        EXPECT_EQ(row.status, status);
        std::string body;
        bool empty = true;
        ASSERT_EQ(plat::S_OK, req.GetResponseBody(&body, &empty));
        EXPECT_EQ(row.body, body);
    }
    // Four rows send four requests, and the redirect of "/old" adds one more: 4 + 1 = 5.
    EXPECT_EQ(5u, server.Exchanges().size()) << "the redirect is followed once";

    // A POST answered by a redirect goes on as a GET without body.
    Request post;
    ASSERT_EQ(plat::S_OK, post.Open(L"POST", server.Url("/old")));
    ASSERT_EQ(plat::S_OK, post.Send(L"a=1")) << Narrow(post.LastError().Description());
    const auto exchanges = server.Exchanges();
    // The 5 earlier exchanges plus the POST to "/old" and the GET that follows the redirect to
    // "/missing" make 7. That is why the new pair sits at indexes 5 and 6.
    ASSERT_EQ(7u, exchanges.size());
    EXPECT_EQ("POST", exchanges[5].method);
    EXPECT_EQ("a=1", exchanges[5].body);
    EXPECT_EQ("GET", exchanges[6].method);
    EXPECT_EQ("/missing", exchanges[6].target);
    EXPECT_EQ("", exchanges[6].body);
}

TEST_F(HttpConformance, NetworkFailuresAreComErrorsWithDescriptions) {
    struct Row {
        const char* name;
        // Rows with a null script get no server and use ClosedPortUrl instead, so the connection
        // is refused.
        LoopbackHttp::Script script;  // null: nothing listens
        plat::DWORD code;
        const wchar_t* description;
        // The server closed without a word: a broken connection for libcurl, an invalid reply
        // for WinHTTP; callers treat both as a failed network call.
        plat::DWORD otherCode = 0;
    };
    const std::vector<Row> rows = {
        {"refused", nullptr, plat::kHttpCannotConnect,
         L"A connection with the server could not be established"},
        {"closed without reply", [](const HttpExchange&) { return HttpAnswer{}; },
         plat::kHttpConnectionError, L"The connection with the server was terminated abnormally",
         plat::kHttpInvalidServerResponse},
        {"body shorter than Content-Length",
         [](const HttpExchange&) {
             return Answer("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b");
         },
         plat::kHttpConnectionError, L"The connection with the server was terminated abnormally"},
        {"not HTTP", [](const HttpExchange&) { return Answer("garbage\r\n\r\n"); },
         plat::kHttpInvalidServerResponse,
         L"The server returned an invalid or unrecognized response"},
        {"redirect to another scheme",
         [](const HttpExchange&) {
             return Answer(HttpReply(302, "", "Location: file:///etc/passwd\r\n"));
         },
         plat::http::kErrorRedirectFailed,
         L"The redirection failed because either the scheme changed or all the attempts made "
         L"to redirect failed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<LoopbackHttp> server;
        // The closed-port URL is the default and is replaced by the server's URL when the row has
        // a script. The server object lives until the end of the iteration, so it outlives the
        // request.
        std::wstring url = conformance::ClosedPortUrl();
        if (row.script) {
            server = std::make_unique<LoopbackHttp>(row.script);
            url = server->Url("/");
        }
        Request req;
        ASSERT_EQ(plat::S_OK, req.Open(L"POST", url));
        const plat::HRESULT hr = req.Send(L"x=1");
        // The HRESULT that Send returns must equal the one kept in LastError.
        EXPECT_EQ(hr, req.LastError().Error());
        const plat::DWORD code = req.LastError().Code();
        // When the platform reported the alternative code, only the description's agreement with
        // that code is checked. The row's own description belongs to `code`.
        if (row.otherCode != 0 && code == row.otherCode) {
            EXPECT_EQ(plat::http::MakeError(code).Description(), req.LastError().Description());
        } else {
            EXPECT_EQ(plat::HResultFromWin32(row.code), hr);
            EXPECT_EQ(row.description, req.LastError().Description());
        }
        long status = 0;
        // A failed Send leaves the request as if it was never sent, so asking for the status still
        // fails.
        EXPECT_EQ(plat::HResultFromWin32(plat::http::kErrorCannotCallBeforeSend),
                  req.GetStatus(&status));
    }
}

TEST_F(HttpConformance, CallsOutOfOrderAndBadUrlsFail) {
    Request req;
    long status = 0;
    // Before Open, no header may be set and nothing sent, and before a successful Send no status
    // may be read.
    EXPECT_EQ(plat::HResultFromWin32(plat::http::kErrorCannotCallBeforeOpen),
              req.SetRequestHeader(L"A", L"b"));
    EXPECT_EQ(plat::HResultFromWin32(plat::http::kErrorCannotCallBeforeOpen), req.Send());
    EXPECT_EQ(plat::HResultFromWin32(plat::http::kErrorCannotCallBeforeSend),
              req.GetStatus(&status));
    struct Row {
        const wchar_t* url;
        plat::DWORD code;
    };
    const std::vector<Row> rows = {
        {L"ftp://127.0.0.1/file", plat::kHttpUnrecognizedScheme},
        {L"http://127.0.0.1:99999999/", plat::kHttpInvalidUrl},
        {L"no address at all", plat::kHttpUnrecognizedScheme},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(plat::HResultFromWin32(row.code), req.Open(L"GET", row.url)) << Narrow(row.url);
    }
    // The failed Opens leave the same object usable: a valid URL opens afterwards.
    EXPECT_EQ(plat::S_OK, req.Open(L"GET", L"http://127.0.0.1/"));
    // A header name carrying CR LF could inject a header line, so it is refused as an invalid
    // parameter.
    EXPECT_EQ(plat::HResultFromWin32(plat::kErrorInvalidParameter),
              req.SetRequestHeader(L"Bad\r\nName", L"x"));
}

// The server answers after a second of real time: a 4 s time-out at a scale of 0.02 (80 ms)
// ends before it, as it would not unscaled; a 150 s one (3 s) takes the answer.
TEST_F(HttpConformance, ReceiveTimeOutFollowsTheTimeScale) {
    // At a scale of 0.02, 4000 ms becomes 80 ms, below the server's 1000 ms pause, and 150000 ms
    // becomes 3000 ms, above it.
    plat::SetTimeScale(0.02);
    const testsupport::NetworkTimeoutsFullyScaled fullyScaled;
    LoopbackHttp server([](const HttpExchange&) {
        HttpAnswer late = Answer(HttpReply(200, "late"));
        // The server waits this long before sending the reply.
        late.gapMs = 1000;
        return late;
    });
    Request fast;
    fast.SetTimeouts(4000, 4000, 4000, 4000);
    fast.Open(L"POST", server.Url("/"));
    EXPECT_EQ(plat::HResultFromWin32(plat::kHttpTimeout), fast.Send(L"a=1"));
    EXPECT_EQ(L"The operation timed out", fast.LastError().Description());

    Request slow;
    slow.SetTimeouts(150000, 150000, 150000, 150000);
    slow.Open(L"POST", server.Url("/"));
    EXPECT_EQ(plat::S_OK, slow.Send(L"a=1")) << Narrow(slow.LastError().Description());
    // The scale goes back to 0 at the end, as in each scaled test of this file.
    plat::SetTimeScale(0);
}

TEST_F(HttpConformance, ReceiveTimeOutIsAnIdleLimitNotATotal) {
    // At this scale, 50000 ms becomes an idle limit of 1000 ms.
    plat::SetTimeScale(0.02);  // 50000 ms -> 1 s
    const testsupport::NetworkTimeoutsFullyScaled fullyScaled;
    // Fifteen pieces 100 ms apart: 1.5 s in all, never near 1 s without progress (a margin a
    // loaded machine does not turn into an idle time-out).
    LoopbackHttp server([](const HttpExchange&) {
        // The head goes first, then 15 one-byte pieces follow, each 100 ms after the last.
        // Content-Length 15 matches the pieces' total. A total-time limit of 1 s would end this
        // reply; an idle limit never does.
        HttpAnswer slow{{"HTTP/1.1 200 OK\r\nContent-Length: 15\r\nConnection: close\r\n\r\n"},
                        100};
        slow.pieces.insert(slow.pieces.end(), 15, "x");
        return slow;
    });
    Request req;
    req.SetTimeouts(50000, 50000, 50000, 50000);
    req.Open(L"GET", server.Url("/"));
    ASSERT_EQ(plat::S_OK, req.Send()) << Narrow(req.LastError().Description());
    std::string body;
    bool empty = true;
    req.GetResponseBody(&body, &empty);
    EXPECT_EQ(std::string(15, 'x'), body);
    plat::SetTimeScale(0);
}

// A body larger than the request's limit fails the request as it arrives, whether it states
// its length, comes without one or has no end; a body of just the limit is read.
TEST_F(HttpConformance, RepliesPastTheirLimitFail) {
    constexpr size_t kLimit = 1000;
    const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
    struct Row {
        const char* name;
        HttpAnswer answer;
        bool read;
    };
    const std::vector<Row> rows = {
        {"just the limit", Answer(HttpReply(200, std::string(kLimit, 'x'))), true},
        {"one byte past it", Answer(HttpReply(200, std::string(kLimit + 1, 'x'))), false},
        {"past it without a length",
         HttpAnswer{{head + "\r\n" + std::string(600, 'x'), std::string(600, 'x')}, 20}, false},
        {"without end", HttpAnswer{{head + "\r\n", std::string(4096, 'x')}, 0, true}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The script captures the row by reference. The row lives in `rows` for the whole loop,
        // longer than this server.
        LoopbackHttp server([&row](const HttpExchange&) { return row.answer; });
        Request req;
        ASSERT_EQ(plat::S_OK, req.SetReplyLimit(kLimit));
        ASSERT_EQ(plat::S_OK, req.Open(L"GET", server.Url("/")));
        const plat::HRESULT hr = req.Send();
        if (row.read) {
            ASSERT_EQ(plat::S_OK, hr) << Narrow(req.LastError().Description());
            std::string body;
            bool empty = true;
            ASSERT_EQ(plat::S_OK, req.GetResponseBody(&body, &empty));
            EXPECT_EQ(kLimit, body.size());
            continue;
        }
        EXPECT_EQ(plat::HResultFromWin32(plat::kHttpReplyTooLarge), hr);
        EXPECT_EQ(L"The server's reply is larger than the request accepts",
                  req.LastError().Description());
    }
    Request req;
    // A limit of zero is refused.
    EXPECT_EQ(plat::HResultFromWin32(plat::kErrorInvalidParameter), req.SetReplyLimit(0));
}

// A reply that trickles in never trips the receive limit (it counts time without data); the
// deadline ends it. The same for a head that never ends.
TEST_F(HttpConformance, TheDeadlineEndsARequestThatNeverGoesIdle) {
    // The 20000 ms receive limit and the 20000 ms deadline both shrink to 400 ms.
    plat::SetTimeScale(0.02);  // 20000 ms -> 400 ms
    const testsupport::NetworkTimeoutsFullyScaled fullyScaled;
    struct Row {
        const char* name;
        HttpAnswer answer;
    };
    // A piece every 40 ms for three seconds: never 400 ms idle, done long after the deadline.
    HttpAnswer body{{"HTTP/1.1 200 OK\r\nContent-Length: 75\r\n\r\n"}, 40};
    body.pieces.insert(body.pieces.end(), 75, "x");
    HttpAnswer headers{{"HTTP/1.1 200 OK\r\n"}, 40};
    headers.pieces.insert(headers.pieces.end(), 75, "X-Slow: 1\r\n");
    headers.pieces.push_back("Content-Length: 0\r\n\r\n");
    const std::vector<Row> rows = {{"body", body}, {"head", headers}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoopbackHttp server([&row](const HttpExchange&) { return row.answer; });
        Request req;
        req.SetTimeouts(20000, 20000, 20000, 20000);
        ASSERT_EQ(plat::S_OK, req.SetDeadline(20000));
        req.Open(L"GET", server.Url("/"));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(plat::HResultFromWin32(plat::kHttpTimeout), req.Send());
        // The 2000 ms bound is well below the 3 s the reply would take, so passing it shows the
        // deadline cut the request short.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
        EXPECT_EQ(L"The operation timed out", req.LastError().Description());
    }
    plat::SetTimeScale(0);
}

// While the program stops its transfers a request in progress ends at once, whether its reply
// trickles in or nothing comes, and a new one fails without going out; afterwards requests
// work again.
TEST_F(HttpConformance, AStopOfTheTransfersEndsRequests) {
    const struct Row {
        const char* name;
        HttpAnswer answer;
    } rows[] = {
        // A byte every 50 ms without end: the request never goes idle, never completes.
        {"trickling", HttpAnswer{{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", "x"}, 50, true}},
        // Nothing for a minute, far within the limits.
        {"silent", HttpAnswer{{"HTTP/1.1 200 OK\r\n\r\n"}, 60000}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // "/ok" always gets a normal reply, so the late and after requests below differ from the
        // running one only in target.
        LoopbackHttp server([&row](const HttpExchange& r) {
            if (r.target == "/ok")
                return Answer(HttpReply(200, "fine"));
            return row.answer;
        });
        Request running;
        running.SetTimeouts(60000, 60000, 60000, 60000);
        ASSERT_EQ(plat::S_OK, running.Open(L"GET", server.Url("/slow")));
        plat::HRESULT result = plat::S_OK;
        // Send blocks until the reply ends, so it runs on its own thread. The main thread can then
        // start the stop while the request is in progress.
        auto worker = plat::ThreadHandle::Start([&] { result = running.Send(); });
        ASSERT_TRUE(worker);
        // The request is at the server (real time: a busy machine or Wine may take a while).
        const auto sent = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The stop must come after the request has reached the server. The loop polls every 20 ms,
        // for up to 30 s of real time.
        while (server.Exchanges().empty() && std::chrono::steady_clock::now() < sent)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(1u, server.Exchanges().size());
        {
            // The stop lasts to the end of this block. While it exists, running requests end and
            // new ones fail.
            const plat::TransferStop stop;
            const auto start = std::chrono::steady_clock::now();
            // Five seconds of real time is the outer bound; the request must actually end within 2
            // s of the stop.
            ASSERT_TRUE(worker.Wait(testsupport::RealMs(5000)));
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
            EXPECT_EQ(plat::HResultFromWin32(plat::kHttpOperationCancelled), result);
            EXPECT_EQ(L"The operation has been canceled", running.LastError().Description());

            Request late;
            ASSERT_EQ(plat::S_OK, late.Open(L"GET", server.Url("/ok")));
            EXPECT_EQ(plat::HResultFromWin32(plat::kHttpOperationCancelled), late.Send());
        }
        // The server still has the one exchange from the running request, so the late request
        // failed before anything went out.
        EXPECT_EQ(1u, server.Exchanges().size());
        // With the stop gone at the end of the block, a new request reaches the server and
        // succeeds.
        Request after;
        ASSERT_EQ(plat::S_OK, after.Open(L"GET", server.Url("/ok")));
        EXPECT_EQ(plat::S_OK, after.Send()) << Narrow(after.LastError().Description());
    }
}

}  // namespace
