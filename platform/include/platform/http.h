// HTTP request object in the role of WinHTTP's scriptable request (WinHttpRequest), on libcurl.
//
//   plat::http::Request req;
//   req.SetTimeouts(10000, 10000, 10000, 10000);
//   req.Open(L"POST", L"http://127.0.0.1:8000/api/user/login");
//   req.SetRequestHeader(L"Content-Type", L"application/x-www-form-urlencoded");
//   if (FAILED(req.Send(body))) ... req.LastError().Description() ...
//   long status = 0; req.GetStatus(&status);
//   std::string bytes; bool empty = false; req.GetResponseBody(&bytes, &empty);
//
// Every call returns an HRESULT (0 = success); on a failure LastError() holds the HRESULT and
// a description in the words WinHTTP uses ("The operation timed out" ...), as a COM error
// object carries them. Network errors are the WinHTTP numbers 12xxx as HRESULT 0x80072xxx.
//
// Behaviour of the object:
//   - synchronous: Send returns once the whole response is in, or the request failed;
//   - time-outs are in milliseconds of the platform's scaled clock (plat::ScaledDuration):
//     resolve + connect bound the connection, send and receive are idle limits (no progress
//     for that long fails with 12002), as WinHTTP's per-operation limits; 0 or a negative
//     value means no limit. Defaults: resolve none, connect 60 s, send 30 s, receive 30 s;
//   - besides them, an overall deadline (SetDeadline) bounds the whole Send: past it the
//     request fails with 12002 however steadily the reply trickles in. None by default;
//   - the reply is bounded: a body larger than the reply limit (SetReplyLimit, default
//     kDefaultReplyLimit) fails with 12184 once its first byte past the limit arrives, and
//     the headers of one response with 12184 past kMaxReplyHeaderBytes; nothing beyond the
//     limits is kept;
//   - a Send that runs while the program quits (plat::TransferStop) ends with 12017;
//   - redirects are followed (at most 10, http and https only);
//   - here no proxy, whatever the environment says; on Windows the system's proxy settings
//     (WinHTTP's automatic proxy where the system has it, else its default one) and TLS 1.2
//     or newer; no "Expect" header; nothing asks for a compressed reply, so the body is
//     returned as sent;
//   - a string body is sent as UTF-8; a byte body as it is;
//   - a response shorter than its Content-Length fails (12030).
// Each object is used by one thread at a time; objects on different threads are independent.
#pragma once

#include <cstddef>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/errors.h"
#include "platform/types.h"

namespace plat::http {

// WinHTTP numbers of the request object's own state errors and of the transfer.
constexpr DWORD kErrorOutOfHandles = kHttpOutOfHandles;
constexpr DWORD kErrorInternal = kHttpInternalError;
constexpr DWORD kErrorCannotCallBeforeOpen = 12100;
constexpr DWORD kErrorCannotCallBeforeSend = 12101;
constexpr DWORD kErrorCannotCallAfterSend = 12102;
constexpr DWORD kErrorCannotCallAfterOpen = 12103;
constexpr DWORD kErrorRedirectFailed = kHttpRedirectFailed;

// The reply limit of a new request object, and the most header bytes one response may have
// (WinHTTP's own default).
constexpr size_t kDefaultReplyLimit = 16u << 20;
constexpr size_t kMaxReplyHeaderBytes = 64u << 10;

inline bool Failed(HRESULT hr) {
    return hr < 0;
}

// A failed call as COM reports it: the result code and its description. Also thrown by
// callers that turn failed calls into exceptions (the role of _com_error).
class ComError : public std::exception {
public:
    ComError() = default;
    ComError(HRESULT hr, std::wstring description)
        : m_hr(hr), m_description(std::move(description)) {}

    HRESULT Error() const { return m_hr; }
    // The WinHTTP number inside the HRESULT (0 for success).
    DWORD Code() const { return static_cast<DWORD>(m_hr) & 0xFFFFu; }
    const std::wstring& Description() const { return m_description; }
    const char* what() const noexcept override { return "COM error"; }

private:
    HRESULT m_hr = S_OK;
    std::wstring m_description;
};

// The error of a WinHTTP number, with its description.
ComError MakeError(DWORD winhttpCode);

class Request {
public:
    Request();
    ~Request();
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // Milliseconds per phase; may be called before or after Open, not after Send.
    HRESULT SetTimeouts(long resolveMs, long connectMs, long sendMs, long receiveMs);

    // The largest reply body accepted, in bytes (at least 1); not after Send.
    HRESULT SetReplyLimit(size_t bytes);
    // The longest a Send may take in all, in milliseconds of the scaled clock (a network
    // limit, as the time-outs); 0 or less: none. Not after Send.
    HRESULT SetDeadline(long ms);

    // Starts a new request on this object (a previous response is dropped). The URL must be
    // http:// or https:// (12006 otherwise, 12005 when it does not parse).
    HRESULT Open(std::wstring_view method, std::wstring_view url);

    // Adds or replaces a request header; after Open, before Send.
    HRESULT SetRequestHeader(std::wstring_view name, std::wstring_view value);

    // Performs the request: without a body, with a string body (UTF-8 on the wire), or with
    // bytes.
    HRESULT Send();
    HRESULT Send(std::wstring_view body);
    HRESULT SendBytes(std::string_view body);

    // After a successful Send.
    HRESULT GetStatus(long* status) const;
    // The body bytes; *empty is true for a response without body (the empty variant).
    HRESULT GetResponseBody(std::string* body, bool* empty) const;
    // The same, moving the bytes out of the object: a later call gives an empty body.
    HRESULT TakeResponseBody(std::string* body, bool* empty);
    // A header of the final response (name compared without regard to case); 12150 when the
    // response has none.
    HRESULT GetResponseHeader(std::wstring_view name, std::wstring* value) const;

    // The error of the last failed call (S_OK and an empty description before any).
    const ComError& LastError() const { return m_lastError; }

    struct Impl;

private:
    HRESULT Fail(DWORD winhttpCode) const;
    HRESULT Fail(const ComError& error) const;
    HRESULT Perform(std::string body, bool hasBody);

    std::unique_ptr<Impl> m_impl;
    mutable ComError m_lastError;
};

}  // namespace plat::http
