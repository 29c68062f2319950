// WinHTTP pieces shared by the HTTP request object and the download handles: the handle
// owner, the session, URL cracking, network limits and reading a reply's head.
#pragma once

#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <winhttp.h>

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace plat::win32 {

struct InternetCloser {
    void operator()(HINTERNET handle) const { ::WinHttpCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<std::remove_pointer_t<HINTERNET>, InternetCloser>;

// A session that follows the system's proxy settings as WinINet's preconfigured access does:
// the automatic proxy (the user's settings and their script) where WinHTTP knows it (8.1 and
// later), else WinHTTP's default proxy. `flags` are WinHttpOpen's (WINHTTP_FLAG_ASYNC or 0).
// Null with the last error set when neither opens.
HINTERNET OpenSystemProxySession(const wchar_t* agent, DWORD flags = 0);

// Limits a session to TLS 1.2 and 1.3, or to TLS 1.2 where the system refuses the 1.3 flag;
// returns the protocol flags in force, 0 when the system refused both (its own defaults then
// stay).
DWORD EnableModernTls(HINTERNET session);

// The error of a failed WinHTTP call: a socket time-out (which Wine lets through) is the
// WinHTTP time-out.
DWORD HttpError(DWORD error);
// The same of GetLastError.
DWORD LastHttpError();

// Real milliseconds of a network limit of `ms` scaled milliseconds, at least 1.
int NetworkMs(DWORD ms);

struct UrlParts {
    bool secure = false;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring path;  // path and query
};

// Splits an http:// or https:// URL: 12006 for another scheme, 12005 when it does not parse.
DWORD CrackHttpUrl(const std::wstring& url, UrlParts* parts);

// The absolute URL of a redirect's Location relative to the URL it came from ("" when it
// cannot be resolved).
std::wstring ResolveLocation(const std::wstring& base, const std::wstring& location);

struct Reply {
    DWORD status = 0;
    std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
    bool hasLength = false;
    unsigned long long length = 0;  // Content-Length when hasLength
};

// The status and the headers of the final reply, once WinHttpReceiveResponse succeeded.
DWORD ReadReplyHead(HINTERNET request, Reply* reply);

}  // namespace plat::win32
