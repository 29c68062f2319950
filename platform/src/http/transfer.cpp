/*
 * Runs one HTTP exchange on libcurl's multi interface and reports its outcome as a WinHTTP-style
 * error number, status, body and headers. RunTransfer builds the request header list, Configure
 * points every libcurl callback at a stack Exchange, and a loop of multi_perform and multi_poll
 * drives the single easy handle. Between steps the loop checks the program-wide stop flag, the
 * overall deadline and the send or receive idle limit. The callbacks only record into the Exchange
 * and end the transfer with a short count, so RunTransfer reads the reason back after the loop.
 * CheckUrl parses a URL on its own, before any transfer, and accepts only the http and https
 * schemes.
 */
#include "platform/src/http/transfer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "platform/http.h"
#include "platform/src/http/curl_errors.h"
#include "platform/src/http/curl_library.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "platform/transfer_stop.h"

namespace plat::http::detail {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; Win32; WinHttp.WinHttpRequest.5)";
// Passed to CURLOPT_MAXREDIRS, so the eleventh redirect of a chain ends the transfer with a curl
// error.
constexpr long kMaxRedirects = 10;
// Longest single multi_poll wait when neither the deadline nor an idle limit is nearer; a stop of
// the transfers wakes the poll sooner.
constexpr int kIdlePollMs = 1000;

// What the callbacks see of the running exchange. The callbacks run inside libcurl's C
// frames, so they throw nothing: a body or header past its limit, or memory that runs out,
// stops the transfer with a short count and leaves the reason here.
struct Exchange {
    // Most body bytes kept, copied from TransferSpec::replyLimit; a limit of 0 refuses any
    // non-empty body.
    size_t replyLimit = 0;
    std::string body;
    HeaderList headers;
    size_t headerBytes = 0;    // of the response whose headers are coming in
    bool headComplete = true;  // its blank line came: a status line starts the next one
    curl_off_t ulNow = 0;
    curl_off_t ulTotal = 0;
    curl_off_t dlNow = 0;
    // RunTransfer compares this counter with its last seen value to tell when the idle time starts
    // again.
    uint64_t activity = 0;  // bumped on every sign of progress
    bool connected = false;
    int lineStatus = 0;        // status of the response whose headers are coming in
    bool redirecting = false;  // a 3xx response with a Location was seen
    DWORD stopped = 0;         // why a callback ended the transfer
};

// Appends each chunk to the body; returning anything other than the chunk size makes libcurl end
// the transfer with a write error.
size_t OnBody(char* data, size_t size, size_t count, void* user) noexcept {
    auto* ex = static_cast<Exchange*>(user);
    const size_t bytes = size * count;
    ++ex->activity;
    // body.size() never exceeds replyLimit, because every append is checked first, so the
    // subtraction cannot wrap. With a limit of 100, a body of 90 and a chunk of 20, 20 > 10 stops
    // the transfer.
    if (bytes > ex->replyLimit - ex->body.size()) {
        ex->stopped = kHttpReplyTooLarge;
        return 0;
    }
    try {
        ex->body.append(data, bytes);
    } catch (const std::bad_alloc&) {
        ex->stopped = kErrorNotEnoughMemory;
        return 0;
    }
    return bytes;
}

// Sorts one header line: a status line starts a new response, a bare line break ends its head, and
// any other line with a colon becomes a name and value pair.
void TakeHeaderLine(Exchange* ex, const std::string& line) {
    // A status line only counts after the previous head has ended, so a header line that happens
    // to begin with "HTTP/" is not taken for a new response.
    if (ex->headComplete && line.rfind("HTTP/", 0) == 0) {
        ex->headComplete = false;
        // Clearing the body as well keeps only the final response of a redirect chain in the
        // result.
        ex->headers.clear();  // a new response of a redirect chain
        ex->body.clear();
        const auto blank = line.find(' ');
        // The status is the number after the first blank; "HTTP/1.1 302 Found" gives 302, and a
        // line without a blank gives 0.
        ex->lineStatus = blank == std::string::npos ? 0 : std::atoi(line.c_str() + blank + 1);
        return;
    }
    // The size limit counts each head separately, so the count starts again once a head ends.
    if (line == "\r\n" || line == "\n") {
        ex->headComplete = true;
        ex->headerBytes = 0;
        return;
    }
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = TrimHeaderBlanks(line.substr(0, colon));
        std::string lower = name;
        for (char& c : lower)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        // The name is lowered only for this test; the stored header keeps the server's spelling.
        if (ex->lineStatus >= 300 && ex->lineStatus < 400 && lower == "location")
            ex->redirecting = true;
        ex->headers.emplace_back(std::move(name), TrimHeaderBlanks(line.substr(colon + 1)));
    }
}

