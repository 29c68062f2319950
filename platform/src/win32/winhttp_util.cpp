/*
 * Opens WinHTTP sessions with a proxy fallback, narrows TLS, maps socket time-outs, converts
 * network limits, splits and resolves URLs, and reads a reply's status and headers. The functions
 * share no state and act only on what they are given. ReadReplyHead needs a request whose
 * WinHttpReceiveResponse has already succeeded.
 */
#include "platform/src/win32/winhttp_util.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/errors.h"
#include "platform/text.h"

namespace plat::win32 {

HINTERNET OpenSystemProxySession(const wchar_t* agent, DWORD flags) {
    HINTERNET session = ::WinHttpOpen(agent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                      WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, flags);
    // Any failure of the automatic-proxy open leads to a second try with the default proxy; if
    // that fails too, its last error is the one the caller sees.
    if (!session) {
        session = ::WinHttpOpen(agent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                WINHTTP_NO_PROXY_BYPASS, flags);
    }
    return session;
}

DWORD EnableModernTls(HINTERNET session) {
    // Candidates go from widest to narrowest and the first one the session accepts is returned, so
    // a system refusing the 1.3 flag still ends at 1.2.
    for (const ::DWORD protocols :
         {::DWORD{WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3},
          ::DWORD{WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2}}) {
        ::DWORD value = protocols;
        if (::WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &value, sizeof(value)))
            return protocols;
    }
    return 0;
}

DWORD HttpError(DWORD error) {
    return error == WSAETIMEDOUT ? kHttpTimeout : error;
}

DWORD LastHttpError() {
    return HttpError(::GetLastError());
}

int NetworkMs(DWORD ms) {
    const auto real =
        std::chrono::duration_cast<std::chrono::milliseconds>(NetworkDuration(ms)).count();
    // The lower bound keeps a limit that scales below one millisecond at 1 rather than 0, which
    // SetLimits reads as no limit.
    return static_cast<int>(std::clamp<long long>(real, 1, 0x7FFFFFFF));
}

DWORD CrackHttpUrl(const std::wstring& url, UrlParts* parts) {
    URL_COMPONENTS c{};
    c.dwStructSize = sizeof(c);
    // A length of -1 with a null pointer makes WinHttpCrackUrl point each part into `url` instead
    // of copying, so the parts are read by pointer and length below.
    c.dwSchemeLength = static_cast<DWORD>(-1);
    c.dwHostNameLength = static_cast<DWORD>(-1);
    c.dwUrlPathLength = static_cast<DWORD>(-1);
    c.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!::WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &c))
        return ::GetLastError() == ERROR_WINHTTP_UNRECOGNIZED_SCHEME ? kHttpUnrecognizedScheme
                                                                     : kHttpInvalidUrl;
    if (c.nScheme != INTERNET_SCHEME_HTTP && c.nScheme != INTERNET_SCHEME_HTTPS)
        return kHttpUnrecognizedScheme;
    if (c.dwHostNameLength == 0)
        return kHttpInvalidUrl;
    parts->secure = c.nScheme == INTERNET_SCHEME_HTTPS;
    parts->host.assign(c.lpszHostName, c.dwHostNameLength);
    parts->port = c.nPort;
    parts->path.assign(c.lpszUrlPath ? c.lpszUrlPath : L"", c.dwUrlPathLength);
    if (c.lpszExtraInfo)
        parts->path.append(c.lpszExtraInfo, c.dwExtraInfoLength);
    if (parts->path.empty())
        parts->path = L"/";
    return 0;
}

std::wstring ResolveLocation(const std::wstring& base, const std::wstring& location) {
    if (location.find(L"://") != std::wstring::npos)
        return location;
    const size_t schemeEnd = base.find(L"://");
    if (schemeEnd == std::wstring::npos)
        return std::wstring();
    if (location.rfind(L"//", 0) == 0)
        return base.substr(0, schemeEnd + 1) + location;
    const size_t pathStart = base.find(L'/', schemeEnd + 3);
    const std::wstring origin = base.substr(0, pathStart);
    if (location.rfind(L"/", 0) == 0)
        return origin + location;
    std::wstring path = pathStart == std::wstring::npos ? L"/" : base.substr(pathStart);
    path = path.substr(0, path.find_first_of(L"?#"));
    return origin + path.substr(0, path.rfind(L'/') + 1) + location;
}

DWORD ReadReplyHead(HINTERNET request, Reply* reply) {
    ::DWORD status = 0;
    ::DWORD size = sizeof(status);
    if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                               WINHTTP_NO_HEADER_INDEX))
        return LastHttpError();
    reply->status = status;

    // This query passes no buffer only to learn the size in bytes; its expected failure is
    // ignored, and one extra character leaves room for the terminator.
    size = 0;
    ::WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                          WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
    std::wstring raw(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(raw.size() * sizeof(wchar_t));
    if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF,
                               WINHTTP_HEADER_NAME_BY_INDEX, raw.data(), &size,
                               WINHTTP_NO_HEADER_INDEX))
        return LastHttpError();
    raw.resize(size / sizeof(wchar_t));

    const std::string text = Utf8(raw);
    // Each pass takes the text between one CRLF and the next; the blank closing line has no colon
    // and is skipped, and a line with no CRLF after it ends the loop.
    size_t start = text.find("\r\n");  // after the status line
    while (start != std::string::npos && start + 2 < text.size()) {
        const size_t end = text.find("\r\n", start + 2);
        const std::string line = text.substr(start + 2, end - start - 2);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = TrimHeaderBlanks(line.substr(0, colon));
            std::string value = TrimHeaderBlanks(line.substr(colon + 1));
            if (AsciiLower(std::string_view(name)) == "content-length") {
                char* stop = nullptr;
                const unsigned long long length = std::strtoull(value.c_str(), &stop, 10);
                // The length counts only when strtoull consumes the whole non-empty value: "12"
                // gives 12, "12x" leaves hasLength false; a later Content-Length overrides an
                // earlier one.
                reply->hasLength = !value.empty() && stop && *stop == '\0';
                reply->length = length;
            }
            reply->headers.emplace_back(std::move(name), std::move(value));
        }
        start = end;
    }
    return 0;
}

}  // namespace plat::win32
