// A request of an asynchronous WinHTTP session, driven and closed by the one thread that owns
// it.
//
// Each call that waits on the network (the request going out with its name lookup, connection
// and TLS set-up, the reply's head, data becoming available, a read) is started here and
// waited for within the transfer's bounds: a deadline, and a stop looked at every 100 ms.
// Before each call its limits are cut to about the time left before the deadline. When a bound
// ends a wait, the owner closes the request itself (the documented way to end an asynchronous
// call in progress) and makes no other call on it. WinHTTP may go on reporting on the handle until
// it says the handle is closing: what it sends from or reads into (the request's body, the
// read buffer) lives until then.
#pragma once

#include "platform/src/win32/winhttp_util.h"
// the Win32 headers first
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace plat::win32 {

// What ends a transfer before its own calls do.
struct TransferBounds {
    // The moment the transfer must be over by: past it, the time-out (12002).
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // The error of a stop in force (12017), or 0; none when empty.
    std::function<DWORD()> stop;

    // The error that ends the transfer now, or 0.
    DWORD Reached() const;
};

// A session whose requests run asynchronously and report to their AsyncRequest, with the
// system's proxy as OpenSystemProxySession takes it. Null with the last error set.
HINTERNET OpenAsyncSession(const wchar_t* agent);

class AsyncRequest {
public:
    // `bounds` must outlive the request.
    explicit AsyncRequest(const TransferBounds& bounds);
    ~AsyncRequest();
    AsyncRequest(const AsyncRequest&) = delete;
    AsyncRequest& operator=(const AsyncRequest&) = delete;

    // Opens a request on a connection of an asynchronous session, closing the one before.
    DWORD Open(HINTERNET connection, const wchar_t* method, const std::wstring& path, DWORD flags);
    // The open request, for the calls that do not wait (options, headers); null when none.
    HINTERNET get() const { return m_request; }

    // The request's limits in real milliseconds (0: none); the wait for the reply's head counts
    // as receiving.
    void SetLimits(int resolveMs, int connectMs, int sendMs, int receiveMs);

    // The calls that wait: each gives the call's error, or that of the bound that ended it.
    DWORD Send(std::string body);
    DWORD ReceiveResponse();
    // *available is 0 at the end of the body.
    DWORD QueryDataAvailable(DWORD* available);
    DWORD Read(char* buffer, DWORD size, DWORD* read);

    // Closes the request; also done by the destructor and when a bound ends a wait.
    void Close();

    struct State;

private:
    template <typename Start>
    DWORD Call(Start start, DWORD* count);
    DWORD Await(DWORD* count);
    void ApplyLimits();
    DWORD Cut(DWORD reason);

    const TransferBounds& m_bounds;
    HINTERNET m_request = nullptr;
    std::shared_ptr<State> m_state;
    int m_limits[4] = {0, 0, 0, 0};
};

}  // namespace plat::win32