// Counts header bytes before parsing, so a head past kMaxReplyHeaderBytes ends the transfer even
// when it is made of many short lines.
size_t OnHeader(char* data, size_t size, size_t count, void* user) noexcept {
    auto* ex = static_cast<Exchange*>(user);
    const size_t bytes = size * count;
    ++ex->activity;
    ex->headerBytes += bytes;
    if (ex->headerBytes > kMaxReplyHeaderBytes) {
        ex->stopped = kHttpReplyTooLarge;
        return 0;
    }
    try {
        TakeHeaderLine(ex, std::string(data, bytes));
    } catch (const std::bad_alloc&) {
        ex->stopped = kErrorNotEnoughMemory;
        return 0;
    }
    return bytes;
}

// Progress callback: returning nonzero makes libcurl abort the transfer. Any change in the upload
// or download counts counts as activity.
int OnProgress(void* user, curl_off_t, curl_off_t dlNow, curl_off_t ulTotal,
               curl_off_t ulNow) noexcept {
    auto* ex = static_cast<Exchange*>(user);
    if (dlNow != ex->dlNow || ulNow != ex->ulNow || ulTotal != ex->ulTotal)
        ++ex->activity;
    ex->dlNow = dlNow;
    ex->ulNow = ulNow;
    ex->ulTotal = ulTotal;
    // Checking the stop flag here as well ends a transfer that libcurl is busy with, between two
    // turns of RunTransfer's loop.
    if (TransfersStopped()) {
        ex->stopped = kHttpOperationCancelled;
        return 1;
    }
    return 0;
}

// Called by libcurl once a connection is ready and before the request goes out; from then on the
// send and receive limits take over from the connect time-out.
int OnConnected(void* user, char*, char*, int, int) noexcept {
    auto* ex = static_cast<Exchange*>(user);
    ex->connected = true;
    ++ex->activity;
    return CURL_PREREQFUNC_OK;
}

// Real milliseconds of a network limit, at least 1.
long RealMs(long scaledMs) {
    // Rounds the scaled duration up to whole milliseconds, so 1,500,000 ns gives 2 ms and 0 ns
    // gives the floor of 1.
    const auto ns = NetworkDuration(static_cast<DWORD>(scaledMs)).count();
    return std::max<long>(1, static_cast<long>((ns + 999999) / 1000000));
}

// Deleters that let unique_ptr release libcurl handles through the loaded library's functions.
struct EasyDeleter {
    void operator()(CURL* h) const { Curl()->easy_cleanup(h); }
};
struct MultiDeleter {
    void operator()(CURLM* h) const { Curl()->multi_cleanup(h); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { Curl()->slist_free_all(l); }
};

// Builds the request headers: the caller's, then no "Expect".
std::unique_ptr<curl_slist, ListDeleter> BuildHeaders(const HeaderList& headers) {
    curl_slist* list = nullptr;
    auto add = [&list](const std::string& line) {
        // slist_append gives back null when it fails; the list is then kept as it was, and only
        // that one line is missing.
        if (curl_slist* grown = Curl()->slist_append(list, line.c_str()))
            list = grown;
    };
    for (const auto& [name, value] : headers)
        add(value.empty() ? name + ";" : name + ": " + value);  // "Name;" sends it empty
    // An empty "Expect:" line stops libcurl from adding "Expect: 100-continue" to a request with a
    // body.
    add("Expect:");
    return std::unique_ptr<curl_slist, ListDeleter>(list);
}

// Sets every option of the easy handle. The URL, method and body strings stay in spec, and ex must
// outlive the transfer.
void Configure(CURL* easy, const TransferSpec& spec, Exchange* ex, curl_slist* headers) {
    Curl()->easy_setopt(easy, CURLOPT_URL, spec.url.c_str());
    // Keeps libcurl from using signals for its time-outs, which is needed when transfers run on
    // threads other than the main one.
    Curl()->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    Curl()->easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    Curl()->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl()->easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Curl()->easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    Curl()->easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    Curl()->easy_setopt(easy, CURLOPT_PROXY, "");  // never a proxy from the environment
    Curl()->easy_setopt(easy, CURLOPT_NOPROXY, "*");
    Curl()->easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
    Curl()->easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

    // GET is libcurl's default, HEAD needs NOBODY so that no body is awaited, and any other method
    // is sent by name.
    if (spec.method == "POST") {
        Curl()->easy_setopt(easy, CURLOPT_POST, 1L);
    } else if (spec.method == "HEAD") {
        Curl()->easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (spec.method != "GET") {
        Curl()->easy_setopt(easy, CURLOPT_CUSTOMREQUEST, spec.method.c_str());
    }
    // CURLOPT_POSTFIELDS does not copy, so spec.body has to stay unchanged until RunTransfer
    // returns. The explicit size lets a body contain zero bytes.
    if (spec.hasBody || spec.method == "POST") {
        Curl()->easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                            static_cast<curl_off_t>(spec.body.size()));
        Curl()->easy_setopt(easy, CURLOPT_POSTFIELDS, spec.body.data());
    }

    if (spec.connectMs > 0) {
        // libcurl's connect time-out also covers name resolution, so the two limits are added:
        // resolve 2000 and connect 3000 give 5000 scaled ms. A negative resolve limit adds
        // nothing.
        const long total = spec.connectMs + std::max(0L, spec.resolveMs);
        Curl()->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, RealMs(total));
    }

