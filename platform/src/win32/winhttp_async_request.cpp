#include "platform/src/win32/winhttp_async_request.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/errors.h"

namespace plat::win32 {

using Clock = std::chrono::steady_clock;

namespace {

// How often a wait looks at the stop.
constexpr auto kStopLookEvery = std::chrono::milliseconds(100);
// How far past the deadline a call's own limits reach: the wait here ends the call at the
// deadline, and WinHTTP's limit stays a backstop (what it reports for a limit varies: Wine
// reports a TLS set-up cut by it as insecure).
constexpr long long kLimitsPastDeadlineMs = 250;
// The most a read asks for at once.
constexpr DWORD kReadPiece = 64 * 1024;

}  // namespace

// What WinHTTP reports to and reads from: shared by the owner and, until the handle closes,
// by WinHTTP's own threads.
struct AsyncRequest::State {
    std::mutex lock;
    std::condition_variable completed;
    bool done = false;
    DWORD error = 0;
    DWORD count = 0;  // bytes available or read
    std::string body;
    std::vector<char> buffer;
    // WinHTTP's hold on the state: from the context set on the handle to its closing report.
    std::shared_ptr<State> held;

    void Complete(DWORD e, DWORD n) {
        {
            std::lock_guard<std::mutex> hold(lock);
            done = true;
            error = e;
            count = n;
        }
        completed.notify_all();
    }
};

namespace {

void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, ::DWORD status, LPVOID info, ::DWORD length) {
    auto* state = reinterpret_cast<AsyncRequest::State*>(context);
    if (!state)
        return;  // the session's and the connection's reports
    switch (status) {
        case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
            state->Complete(0, 0);
            break;
        case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
            state->Complete(0,
                            info && length >= sizeof(::DWORD) ? *static_cast<::DWORD*>(info) : 0);
            break;
        case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
            state->Complete(0, length);
            break;
        case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
            state->Complete(info ? HttpError(static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError)
                                 : kHttpConnectionError,
                            0);
            break;
        case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING: {
            // The last report on the handle: the state may go once nothing else holds it.
            std::shared_ptr<AsyncRequest::State> last;
            std::lock_guard<std::mutex> hold(state->lock);
            last = std::move(state->held);
            break;
        }
        default:
            break;
    }
}

}  // namespace

DWORD TransferBounds::Reached() const {
    if (stop) {
        if (const DWORD e = stop())
            return e;
    }
    if (deadline && Clock::now() >= *deadline)
        return kHttpTimeout;
    return 0;
}

HINTERNET OpenAsyncSession(const wchar_t* agent) {
    HINTERNET session = OpenSystemProxySession(agent, WINHTTP_FLAG_ASYNC);
    if (!session)
        return nullptr;
    if (::WinHttpSetStatusCallback(
            session, OnStatus,
            WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
            0) == WINHTTP_INVALID_STATUS_CALLBACK) {
        const ::DWORD error = ::GetLastError();
        ::WinHttpCloseHandle(session);
        ::SetLastError(error);
        return nullptr;
    }
    return session;
}

AsyncRequest::AsyncRequest(const TransferBounds& bounds) : m_bounds(bounds) {}

AsyncRequest::~AsyncRequest() {
    Close();
}

DWORD AsyncRequest::Open(HINTERNET connection, const wchar_t* method, const std::wstring& path,
                         DWORD flags) {
    Close();
    HINTERNET request =
        ::WinHttpOpenRequest(connection, method, path.c_str(), nullptr, WINHTTP_NO_REFERER,
                             WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
    if (!request)
        return LastHttpError();
    auto state = std::make_shared<State>();
    // Held for WinHTTP before it knows the state: its closing report may come at any time after.
    state->held = state;
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(state.get());
    if (!::WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context))) {
        const DWORD error = LastHttpError();
        state->held.reset();
        ::WinHttpCloseHandle(request);
        return error;
    }
    m_request = request;
    m_state = std::move(state);
    return 0;
}

void AsyncRequest::SetLimits(int resolveMs, int connectMs, int sendMs, int receiveMs) {
    m_limits[0] = resolveMs;
    m_limits[1] = connectMs;
    m_limits[2] = sendMs;
    m_limits[3] = receiveMs;
}

