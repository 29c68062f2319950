// One HTTP exchange through the WinHTTP C API: the system's proxy, TLS 1.2 and newer,
// redirects followed between http and https (at most 10; to any other scheme 12156), the four
// time-outs of the request object scaled as network limits, an overall deadline and a bounded
// reply.
//
// WinHTTP's calls here are synchronous and have no deadline of their own; closing the request
// handle from another thread is the documented way to end a call in progress. A timer does so
// at the deadline, and a stop of the transfers (plat::TransferStop) does so at once.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <winhttp.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>

#include "platform/errors.h"
#include "platform/http.h"
#include "platform/src/http/transfer.h"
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

// The request handle in use, which another thread may close to end the exchange: the first
// reason it was cut for stays.
class RequestCut {
public:
    RequestCut() = default;
    RequestCut(const RequestCut&) = delete;
    RequestCut& operator=(const RequestCut&) = delete;

    // Closes the handle in use, if any (and the next one at once); 0 is no reason.
    void Cut(DWORD reason) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_reason == 0)
            m_reason = reason;
        CloseLocked();
    }

    // The handle of the next exchange; closed at once after a cut.
    void Arm(HINTERNET request) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_request = request;
        m_closed = false;
        if (m_reason != 0)
            CloseLocked();
    }

    // Ends the watch of the handle; true when it was closed here (its owner must not close it).
    bool Disarm() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_request = nullptr;
        return m_closed;
    }

    DWORD Reason() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_reason;
    }

private:
    void CloseLocked() {
        if (m_request && !m_closed) {
            ::WinHttpCloseHandle(m_request);
            m_closed = true;
        }
    }

    mutable std::mutex m_lock;
    HINTERNET m_request = nullptr;
    bool m_closed = false;
    DWORD m_reason = 0;
};

// Cuts the exchange with a time-out once the deadline has passed. Its destructor waits for
// a cut in progress.
class DeadlineTimer {
public:
    DeadlineTimer(RequestCut* cut, long deadlineMs) {
        if (deadlineMs <= 0)
            return;
        const auto due = static_cast<::DWORD>(win32::NetworkMs(static_cast<DWORD>(deadlineMs)));
        if (!::CreateTimerQueueTimer(&m_timer, nullptr, OnDue, cut, due, 0, WT_EXECUTEONLYONCE))
            m_timer = nullptr;
    }
    ~DeadlineTimer() {
        if (m_timer)
            ::DeleteTimerQueueTimer(nullptr, m_timer, INVALID_HANDLE_VALUE);
    }
    DeadlineTimer(const DeadlineTimer&) = delete;
    DeadlineTimer& operator=(const DeadlineTimer&) = delete;

    // The timer itself could not be made: the deadline is then checked between exchanges.
    bool Failed(long deadlineMs) const { return deadlineMs > 0 && !m_timer; }

private:
    static void CALLBACK OnDue(void* cut, BOOLEAN) {
        static_cast<RequestCut*>(cut)->Cut(kHttpTimeout);
    }

    HANDLE m_timer = nullptr;
};

DWORD SendAndReceive(HINTERNET request, const TransferSpec& spec) {
    for (const auto& [name, value] : spec.headers) {
        const std::wstring line = win32::Wide(name + ": " + value);
        if (!::WinHttpAddRequestHeaders(request, line.c_str(), static_cast<DWORD>(line.size()),
                                        WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
            return win32::LastHttpError();
    }
    void* body = spec.hasBody ? const_cast<char*>(spec.body.data()) : WINHTTP_NO_REQUEST_DATA;
    const DWORD length = spec.hasBody ? static_cast<DWORD>(spec.body.size()) : 0;
    if (!::WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, body, length, length, 0))
        return win32::LastHttpError();
    if (!::WinHttpReceiveResponse(request, nullptr))
        return win32::LastHttpError();
    return 0;
}

bool IsRedirect(DWORD status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The reply of a request already sent.
TransferResult ReadReply(HINTERNET request, const TransferSpec& spec, std::wstring* location) {
    TransferResult result;
    win32::Reply reply;
    if ((result.error = win32::ReadReplyHead(request, &reply)) != 0)
        return result;
    std::string body;
    // A HEAD reply, a 204 and a 304 carry no body whatever their Content-Length says.
    const bool hasBody = spec.method != "HEAD" && reply.status != 204 && reply.status != 304;
    if (hasBody &&
        (result.error = win32::ReadWholeBody(request, reply, spec.replyLimit, &body)) != 0)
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
TransferResult Exchange(HINTERNET session, const TransferSpec& spec, RequestCut* cut,
                        std::wstring* location) {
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
    const std::wstring method = win32::Wide(spec.method);
    win32::InternetHandle request(::WinHttpOpenRequest(
        connection.get(), method.c_str(), parts.path.c_str(), nullptr, WINHTTP_NO_REFERER,
        WINHTTP_DEFAULT_ACCEPT_TYPES, parts.secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request) {
        result.error = win32::LastHttpError();
        return result;
    }
    // The connection covers name resolution and the TCP set-up, as the connect limit does.
    const long connectMs = spec.connectMs > 0 ? spec.connectMs + std::max(0L, spec.resolveMs) : 0;
    win32::SetLimits(request.get(), PhaseMs(spec.resolveMs), PhaseMs(connectMs),
                     PhaseMs(spec.sendMs), PhaseMs(spec.receiveMs));
    cut->Arm(request.get());
    if ((result.error = SendAndReceive(request.get(), spec)) == 0) {
        try {
            result = ReadReply(request.get(), spec, location);
        } catch (const std::bad_alloc&) {
            result = TransferResult{};
            result.error = kErrorNotEnoughMemory;
        }
    }
    if (cut->Disarm())
        (void)request.release();  // closed by the cut
    return result;
}

}  // namespace

DWORD CheckUrl(const std::string& url) {
    win32::UrlParts parts;
    return win32::CrackHttpUrl(win32::Wide(url), &parts);
}

TransferResult RunTransfer(const TransferSpec& spec) try {
    TransferResult result;
    const win32::InternetHandle session(win32::OpenSystemProxySession(kUserAgent));
    if (!session) {
        result.error = win32::LastHttpError();
        return result;
    }
    win32::EnableModernTls(session.get());
    // Redirects are followed here, so that one going to another scheme fails the same way
    // everywhere.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    ::WinHttpSetOption(session.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof(policy));

    RequestCut cut;
    const TransferStopHook stopHook([&cut] { cut.Cut(kHttpOperationCancelled); });
    const DeadlineTimer timer(&cut, spec.deadlineMs);
    const ULONGLONG start = ::GetTickCount64();
    const auto cutShort = [&]() -> DWORD {
        if (const DWORD reason = cut.Reason())
            return reason;
        if (timer.Failed(spec.deadlineMs) &&
            ::GetTickCount64() - start >=
                static_cast<ULONGLONG>(win32::NetworkMs(static_cast<DWORD>(spec.deadlineMs))))
            return kHttpTimeout;
        return 0;
    };

    TransferSpec step = spec;
    for (DWORD redirects = 0;; ++redirects) {
        std::wstring location;
        result = Exchange(session.get(), step, &cut, &location);
        if (const DWORD reason = cutShort()) {
            result = TransferResult{};
            result.error = reason;
            return result;
        }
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