    Curl()->easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    Curl()->easy_setopt(easy, CURLOPT_WRITEDATA, ex);
    Curl()->easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    Curl()->easy_setopt(easy, CURLOPT_HEADERDATA, ex);
    Curl()->easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    Curl()->easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    Curl()->easy_setopt(easy, CURLOPT_XFERINFODATA, ex);
    Curl()->easy_setopt(easy, CURLOPT_PREREQFUNCTION, OnConnected);
    Curl()->easy_setopt(easy, CURLOPT_PREREQDATA, ex);
}

}  // namespace

// Uses libcurl's URL parser so that the scheme test agrees with what a transfer would accept.
DWORD CheckUrl(const std::string& url) {
    // Without a scheme there is nothing to recognise, as WinHTTP's URL cracker says.
    if (url.find("://") == std::string::npos)
        return kHttpUnrecognizedScheme;
    if (!Curl())
        return kErrorInternal;
    CURLU* parsed = Curl()->url();
    if (!parsed)
        return kErrorOutOfHandles;
    // The scheme is only read when the whole URL parsed; otherwise schemeText stays empty.
    const CURLUcode rc = Curl()->url_set(parsed, CURLUPART_URL, url.c_str(), 0);
    char* scheme = nullptr;
    std::string schemeText;
    if (rc == CURLUE_OK && Curl()->url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) {
        schemeText = AsciiLower(std::string_view(scheme));
        Curl()->free(scheme);
    }
    Curl()->url_cleanup(parsed);
    // The parse result is tested after the cleanup, so the CURLU handle is freed on every path.
    if (rc == CURLUE_UNSUPPORTED_SCHEME)
        return kHttpUnrecognizedScheme;
    if (rc != CURLUE_OK)
        return kHttpInvalidUrl;
    // A scheme that parses but is not http or https, such as ftp, is reported the same way as one
    // the parser does not know.
    if (schemeText != "http" && schemeText != "https")
        return kHttpUnrecognizedScheme;
    return 0;
}

