// One HTTP exchange through the WinHTTP C API: no proxy, redirects followed between http and
// https (at most 10; to any other scheme 12156), the four time-outs of the request object
// scaled as network limits.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <winhttp.h>

#include <algorithm>
#include <memory>

#include "platform/errors.h"
#include "platform/http.h"
#include "platform/src/http/transfer.h"
#include "platform/src/win32/winhttp_util.h"
#include "platform/text.h"

namespace plat::http::detail {
namespace {

constexpr const wchar_t* kUserAgent = L"Mozilla/4.0 (compatible; Win32; WinHttp.WinHttpRequest.5)";
constexpr DWORD kMaxRedirects = 10;

// Real milliseconds of a phase limit; 0 (no limit) for none.
int PhaseMs(long scaledMs) {
    return scaledMs > 0 ? win32::NetworkMs(static_cast<DWORD>(scaledMs)) : 0;
}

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

// One request and its reply; *location is the target of a redirect reply ("" for none).
TransferResult Exchange(HINTERNET session, const TransferSpec& spec, std::wstring* location) {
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
    const win32::InternetHandle request(::WinHttpOpenRequest(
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
    if ((result.error = SendAndReceive(request.get(), spec)) != 0)
        return result;

    win32::Reply reply;
    if ((result.error = win32::ReadReplyHead(request.get(), &reply)) != 0)
        return result;
    std::string body;
    // A HEAD reply, a 204 and a 304 carry no body whatever their Content-Length says.
    const bool hasBody = spec.method != "HEAD" && reply.status != 204 && reply.status != 304;
    if (hasBody && (result.error = win32::ReadWholeBody(request.get(), reply, &body)) != 0)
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

}  // namespace

DWORD CheckUrl(const std::string& url) {
    win32::UrlParts parts;
    return win32::CrackHttpUrl(win32::Wide(url), &parts);
}

TransferResult RunTransfer(const TransferSpec& spec) {
    TransferResult result;
    const win32::InternetHandle session(::WinHttpOpen(kUserAgent, WINHTTP_ACCESS_TYPE_NO_PROXY,
                                                      WINHTTP_NO_PROXY_NAME,
                                                      WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) {
        result.error = win32::LastHttpError();
        return result;
    }
    // Redirects are followed here, so that one going to another scheme fails the same way
    // everywhere.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    ::WinHttpSetOption(session.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof(policy));

    TransferSpec step = spec;
    for (DWORD redirects = 0;; ++redirects) {
        std::wstring location;
        result = Exchange(session.get(), step, &location);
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
}

}  // namespace plat::http::detail
