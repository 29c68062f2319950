// Download handles in the WinINet role on WinHTTP: https only, the system's proxy, redirects
// followed by the layer (never away from https), the CA file checked before a reply is read,
// and reads that fill the buffer as far as the body goes. The session's bounds are looked at
// before each wait of a synchronous call, and each wait for data is limited to the time left
// before the deadline.
#include "platform/src/win32/winhttp_util.h"
// the Win32 headers first
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/errors.h"
#include "platform/inet.h"
#include "platform/src/inet/inet_rules.h"
#include "platform/src/win32/server_ca_check.h"
#include "platform/text.h"

namespace plat::inet {
namespace {

constexpr DWORD kMaxRedirects = 10;

bool IsRedirect(DWORD status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A failed TLS set-up, whatever its cause (an unknown CA, a name that does not match, a
// broken handshake), is the one secure failure, as the libcurl engine reports it.
DWORD SecureFailureAsOne(DWORD error) {
    return error == ERROR_WINHTTP_SECURE_CHANNEL_ERROR ? kHttpSecureFailure : error;
}

int Limit(DWORD ms) {
    return ms > 0 ? win32::NetworkMs(ms) : 0;
}

using Clock = std::chrono::steady_clock;

}  // namespace

struct UrlHandle::Impl {
    win32::InternetHandle session;
    win32::InternetHandle connection;
    win32::InternetHandle request;
    win32::ServerCaCheck caCheck;
    bool checkCa = false;
    bool reload = false;
    win32::Reply reply;
    unsigned long long received = 0;
    DWORD error = 0;    // a failed read ends the handle's body
    int receiveMs = 0;  // real milliseconds, 0 = no limit
    std::optional<Clock::time_point> deadline;
    uint64_t maxBody = UINT64_MAX;
    std::function<bool()> cancelled;

    // The session's bounds: the error that ends the transfer now, or 0.
    DWORD Bounds() const {
        if (cancelled && cancelled())
            return kErrorOperationCancelled;
        if (deadline && Clock::now() >= *deadline)
            return kHttpTimeout;
        return 0;
    }

    // The next wait of the request (the reply's head, a read) ends by the deadline at the
    // latest: its limits are the receive limit or the time left, whichever is shorter.
    void LimitNextWait(HINTERNET handle) const {
        int ms = receiveMs;
        if (deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now())
                    .count();
            const int bounded = static_cast<int>(std::clamp<long long>(left, 1, INT32_MAX));
            ms = ms > 0 ? std::min(ms, bounded) : bounded;
        }
        if (ms <= 0)
            return;
        ::DWORD value = static_cast<::DWORD>(ms);
        ::WinHttpSetOption(handle, WINHTTP_OPTION_RECEIVE_TIMEOUT, &value, sizeof(value));
        ::WinHttpSetOption(handle, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &value, sizeof(value));
    }

    // Reads up to `size` bytes, as many as the body still holds (0 at its end), within the
    // bounds.
    DWORD ReadLimited(char* buffer, DWORD size, DWORD* read) {
        *read = 0;
        while (*read < size) {
            if (const DWORD e = Bounds())
                return e;
            LimitNextWait(request.get());
            // What has come in, waiting for some: a read then never waits for more, so the
            // bounds are looked at again between the pieces of a slow body.
            ::DWORD available = 0;
            if (!::WinHttpQueryDataAvailable(request.get(), &available))
                return win32::LastHttpError();
            if (available == 0)
                break;
            ::DWORD got = 0;
            if (!::WinHttpReadData(request.get(), buffer + *read,
                                   std::min<::DWORD>(available, size - *read), &got))
                return win32::LastHttpError();
            if (got == 0)
                break;
            *read += got;
            if (received + *read > maxBody)
                return kErrorBodyTooLarge;
        }
        return 0;
    }

    // One GET of `url`; *location is the target of a redirect reply ("" for none).
    DWORD Get(const std::wstring& url, std::wstring* location) {
        win32::UrlParts parts;
        if (const DWORD e = win32::CrackHttpUrl(url, &parts))
            return e;
        request.reset();
        connection.reset(::WinHttpConnect(session.get(), parts.host.c_str(), parts.port, 0));
        if (!connection)
            return win32::LastHttpError();
        request.reset(
            ::WinHttpOpenRequest(connection.get(), L"GET", parts.path.c_str(), nullptr,
                                 WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                 WINHTTP_FLAG_SECURE | (reload ? WINHTTP_FLAG_REFRESH : 0)));
        if (!request)
            return win32::LastHttpError();
        if (checkCa && !win32::ServerCaCheck::Arm(request.get()))
            return win32::LastHttpError();
        if (const DWORD e = Bounds())
            return e;
        LimitNextWait(request.get());
        if (reload) {
            const wchar_t kNoCache[] = L"Cache-Control: no-cache\r\nPragma: no-cache\r\n";
            ::WinHttpAddRequestHeaders(request.get(), kNoCache, static_cast<::DWORD>(-1),
                                       WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);
        }
        const bool sent = ::WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                               WINHTTP_NO_REQUEST_DATA, 0, 0, 0);
        // The handshake is done and the request (a GET, no data of ours) is out: a server the
        // CA file does not vouch for is left before anything of its reply is read.
        if (sent && checkCa && !caCheck.Verify(request.get(), parts.host)) {
            request.reset();
            return kHttpSecureFailure;
        }
        const bool received = sent && ::WinHttpReceiveResponse(request.get(), nullptr);
        if (!received)
            return SecureFailureAsOne(win32::LastHttpError());
        reply = win32::Reply{};
        if (const DWORD e = win32::ReadReplyHead(request.get(), &reply))
            return e;
        location->clear();
        if (IsRedirect(reply.status)) {
            for (const auto& [name, value] : reply.headers) {
                if (AsciiLower(std::string_view(name)) == "location")
                    *location = win32::Wide(value);
            }
        }
        return 0;
    }
};

UrlHandle::UrlHandle() = default;

UrlHandle::~UrlHandle() {
    Close();
}

void UrlHandle::Close() {
    m_impl.reset();
}

DWORD UrlHandle::Open(const Session& session, std::wstring_view url, DWORD flags) {
    Close();
    if (!session.IsOpen())
        return kErrorInvalidHandle;
    const std::string wire = CanonicalUrl(url);
    if (const DWORD e = detail::CheckDownloadUrl(wire))
        return e;

    auto impl = std::make_unique<Impl>();
    impl->reload = (flags & kFlagReload) != 0;
    impl->deadline = session.Deadline();
    impl->maxBody = session.MaxBody();
    impl->cancelled = session.CancelCheck();
    if (const DWORD e = impl->Bounds())
        return e;
    if (!session.CaFile().empty()) {
        // The CA file is read before any request goes out; the server is checked against it
        // once the request is sent, before its reply is read.
        if (!impl->caCheck.Load(session.CaFile()))
            return kHttpSecureFailure;
        impl->checkCa = true;
    }
    const std::wstring agent = win32::Wide(session.Agent());
    // The system's proxy as WinINet's preconfigured access takes it: the automatic one (the
    // user's settings and their script) where WinHTTP knows it, else WinHTTP's default.
    impl->session.reset(::WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                      WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!impl->session) {
        impl->session.reset(::WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                          WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    }
    if (!impl->session)
        return win32::LastHttpError();
    // The connect limit covers the name, the TCP and the TLS set-up; the receive limit is the
    // longest time without data.
    const int connect = Limit(session.ConnectTimeout());
    const int receive = Limit(session.ReceiveTimeout());
    impl->receiveMs = receive;
    ::WinHttpSetTimeouts(impl->session.get(), connect, connect, receive, receive);
    ::DWORD response = receive > 0 ? static_cast<::DWORD>(receive) : INFINITE;
    ::WinHttpSetOption(impl->session.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response,
                       sizeof(response));
    ::DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    ::WinHttpSetOption(impl->session.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy,
                       sizeof(policy));

    std::wstring current = win32::Wide(wire);
    for (DWORD redirects = 0;; ++redirects) {
        std::wstring location;
        if (const DWORD e = impl->Get(current, &location))
            return e;
        if (location.empty())
            break;
        if (redirects == kMaxRedirects)
            return kErrorRedirectFailed;
        current = win32::ResolveLocation(current, location);
        if (detail::CheckDownloadUrl(win32::Utf8(current)) != 0)
            return kErrorHttpsToHttpOnRedirect;
    }
    // A body declared larger than the bound is refused before any of it is read.
    if (impl->reply.hasLength && impl->reply.length > impl->maxBody)
        return kErrorBodyTooLarge;
    m_impl = std::move(impl);
    return 0;
}

DWORD UrlHandle::QueryStatusCode(DWORD* status) const {
    if (!m_impl)
        return kErrorIncorrectHandleState;
    *status = m_impl->reply.status;
    return 0;
}

DWORD UrlHandle::QueryContentLength(DWORD* length) const {
    if (!m_impl)
        return kErrorIncorrectHandleState;
    for (const auto& [name, value] : m_impl->reply.headers) {
        if (AsciiLower(std::string_view(name)) == "content-length")
            return detail::ParseContentLength(value, length);
    }
    return kHttpHeaderNotFound;
}

DWORD UrlHandle::Read(void* buffer, DWORD size, DWORD* read) {
    *read = 0;
    if (!m_impl)
        return kErrorIncorrectHandleState;
    Impl& impl = *m_impl;
    if (impl.error)
        return impl.error;
    if (size == 0)
        return 0;
    const DWORD want = detail::ShortReadsForTest() ? std::max<DWORD>(1, size / 2) : size;
    DWORD got = 0;
    DWORD e = impl.ReadLimited(static_cast<char*>(buffer), want, &got);
    // A body that ends before its Content-Length is a broken connection, never a whole file.
    if (e == 0 && got == 0 && impl.reply.hasLength && impl.received < impl.reply.length)
        e = kHttpConnectionError;
    if (e) {
        impl.error = e;
        return e;
    }
    impl.received += got;
    *read = got;
    return 0;
}

}  // namespace plat::inet
