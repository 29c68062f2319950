// WinHTTP pieces shared by the HTTP request object and the download handles: the handle
// owner, URL cracking, network limits and reading a reply.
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
// later), else WinHTTP's default proxy. Null with the last error set when neither opens.
HINTERNET OpenSystemProxySession(const wchar_t* agent);

// Limits a session to TLS 1.2 and 1.3, or to TLS 1.2 where the system refuses the 1.3 flag;
// returns the protocol flags in force, 0 when the system refused both (its own defaults then
// stay).
DWORD EnableModernTls(HINTERNET session);

// GetLastError after a failed WinHTTP call; a socket time-out (which Wine lets through) is
// the WinHTTP time-out.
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

// The four limits in real milliseconds (0: none) on a request handle; the wait for the reply
// counts as receiving.
void SetLimits(HINTERNET request, int resolveMs, int connectMs, int sendMs, int receiveMs);

struct Reply {
    DWORD status = 0;
    std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
    bool hasLength = false;
    unsigned long long length = 0;  // Content-Length when hasLength
};

// The status and the headers of the final reply, once WinHttpReceiveResponse succeeded.
DWORD ReadReplyHead(HINTERNET request, Reply* reply);

// Reads up to `size` bytes, as many as the body still holds; *read is 0 at its end.
DWORD ReadBody(HINTERNET request, char* buffer, DWORD size, DWORD* read);

// The whole body; a body shorter than its Content-Length is a broken connection (12030), one
// longer than `limit` bytes fails with kHttpReplyTooLarge as soon as a byte past the limit
// arrives (a Content-Length past it at once), and nothing past the limit is kept.
DWORD ReadWholeBody(HINTERNET request, const Reply& reply, size_t limit, std::string* body);

}  // namespace plat::win32
