// Download handles in the WinINet role on WinHTTP: https only, TLS 1.2 and newer, the
// system's proxy, redirects followed by the layer (never away from https), the CA file checked
// before a reply is read, and reads that fill the buffer as far as the body goes. The session
// is asynchronous and only the thread that uses the handle touches its WinHTTP handles
// (win32::AsyncRequest): the session's deadline and cancel check end the wait for any call,
// from the name lookup to the last read, and that thread then closes the request itself.
#include "platform/src/win32/winhttp_async_request.h"
// the Win32 headers first
#include <algorithm>
#include <memory>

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

}  // namespace

struct UrlHandle::Impl {
    win32::InternetHandle session;
    win32::InternetHandle connection;
    win32::ServerCaCheck caCheck;
    bool checkCa = false;
    bool reload = false;
    win32::Reply reply;
    unsigned long long received = 0;
    DWORD error = 0;    // a failed read ends the handle's body
    int connectMs = 0;  // real milliseconds, 0 = no limit
    int receiveMs = 0;
    uint64_t maxBody = UINT64_MAX;
    win32::TransferBounds bounds;
    // Closed before the connection and the session it was opened on.
    win32::AsyncRequest request{bounds};

    // Reads up to `size` bytes, as many as the body still holds (0 at its end), within the
    // bounds.
    DWORD ReadLimited(char* buffer, DWORD size, DWORD* read) {
        *read = 0;
        while (*read < size) {
            // What has come in, waiting for some: a read then never waits for more.
            DWORD available = 0;
            if (const DWORD e = request.QueryDataAvailable(&available))
                return e;
            if (available == 0)
                break;
            DWORD got = 0;
            if (const DWORD e =
                    request.Read(buffer + *read, std::min<DWORD>(available, size - *read), &got))
                return e;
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
        request.Close();
        connection.reset(::WinHttpConnect(session.get(), parts.host.c_str(), parts.port, 0));
        if (!connection)
            return win32::LastHttpError();
        if (const DWORD e = request.Open(connection.get(), L"GET", parts.path,
                                         WINHTTP_FLAG_SECURE | (reload ? WINHTTP_FLAG_REFRESH : 0)))
            return e;
        // The connect limit covers the name, the TCP and the TLS set-up; the receive limit is
        // the longest time without data, sending included.
        request.SetLimits(connectMs, connectMs, receiveMs, receiveMs);
        if (checkCa && !win32::ServerCaCheck::Arm(request.get()))
            return win32::LastHttpError();
        if (reload) {
            const wchar_t kNoCache[] = L"Cache-Control: no-cache\r\nPragma: no-cache\r\n";
            ::WinHttpAddRequestHeaders(request.get(), kNoCache, static_cast<::DWORD>(-1),
                                       WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);
        }
        DWORD e = request.Send(std::string());
        // The handshake is done and the request (a GET, no data of ours) is out: a server the
        // CA file does not vouch for is left before anything of its reply is read.
        if (e == 0 && checkCa && !caCheck.Verify(request.get(), parts.host)) {
            request.Close();
            return kHttpSecureFailure;
        }
        if (e == 0)
            e = request.ReceiveResponse();
        if (e)
            return SecureFailureAsOne(e);
        reply = win32::Reply{};
        if (const DWORD head = win32::ReadReplyHead(request.get(), &reply))
            return head;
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
    impl->bounds.deadline = session.Deadline();
    if (const std::function<bool()>& cancelled = session.CancelCheck()) {
        impl->bounds.stop = [cancelled] { return cancelled() ? kErrorOperationCancelled : 0; };
    }
    impl->maxBody = session.MaxBody();
    if (const DWORD e = impl->bounds.Reached())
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
    impl->session.reset(win32::OpenAsyncSession(agent.c_str()));
    if (!impl->session)
        return win32::LastHttpError();
    // The protocols of the request object's sessions: a TLS-1.2-only host is reached where the
    // system's own defaults stop at TLS 1.0 (Windows 7).
    win32::EnableModernTls(impl->session.get());
    impl->connectMs = Limit(session.ConnectTimeout());
    impl->receiveMs = Limit(session.ReceiveTimeout());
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