void AsyncRequest::ApplyLimits() {
    int limits[4] = {m_limits[0], m_limits[1], m_limits[2], m_limits[3]};
    if (m_bounds.deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(*m_bounds.deadline - Clock::now())
                .count();
        const int bounded =
            static_cast<int>(std::clamp<long long>(left + kLimitsPastDeadlineMs, 1, 0x7FFFFFFF));
        for (int& limit : limits)
            limit = limit > 0 ? std::min(limit, bounded) : bounded;
    }
    ::WinHttpSetTimeouts(m_request, limits[0], limits[1], limits[2], limits[3]);
    ::DWORD response = limits[3] > 0 ? static_cast<::DWORD>(limits[3]) : INFINITE;
    ::WinHttpSetOption(m_request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response,
                       sizeof(response));
}

DWORD AsyncRequest::Cut(DWORD reason) {
    Close();
    return reason;
}

void AsyncRequest::Close() {
    if (m_request) {
        ::WinHttpCloseHandle(m_request);
        m_request = nullptr;
    }
    m_state.reset();
}

template <typename Start>
DWORD AsyncRequest::Call(Start start, DWORD* count) {
    if (!m_request)
        return kErrorInvalidHandle;
    if (const DWORD reason = m_bounds.Reached())
        return Cut(reason);
    ApplyLimits();
    {
        std::lock_guard<std::mutex> hold(m_state->lock);
        m_state->done = false;
        m_state->error = 0;
        m_state->count = 0;
    }
    // The report may come before the call returns, on this thread or another.
    if (!start())
        return LastHttpError();
    return Await(count);
}

DWORD AsyncRequest::Await(DWORD* count) {
    for (;;) {
        Clock::time_point until = Clock::now() + kStopLookEvery;
        if (m_bounds.deadline)
            until = std::min(until, *m_bounds.deadline);
        bool done = false;
        DWORD error = 0;
        DWORD got = 0;
        {
            std::unique_lock<std::mutex> hold(m_state->lock);
            done = m_state->completed.wait_until(hold, until, [this] { return m_state->done; });
            error = m_state->error;
            got = m_state->count;
        }
        if (done && error == 0) {
            if (count)
                *count = got;
            return 0;
        }
        // A call that failed once a bound was reached (its thread came late) was ended by it.
        if (const DWORD reason = m_bounds.Reached())
            return Cut(reason);
        if (done)
            return error;
    }
}

DWORD AsyncRequest::Send(std::string body) {
    if (!m_state)
        return kErrorInvalidHandle;
    // WinHTTP sends from the state's copy, which outlives a send cut short.
    m_state->body = std::move(body);
    const std::string& data = m_state->body;
    const auto length = static_cast<::DWORD>(data.size());
    const auto context = reinterpret_cast<DWORD_PTR>(m_state.get());
    return Call(
        [&] {
            return ::WinHttpSendRequest(
                m_request, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                data.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(data.data()), length,
                length, context);
        },
        nullptr);
}

DWORD AsyncRequest::ReceiveResponse() {
    return Call([this] { return ::WinHttpReceiveResponse(m_request, nullptr); }, nullptr);
}

DWORD AsyncRequest::QueryDataAvailable(DWORD* available) {
    *available = 0;
    // Asynchronously the count comes with the report, never through the call's argument.
    return Call([this] { return ::WinHttpQueryDataAvailable(m_request, nullptr); }, available);
}

DWORD AsyncRequest::Read(char* buffer, DWORD size, DWORD* read) {
    *read = 0;
    if (!m_state)
        return kErrorInvalidHandle;
    const DWORD want = std::min(size, kReadPiece);
    // WinHTTP reads into the state's buffer, which outlives a read cut short.
    if (m_state->buffer.size() < want)
        m_state->buffer.resize(want);
    char* const into = m_state->buffer.data();
    DWORD got = 0;
    if (const DWORD e = Call(
            [&] { return ::WinHttpReadData(m_request, into, static_cast<::DWORD>(want), nullptr); },
            &got))
        return e;
    got = std::min(got, want);
    std::memcpy(buffer, into, got);
    *read = got;
    return 0;
}

}  // namespace plat::win32
