// Downloads in the role of WinINet (InternetOpen, InternetOpenUrl, HttpQueryInfo,
// InternetReadFile, InternetCloseHandle), on libcurl.
//
//   plat::inet::Session session;
//   session.Open(L"BRIMLA");                       // InternetOpenW
//   session.SetCaFile(L"/opt/app/update-ca.pem");  // optional: trust only this CA
//   plat::inet::UrlHandle url;
//   if (DWORD e = url.Open(session, L"https://host/file", plat::inet::kFlagReload)) ...
//   DWORD status = 0, length = 0;
//   url.QueryStatusCode(&status);
//   url.QueryContentLength(&length);               // 12150 when the reply has none
//   DWORD got = 0;
//   while (url.Read(buf, sizeof buf, &got) == 0 && got > 0) ...   // got 0: end of the body
//
// Every call returns a WinINet error number (0 = success), the number GetLastError gives
// after the failed call on Windows.
//
// Rules of this stand-in:
//   - https:// only (TLS 1.2 and newer on Windows, as the request object's sessions), with
//     the server's certificate verified against the system's trust store,
//     or only against the CA file given to the session; any other scheme gives 12006; a
//     redirect is followed (at most 10) but never to another scheme (12040);
//   - the system's preconfigured proxy (InternetOpen's INTERNET_OPEN_TYPE_PRECONFIG): here the
//     usual environment variables, https_proxy or HTTPS_PROXY, else all_proxy or ALL_PROXY,
//     with the hosts of no_proxy or NO_PROXY reached directly; without them, directly;
//   - time-outs are milliseconds of the platform's scaled clock: the connect limit covers
//     name resolution, TCP and TLS set-up (default 60 s); the receive limit is the longest
//     time without any data once connected (default 30 s); both give 12002;
//   - Open returns once the headers of the final reply are in; Read fills the buffer as far
//     as the body goes (it returns fewer bytes only at the end of the body) and gives 0 bytes
//     once the body is complete;
//   - a body that ends before its Content-Length is a failed read (12030), never a complete
//     file;
//   - beside the time-outs, each session may bound its transfers: a deadline for the whole
//     transfer from Open to the body's end (12002 past it, also for an Open after it), the
//     most body bytes taken (ERROR_FILE_TOO_LARGE, 223: at Open when the reply declares more,
//     at Read when it sends more) and a cancel check (12017 once it says so), looked at
//     before each wait and at least every 100 ms while one lasts; the deadline and the cancel
//     check end any wait, the name lookup, the connection and the TLS set-up included;
//   - a '\' in the URL becomes '/', and characters outside printable ASCII are sent
//     percent-encoded as UTF-8.
// Handles are used by one thread at a time; separate handles are independent.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/errors.h"
#include "platform/types.h"

namespace plat::inet {

// INTERNET_FLAG_RELOAD: fetch from the server, never from a cache.
constexpr DWORD kFlagReload = 0x80000000u;

// WinINet numbers of this layer beside the shared HTTP ones of errors.h.
constexpr DWORD kErrorOutOfHandles = kHttpOutOfHandles;
constexpr DWORD kErrorInternal = kHttpInternalError;
constexpr DWORD kErrorOperationCancelled = kHttpOperationCancelled;
// ERROR_FILE_TOO_LARGE: a body past the session's bound.
constexpr DWORD kErrorBodyTooLarge = 223;
constexpr DWORD kErrorIncorrectHandleState = 12019;
constexpr DWORD kErrorHttpsToHttpOnRedirect = 12040;
constexpr DWORD kErrorRedirectFailed = kHttpRedirectFailed;

constexpr DWORD kDefaultConnectTimeoutMs = 60000;
constexpr DWORD kDefaultReceiveTimeoutMs = 30000;

// The session handle of InternetOpenW: the agent name and the connection settings.
class Session {
public:
    // Opens the session with the agent name sent as User-Agent.
    DWORD Open(std::wstring_view agent);
    bool IsOpen() const { return m_open; }

    // PEM file of the CA certificates to trust instead of the system store; empty = system.
    void SetCaFile(std::wstring path) { m_caFile = std::move(path); }
    // Scaled milliseconds; 0 = no limit.
    void SetConnectTimeout(DWORD ms) { m_connectMs = ms; }
    void SetReceiveTimeout(DWORD ms) { m_receiveMs = ms; }
    // The moment every transfer of the session must have ended by (none by default).
    void SetDeadline(std::chrono::steady_clock::time_point at) { m_deadline = at; }
    // The most body bytes a transfer takes (no bound by default).
    void SetMaxBody(uint64_t bytes) { m_maxBody = bytes; }
    // Called on the transfer's thread between its waits; true cancels the transfer.
    void SetCancelCheck(std::function<bool()> cancelled) { m_cancelled = std::move(cancelled); }

    const std::string& Agent() const { return m_agent; }
    const std::wstring& CaFile() const { return m_caFile; }
    DWORD ConnectTimeout() const { return m_connectMs; }
    DWORD ReceiveTimeout() const { return m_receiveMs; }
    const std::optional<std::chrono::steady_clock::time_point>& Deadline() const {
        return m_deadline;
    }
    uint64_t MaxBody() const { return m_maxBody; }
    const std::function<bool()>& CancelCheck() const { return m_cancelled; }

private:
    bool m_open = false;
    std::string m_agent;
    std::wstring m_caFile;
    DWORD m_connectMs = kDefaultConnectTimeoutMs;
    DWORD m_receiveMs = kDefaultReceiveTimeoutMs;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    uint64_t m_maxBody = UINT64_MAX;
    std::function<bool()> m_cancelled;
};

// The handle of InternetOpenUrlW: one GET and its reply.
class UrlHandle {
public:
    UrlHandle();
    ~UrlHandle();
    UrlHandle(const UrlHandle&) = delete;
    UrlHandle& operator=(const UrlHandle&) = delete;

    // Sends the request and waits for the reply's headers. flags: kFlagReload or 0. The
    // session's settings are copied; the session may go before this handle.
    DWORD Open(const Session& session, std::wstring_view url, DWORD flags);

    // HttpQueryInfo(HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER).
    DWORD QueryStatusCode(DWORD* status) const;
    // HttpQueryInfo(HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER): 12150 when the reply
    // has no Content-Length (a chunked or close-delimited body).
    DWORD QueryContentLength(DWORD* length) const;

    // InternetReadFile: up to `size` bytes into `buffer`; *read 0 at the end of the body.
    DWORD Read(void* buffer, DWORD size, DWORD* read);

    // InternetCloseHandle; also done by the destructor.
    void Close();

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// The URL as it goes on the wire: '\' as '/', bytes outside printable ASCII percent-encoded
// (UTF-8).
std::string CanonicalUrl(std::wstring_view url);

// Text of a number this layer returns ("" for an unknown number).
std::wstring ErrorDescription(DWORD code);

// Test hook: while set, Read returns at most half of what was asked (at least one byte) even
// before the end of the body, as InternetReadFile may.
void SetShortReadsForTest(bool on);

}  // namespace plat::inet