// Blocks until the exchange ends. The first error found wins, in the order callback reason,
// time-out, multi failure, curl result; status, body and headers are only filled on success.
TransferResult RunTransfer(const TransferSpec& spec) {
    TransferResult result;
    if (!Curl()) {
        result.error = kErrorInternal;
        result.curlText = CurlLoadError();
        return result;
    }
    std::unique_ptr<CURL, EasyDeleter> easy(Curl()->easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(Curl()->multi_init());
    if (!easy || !multi) {
        result.error = kErrorOutOfHandles;
        return result;
    }
    Exchange ex;
    ex.replyLimit = spec.replyLimit;
    const auto headers = BuildHeaders(spec.headers);
    Configure(easy.get(), spec, &ex, headers.get());
    // Without a multi handle there is no way to poll or to wake on a stop, so a failure to add the
    // easy handle ends the transfer at once.
    if (Curl()->multi_add_handle(multi.get(), easy.get()) != CURLM_OK) {
        result.error = kErrorInternal;
        return result;
    }
    // A stop of the transfers wakes the poll below at once.
    const TransferStopHook stopHook([m = multi.get()] { Curl()->multi_wakeup(m); });

    // The connection is bounded by curl's connect time-out; once connected, the send and
    // receive limits apply to the time without progress. The deadline bounds it all.
    bool timedOut = false;
    bool multiFailed = false;
    // Progress counted during setup is not idle time; idle time is measured from start until the
    // first change.
    uint64_t seen = ex.activity;
    const auto start = Clock::now();
    auto lastActivity = start;
    const bool hasDeadline = spec.deadlineMs > 0;
    // Without a deadline this is just start, and hasDeadline keeps it from being tested.
    const auto deadline =
        start + (hasDeadline ? NetworkDuration(static_cast<DWORD>(spec.deadlineMs))
                             : std::chrono::nanoseconds::zero());
    // Adds 1 ms to the whole milliseconds that are left, so the poll wakes just after a limit
    // instead of just before it: 250.4 ms left gives 251.
    const auto msUntil = [](Clock::duration left) -> long long {
        return std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1;
    };
    for (;;) {
        int running = 0;
        if (Curl()->multi_perform(multi.get(), &running) != CURLM_OK) {
            multiFailed = true;
            break;
        }
        const auto now = Clock::now();
        // Activity is read after each perform, so any progress libcurl made in that step resets
        // the idle time.
        if (ex.activity != seen) {
            seen = ex.activity;
            lastActivity = now;
        }
        // The finished transfer is checked before the limits, so a reply that ends right at the
        // deadline still counts as a success.
        if (running == 0)
            break;
        if (TransfersStopped()) {
            ex.stopped = kHttpOperationCancelled;
            break;
        }
        // Starts from the idle poll, and each active limit below can only shorten it.
        long long waitMs = kIdlePollMs;  // a stop wakes the poll early
        if (hasDeadline) {
            if (now >= deadline) {
                timedOut = true;
                break;
            }
            waitMs = std::min(waitMs, msUntil(deadline - now));
        }
        if (ex.connected) {
            // Sending is judged from upload progress: a 1000-byte body with 400 bytes sent uses
            // sendMs, and once all of it has gone out, or when there is no body, receiveMs
            // applies.
            const bool sending = ex.ulNow < ex.ulTotal;
            const long limitMs = sending ? spec.sendMs : spec.receiveMs;
            if (limitMs > 0) {
                const auto limit = NetworkDuration(static_cast<DWORD>(limitMs));
                const auto idle = now - lastActivity;
                if (idle >= limit) {
                    timedOut = true;
                    break;
                }
                // A limit of zero or less means there is no idle limit, and the wait stays
                // unchanged.
                waitMs = std::min(waitMs, msUntil(limit - idle));
            }
        }
        // The wait is at least 1 ms, so a rounded value of 0 never turns the poll into a busy
        // loop.
        Curl()->multi_poll(multi.get(), nullptr, 0, static_cast<int>(std::max(1LL, waitMs)),
                           nullptr);
    }

    CURLcode code = CURLE_OK;
    // libcurl's own result only matters when the loop ended because the transfer ended; if no DONE
    // message comes, the result stays CURLE_GOT_NOTHING.
    if (!timedOut && !multiFailed && ex.stopped == 0) {
        int left = 0;
        code = CURLE_GOT_NOTHING;
        while (CURLMsg* msg = Curl()->multi_info_read(multi.get(), &left)) {
            if (msg->msg == CURLMSG_DONE)
                code = msg->data.result;
        }
    }
    // The easy handle leaves the multi handle before the deleters run, with every path through the
    // loop taking this step.
    Curl()->multi_remove_handle(multi.get(), easy.get());

    // A callback's reason comes first, because the curl code it causes, such as a write error or
    // an aborted callback, would only hide it.
    if (ex.stopped != 0) {
        result.error = ex.stopped;
    } else if (timedOut) {
        result.error = kHttpTimeout;
    } else if (multiFailed) {
        result.error = kErrorInternal;
        result.curlText = "multi interface failed";
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
        // The URL's scheme was checked at Open: this is a redirect to another scheme, or a
        // reply that is no HTTP at all.
        result.error = ex.redirecting ? kErrorRedirectFailed : kHttpInvalidServerResponse;
        result.curlText = Curl()->easy_strerror(code);
    } else if (code != CURLE_OK) {
        result.error = WinHttpErrorFromCurl(code);
        result.curlText = Curl()->easy_strerror(code);
    } else {
        long status = 0;
        // The status is that of the last response, the same one whose headers and body were kept.
        Curl()->easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
        result.status = status;
        result.body = std::move(ex.body);
        result.headers = std::move(ex.headers);
    }
    return result;
}

}  // namespace plat::http::detail
