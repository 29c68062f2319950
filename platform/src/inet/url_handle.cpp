/*
 * Gives a pull-style https download on libcurl, shaped like WinINet's URL handles. Open copies the
 * session's settings into an Impl, starts one easy handle on its own multi handle and pumps until
 * the final reply's head is in. Read then pumps until enough body bytes are buffered. Pump is the
 * only driver of libcurl: between performs it applies the callback's stop reason, the cancel
 * check, the deadline and the receive idle limit, and Finish records the first error and detaches
 * the handle. The callbacks fill the Impl's shared state, which Read consumes from readPos.
 */
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/http.h"
#include "platform/inet.h"
#include "platform/src/http/curl_errors.h"
#include "platform/src/http/curl_library.h"
#include "platform/src/inet/inet_rules.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace plat::inet {
namespace {

using Clock = std::chrono::steady_clock;
using HeaderList = std::vector<std::pair<std::string, std::string>>;

constexpr long kMaxRedirects = 10;
constexpr int kPollMs = 1000;
// How often a transfer with a cancel check looks at it.
constexpr int kCancelPollMs = 100;
// Consumed bytes are dropped from the front of the buffer once this many have piled up.
constexpr size_t kCompactAt = 1u << 20;

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares a name with a lowercase ASCII literal while ignoring case, so "Content-Length" matches
// "content-length".
bool SameName(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

// Only https is allowed for the request and for redirects, so an unsupported protocol after a
// followed redirect means a move to another scheme.
DWORD MapCurlCode(CURLcode code, bool redirecting) {
    // The scheme was checked before: a redirect elsewhere, or no HTTP at all.
    if (code == CURLE_UNSUPPORTED_PROTOCOL)
        return redirecting ? kErrorHttpsToHttpOnRedirect : kHttpInvalidServerResponse;
    return plat::http::WinHttpErrorFromCurl(code);
}

// Real milliseconds of a network limit, at least 1.
long RealMs(DWORD scaledMs) {
    const auto ns = NetworkDuration(scaledMs).count();
    return std::max<long>(1, static_cast<long>((ns + 999999) / 1000000));
}

struct EasyDeleter {
    void operator()(CURL* h) const { http::Curl()->easy_cleanup(h); }
};
struct MultiDeleter {
    void operator()(CURLM* h) const { http::Curl()->multi_cleanup(h); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { http::Curl()->slist_free_all(l); }
};

}  // namespace

// All the state of one open handle; a UrlHandle without an Impl is closed.
struct UrlHandle::Impl {
    // Settings copied from the session.
    std::string url;
    std::string agent;
    std::string caFile;  // native path, empty = system store
    DWORD connectMs = 0;
    DWORD receiveMs = 0;
    bool reload = false;
    // Absolute end of the whole download when the session sets one; Open, Pump and Read all test
    // against it.
    std::optional<Clock::time_point> deadline;
    // Most body bytes of the current reply; UINT64_MAX leaves the body unbounded.
    uint64_t maxBody = UINT64_MAX;
    // Asked between performs; returning true ends the transfer with kErrorOperationCancelled.
    std::function<bool()> cancelled;

    std::unique_ptr<CURL, EasyDeleter> easy;
    std::unique_ptr<CURLM, MultiDeleter> multi;
    std::unique_ptr<curl_slist, ListDeleter> requestHeaders;
    // Whether easy is in multi, so that Detach removes it exactly once.
    bool added = false;

    // What the callbacks see of the exchange.
    HeaderList headers;  // of the reply whose headers came last
    int lineStatus = 0;
    bool hasLocation = false;
    bool redirecting = false;
    bool headersDone = false;
    bool connected = false;
    uint64_t activity = 0;  // bumped on every sign of progress
    curl_off_t dlNow = 0;
    std::string body;
    // Bytes of body before this offset have already been copied out by Read.
    size_t readPos = 0;
    // Counts all bytes received, including those already read, so the bound holds even after the
    // buffer is cleared.
    uint64_t bodyBytes = 0;  // of the current reply
    size_t headerBytes = 0;  // of the current reply's head
    DWORD stopped = 0;       // why a callback ended the transfer

    bool finished = false;
    DWORD error = 0;

    ~Impl() { Detach(); }

    // Called by Finish and by the destructor; it may be reached twice, so added guards the
    // removal.
    void Detach() {
        if (added && multi && easy)
            http::Curl()->multi_remove_handle(multi.get(), easy.get());
        added = false;
    }

    size_t Available() const { return body.size() - readPos; }

    // libcurl's callbacks throw nothing: a reply past its bound, or memory that runs out,
    // ends the transfer with a short count.
    static size_t OnBody(char* data, size_t size, size_t count, void* user) noexcept {
        auto* self = static_cast<Impl*>(user);
        // Counted before the test, so a chunk that would carry the total past maxBody stops the
        // transfer, and none of that chunk is kept.
        self->bodyBytes += size * count;
        if (self->bodyBytes > self->maxBody) {
            self->stopped = kErrorBodyTooLarge;
            return 0;  // libcurl ends the transfer
        }
        try {
            self->body.append(data, size * count);
        } catch (const std::bad_alloc&) {
            self->stopped = kErrorNotEnoughMemory;
            return 0;
        }
        ++self->activity;
        return size * count;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) noexcept {
        auto* self = static_cast<Impl*>(user);
        // headerBytes is reset on each blank line, so the bound applies to each reply's head in
        // turn.
        self->headerBytes += size * count;
        if (self->headerBytes > http::kMaxReplyHeaderBytes) {
            self->stopped = kHttpReplyTooLarge;
            return 0;
        }
        try {
            self->TakeHeaderLine(std::string(data, size * count));
        } catch (const std::bad_alloc&) {
            self->stopped = kErrorNotEnoughMemory;
            return 0;
        }
        return size * count;
    }

    // Every header line counts as activity for the receive idle limit, even lines that carry no
    // header.
    void TakeHeaderLine(const std::string& line) {
        ++activity;
        // Resetting the read position and the counts means a reply whose head comes after some
        // body has started begins with an empty buffer.
        if (line.rfind("HTTP/", 0) == 0) {
            // A new reply: the next of a redirect chain, or the one after a 1xx.
            headers.clear();
            body.clear();
            readPos = 0;
            bodyBytes = 0;
            hasLocation = false;
            headersDone = false;
            const auto blank = line.find(' ');
            lineStatus = blank == std::string::npos ? 0 : std::atoi(line.c_str() + blank + 1);
            return;
        }
        const std::string trimmed = TrimHeaderBlanks(line);
        // An empty line ends a head. A followed redirect and a 1xx reply leave headersDone false,
        // so Open keeps pumping for the next reply; a 3xx without Location counts as final.
        if (trimmed.empty()) {
            headerBytes = 0;
            const bool followed = lineStatus >= 300 && lineStatus < 400 && hasLocation;
            if (followed)
                redirecting = true;
            else if (lineStatus >= 200)
                headersDone = true;
            return;
        }
        const auto colon = trimmed.find(':');
        if (colon != std::string::npos) {
            std::string name = TrimHeaderBlanks(trimmed.substr(0, colon));
            if (SameName(name, "location"))
                hasLocation = true;
            headers.emplace_back(std::move(name), TrimHeaderBlanks(trimmed.substr(colon + 1)));
        }
    }

    // Only a change in received bytes counts as activity, since this handle sends no body.
    static int OnProgress(void* user, curl_off_t, curl_off_t dlNow, curl_off_t, curl_off_t) {
        auto* self = static_cast<Impl*>(user);
        if (dlNow != self->dlNow) {
            self->dlNow = dlNow;
            ++self->activity;
        }
        return 0;
    }

    // Marks that a connection exists, from which point Pump applies the receive idle limit.
    static int OnConnected(void* user, char*, char*, int, int) {
        auto* self = static_cast<Impl*>(user);
        self->connected = true;
        ++self->activity;
        return CURL_PREREQFUNC_OK;
    }

    // Creates and configures the handles and adds the easy one to the multi handle; the transfer
    // itself only moves when Pump runs. It returns 0 or the error Open passes back.
    DWORD Start() {
        if (!http::Curl())
            return kErrorInternal;
        easy.reset(http::Curl()->easy_init());
        multi.reset(http::Curl()->multi_init());
        if (!easy || !multi)
            return kErrorOutOfHandles;
        CURL* h = easy.get();
        http::Curl()->easy_setopt(h, CURLOPT_URL, url.c_str());
        http::Curl()->easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        http::Curl()->easy_setopt(h, CURLOPT_HTTP_VERSION,
                                  static_cast<long>(CURL_HTTP_VERSION_1_1));
        // Limiting both the request and the redirects to https keeps every hop of a chain
        // encrypted.
        http::Curl()->easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
        http::Curl()->easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        http::Curl()->easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        http::Curl()->easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
        // No proxy option: libcurl takes the system's proxy from the environment (https_proxy,
        // all_proxy, no_proxy), as InternetOpen's preconfigured access does. The proxy's own
        // answer to the tunnel is not the server's reply.
        http::Curl()->easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        http::Curl()->easy_setopt(h, CURLOPT_USERAGENT, agent.c_str());
        // Checks both the certificate chain and that the certificate's name matches the host.
        http::Curl()->easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        http::Curl()->easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!caFile.empty()) {
            http::Curl()->easy_setopt(h, CURLOPT_CAINFO, caFile.c_str());
            // With a CA file set, the CA directory is cleared so that only that file is trusted.
            http::Curl()->easy_setopt(h, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        }
        curl_slist* list = nullptr;
        // A failed first append leaves list null, so neither line is sent and no header option is
        // set.
        if (reload) {
            list = http::Curl()->slist_append(list, "Cache-Control: no-cache");
            if (list)
                list = http::Curl()->slist_append(list, "Pragma: no-cache");
        }
        // The list is owned here because libcurl only keeps the pointer for the life of the
        // transfer.
        requestHeaders.reset(list);
        if (list)
            http::Curl()->easy_setopt(h, CURLOPT_HTTPHEADER, list);
        if (connectMs > 0)
            http::Curl()->easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, RealMs(connectMs));
        http::Curl()->easy_setopt(h, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
        http::Curl()->easy_setopt(h, CURLOPT_WRITEDATA, this);
        http::Curl()->easy_setopt(h, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
        http::Curl()->easy_setopt(h, CURLOPT_HEADERDATA, this);
        http::Curl()->easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        http::Curl()->easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
        http::Curl()->easy_setopt(h, CURLOPT_XFERINFODATA, this);
        http::Curl()->easy_setopt(h, CURLOPT_PREREQFUNCTION, &Impl::OnConnected);
        http::Curl()->easy_setopt(h, CURLOPT_PREREQDATA, this);
        if (http::Curl()->multi_add_handle(multi.get(), h) != CURLM_OK)
            return kErrorInternal;
        added = true;
        return 0;
    }

    // Records the first error and stops the transfer; 0 marks a normal end, after which Read
    // drains what is buffered.
    void Finish(DWORD code) {
        finished = true;
        error = code;
        Detach();
    }

    // The session's bounds: the error that ends the transfer now, or 0.
    DWORD Bounds(Clock::time_point now) const {
        // A callback's reason comes before the cancel check and the deadline, because it explains
        // why libcurl stopped.
        if (stopped)
            return stopped;
        if (cancelled && cancelled())
            return kErrorOperationCancelled;
        if (deadline && now >= *deadline)
            return kHttpTimeout;
        return 0;
    }

    // Drives the transfer until `enough` holds or it ends; the transfer's error, if any.
    template <typename Enough>
    DWORD Pump(Enough enough) {
        // The idle time is measured from the start of each Pump call, so the time between two
        // Reads does not count against receiveMs.
        uint64_t seen = activity;
        auto lastActivity = Clock::now();
        // enough is tested before anything else, so a Read that is already satisfied from the
        // buffer never touches libcurl.
        while (!finished && !enough()) {
            if (const DWORD e = Bounds(Clock::now())) {
                Finish(e);
                break;
            }
            int running = 0;
            if (http::Curl()->multi_perform(multi.get(), &running) != CURLM_OK) {
                Finish(kErrorInternal);
                break;
            }
            const auto now = Clock::now();
            if (activity != seen) {
                seen = activity;
                lastActivity = now;
            }
            // With no transfer running, libcurl's result is read; a callback's reason wins over
            // the curl code it caused, and a missing DONE message gives CURLE_GOT_NOTHING.
            if (running == 0) {
                CURLcode code = CURLE_GOT_NOTHING;
                int left = 0;
                while (CURLMsg* msg = http::Curl()->multi_info_read(multi.get(), &left)) {
                    if (msg->msg == CURLMSG_DONE)
                        code = msg->data.result;
                }
                Finish(stopped ? stopped : MapCurlCode(code, redirecting));
                break;
            }
            // Tested again after perform so that data that has just arrived is returned before a
            // limit can end the transfer.
            if (enough())
                break;
            if (const DWORD e = Bounds(now)) {
                Finish(e);
                break;
            }
            // A cancel check is asked more often, so that cancellation takes effect within about
            // 100 ms of being asked for.
            int waitMs = cancelled ? kCancelPollMs : kPollMs;
            if (deadline) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - now).count();
                // The wait ends just after the deadline; with 40.3 ms left, 40 + 1 = 41, kept
                // between 1 and the poll interval.
                waitMs = static_cast<int>(std::clamp<long long>(left + 1, 1, waitMs));
            }
            // Before the connection exists, libcurl's connect time-out bounds the wait, so the
            // idle limit only starts once connected.
            if (connected && receiveMs > 0) {
                const auto limit = NetworkDuration(receiveMs);
                const auto idle = now - lastActivity;
                if (idle >= limit) {
                    Finish(kHttpTimeout);
                    break;
                }
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(limit - idle).count();
                waitMs = static_cast<int>(std::clamp<long long>(left + 1, 1, waitMs));
            }
            http::Curl()->multi_poll(multi.get(), nullptr, 0, waitMs, nullptr);
        }
        // A finished transfer reports its recorded error, which may be 0; one that stopped because
        // enough held reports 0.
        return finished ? error : 0;
    }
};

UrlHandle::UrlHandle() = default;

UrlHandle::~UrlHandle() {
    Close();
}

// Destroying the Impl detaches the easy handle and frees every libcurl handle.
void UrlHandle::Close() {
    m_impl.reset();
}

DWORD UrlHandle::Open(const Session& session, std::wstring_view url, DWORD flags) {
    // Closing first means that a failed Open always leaves the handle closed.
    Close();
    if (!session.IsOpen())
        return kErrorInvalidHandle;
    // The check runs on the escaped form, which is also the URL that libcurl is given.
    std::string wire = CanonicalUrl(url);
    if (const DWORD e = detail::CheckDownloadUrl(wire))
        return e;

    auto impl = std::make_unique<Impl>();
    impl->url = std::move(wire);
    impl->agent = session.Agent();
    if (!session.CaFile().empty())
        impl->caFile = fs::Path(session.CaFile()).native();
    impl->connectMs = session.ConnectTimeout();
    impl->receiveMs = session.ReceiveTimeout();
    impl->reload = (flags & kFlagReload) != 0;
    impl->deadline = session.Deadline();
    impl->maxBody = session.MaxBody();
    impl->cancelled = session.CancelCheck();
    // A cancel or a deadline that has already passed fails Open before any connection is made.
    if (const DWORD e = impl->Bounds(Clock::now()))
        return e;
    if (const DWORD e = impl->Start())
        return e;
    Impl* self = impl.get();
    // Pumps until a final reply's head is in, or until the transfer ends or fails.
    const DWORD e = impl->Pump([self] { return self->headersDone; });
    // A transfer that failed after the headers fails at Read, as the body's reads would.
    if (!impl->headersDone)
        return e ? e : kHttpInvalidServerResponse;
    // A body declared larger than the bound is refused before any of it is read.
    DWORD declared = 0;
    // A Content-Length that does not parse is ignored here; the body bound still applies while the
    // body arrives.
    for (const auto& [name, value] : impl->headers) {
        if (SameName(name, "content-length") && detail::ParseContentLength(value, &declared) == 0 &&
            declared > impl->maxBody)
            return kErrorBodyTooLarge;
    }
    m_impl = std::move(impl);
    return 0;
}

DWORD UrlHandle::QueryStatusCode(DWORD* status) const {
    if (!m_impl)
        return kErrorIncorrectHandleState;
    *status = static_cast<DWORD>(m_impl->lineStatus);
    return 0;
}

DWORD UrlHandle::QueryContentLength(DWORD* length) const {
    if (!m_impl)
        return kErrorIncorrectHandleState;
    // Only the first Content-Length header counts, even when it does not parse.
    for (const auto& [name, value] : m_impl->headers) {
        if (SameName(name, "content-length"))
            return detail::ParseContentLength(value, length);
    }
    return kHttpHeaderNotFound;
}

DWORD UrlHandle::Read(void* buffer, DWORD size, DWORD* read) {
    *read = 0;
    if (!m_impl)
        return kErrorIncorrectHandleState;
    Impl& impl = *m_impl;
    // An ended transfer's error is returned even when buffered bytes are still unread.
    if (impl.finished && impl.error)
        return impl.error;
    if (size == 0)
        return 0;
    // With the test hook on, each read asks for half, at least 1: a size of 10 gives 5, and a size
    // of 1 stays 1.
    const size_t want = detail::ShortReadsForTest() ? std::max<size_t>(1, size / 2) : size;
    Impl* self = &impl;
    // Pump returns 0 both when enough bytes are buffered and when the transfer ends normally, so
    // the end of the body yields a short read.
    if (const DWORD e = impl.Pump([self, want] { return self->Available() >= want; }))
        return e;
    // A zero count with a 0 return means the body has ended.
    const size_t n = std::min(want, impl.Available());
    if (n > 0)
        std::memcpy(buffer, impl.body.data() + impl.readPos, n);
    impl.readPos += n;
    // A fully drained buffer is cleared at no cost, while a partly read one is only compacted once
    // 1 MiB has been consumed, to avoid moving the unread tail on every read.
    if (impl.readPos == impl.body.size()) {
        impl.body.clear();
        impl.readPos = 0;
    } else if (impl.readPos >= kCompactAt) {
        impl.body.erase(0, impl.readPos);
        impl.readPos = 0;
    }
    *read = static_cast<DWORD>(n);
    return 0;
}

}  // namespace plat::inet
