// One HTTP exchange through the WinHTTP C API: the system's proxy, TLS 1.2 and newer,
// redirects followed between http and https (at most 10; to any other scheme 12156), the four
// time-outs of the request object scaled as network limits, an overall deadline and a bounded
// reply.
//
// The session is asynchronous and only the thread that runs the exchange touches its handles
// (win32::AsyncRequest): the deadline and a stop of the transfers (plat::TransferStop) end the
// wait for a call, and that thread then closes the request itself.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <new>

#include "platform/errors.h"
#include "platform/http.h"
#include "platform/src/http/transfer.h"
#include "platform/src/win32/winhttp_async_request.h"
#include "platform/src/win32/winhttp_util.h"
#include "platform/text.h"
#include "platform/transfer_stop.h"

namespace plat::http::detail {
namespace {

constexpr const wchar_t* kUserAgent = L"Mozilla/4.0 (compatible; Win32; WinHttp.WinHttpRequest.5)";
constexpr DWORD kMaxRedirects = 10;

// Real milliseconds of a phase limit; 0 (no limit) for none.
int PhaseMs(long scaledMs) {
    return scaledMs > 0 ? win32::NetworkMs(static_cast<DWORD>(scaledMs)) : 0;
}

DWORD SendAndReceive(win32::AsyncRequest& request, const TransferSpec& spec) {
    for (const auto& [name, value] : spec.headers) {
        const std::wstring line = win32::Wide(name + ": " + value);
        if (!::WinHttpAddRequestHeaders(request.get(), line.c_str(),
                                        static_cast<DWORD>(line.size()),
                                        WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
            return win32::LastHttpError();
    }
    if (const DWORD e = request.Send(spec.hasBody ? spec.body : std::string()))
        return e;
    return request.ReceiveResponse();
}

bool IsRedirect(DWORD status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The whole body; a body shorter than its Content-Length is a broken connection (12030), one
// longer than `limit` bytes fails with kHttpReplyTooLarge as soon as a byte past the limit
// arrives (a Content-Length past it at once), and nothing past the limit is kept.
DWORD ReadWholeBody(win32::AsyncRequest& request, const win32::Reply& reply, size_t limit,
                    std::string* body) {
    if (reply.hasLength && reply.length > limit)
        return kHttpReplyTooLarge;
    char buffer[16384];
    for (;;) {
        DWORD available = 0;
        if (const DWORD e = request.QueryDataAvailable(&available))
            return e;
        if (available == 0)
            break;
        // One byte more than the limit leaves room shows a body past it.
        const size_t room = limit - body->size() + 1;
        const DWORD want = static_cast<DWORD>(std::min<size_t>({available, sizeof(buffer), room}));
        DWORD got = 0;
        if (const DWORD e = request.Read(buffer, want, &got))
            return e;
        if (got == 0)
            break;
        if (got > limit - body->size())
            return kHttpReplyTooLarge;
        body->append(buffer, got);
    }
    if (reply.hasLength && body->size() < reply.length)
        return kHttpConnectionError;
    return 0;
}

// The reply of a request already sent.
TransferResult ReadReply(win32::AsyncRequest& request, const TransferSpec& spec,
                         std::wstring* location) {
    TransferResult result;
    win32::Reply reply;
    if ((result.error = win32::ReadReplyHead(request.get(), &reply)) != 0)
        return result;
    std::string body;
    // A HEAD reply, a 204 and a 304 carry no body whatever their Content-Length says.
    const bool hasBody = spec.method != "HEAD" && reply.status != 204 && reply.status != 304;
    if (hasBody && (result.error = ReadWholeBody(request, reply, spec.replyLimit, &body)) != 0)
        return result;
    result.status = static_cast<long>(reply.status);
    if (IsRedirect(reply.status)) {
        for (const auto& [name, value] : reply.headers) {
            if (AsciiLower(std::string_view(name)) == "location")
                *location = win32::Wide(value);
        }
    }
    result.headers = std::move(reply.headers);
    result.body = std::move(body);
    return result;
}

// One request and its reply; *location is the target of a redirect reply ("" for none).
TransferResult Exchange(HINTERNET session, const TransferSpec& spec,
                        const win32::TransferBounds& bounds, std::wstring* location) {
    TransferResult result;
    win32::UrlParts parts;
    if ((result.error = win32::CrackHttpUrl(win32::Wide(spec.url), &parts)) != 0)
        return result;
    const win32::InternetHandle connection(
        ::WinHttpConnect(session, parts.host.c_str(), parts.port, 0));
    if (!connection) {
        result.error = win32::LastHttpError();
        return result;
    }
    win32::AsyncRequest request(bounds);
    const std::wstring method = win32::Wide(spec.method);
    if ((result.error = request.Open(connection.get(), method.c_str(), parts.path,
                                     parts.secure ? WINHTTP_FLAG_SECURE : 0)) != 0)
        return result;
    // The connection covers name resolution and the TCP set-up, as the connect limit does.
    const long connectMs = spec.connectMs > 0 ? spec.connectMs + std::max(0L, spec.resolveMs) : 0;
    request.SetLimits(PhaseMs(spec.resolveMs), PhaseMs(connectMs), PhaseMs(spec.sendMs),
                      PhaseMs(spec.receiveMs));
    if ((result.error = SendAndReceive(request, spec)) == 0) {
        try {
            result = ReadReply(request, spec, location);
        } catch (const std::bad_alloc&) {
            result = TransferResult{};
            result.error = kErrorNotEnoughMemory;
        }
    }
    return result;
}

}  // namespace

DWORD CheckUrl(const std::string& url) {
    win32::UrlParts parts;
    return win32::CrackHttpUrl(win32::Wide(url), &parts);
}

TransferResult RunTransfer(const TransferSpec& spec) try {
    TransferResult result;
    win32::TransferBounds bounds;
    if (spec.deadlineMs > 0) {
        bounds.deadline =
            std::chrono::steady_clock::now() +
            std::chrono::milliseconds(win32::NetworkMs(static_cast<DWORD>(spec.deadlineMs)));
    }
    bounds.stop = [] { return TransfersStopped() ? kHttpOperationCancelled : 0; };
    const win32::InternetHandle session(win32::OpenAsyncSession(kUserAgent));
    if (!session) {
        result.error = win32::LastHttpError();
        return result;
    }
    win32::EnableModernTls(session.get());
    // Redirects are followed here, so that one going to another scheme fails the same way
    // everywhere.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    ::WinHttpSetOption(session.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof(policy));

    TransferSpec step = spec;
    for (DWORD redirects = 0;; ++redirects) {
        std::wstring location;
        result = Exchange(session.get(), step, bounds, &location);
        if (result.error != 0 || location.empty())
            return result;
        if (redirects == kMaxRedirects) {
            result = TransferResult{};
            result.error = kErrorRedirectFailed;
            return result;
        }
        const std::wstring next = win32::ResolveLocation(win32::Wide(step.url), location);
        win32::UrlParts parts;
        if (next.empty() || win32::CrackHttpUrl(next, &parts) != 0) {
            result = TransferResult{};
            result.error = kErrorRedirectFailed;
            return result;
        }
        step.url = win32::Utf8(next);
        // 303, and 301/302 after a POST, go on as a GET without body (as browsers do).
        if (result.status == 303 ||
            ((result.status == 301 || result.status == 302) && step.method == "POST")) {
            step.method = "GET";
            step.hasBody = false;
            step.body.clear();
        }
    }
} catch (const std::bad_alloc&) {
    TransferResult failed;
    failed.error = kErrorNotEnoughMemory;
    return failed;
}

}  // namespace plat::http::detail
