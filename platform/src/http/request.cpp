/*
 * An HTTP request object that follows WinHttpRequest's order of calls. Open records the method and
 * URL, SetRequestHeader and the limit setters adjust the stored Impl, and Send builds a
 * TransferSpec and runs it through detail::RunTransfer. A three-step state (new, opened, sent)
 * guards each call, and after a send only the status, body and header getters work until Open
 * starts over. Each failure goes through Fail, which stores a ComError holding an HRESULT and a
 * description as the last error and returns the HRESULT. A failed transfer leaves the request
 * opened, so Send may be tried again with the same settings.
 */
#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "platform/http.h"
#include "platform/src/http/transfer.h"
#include "platform/text.h"
#include "platform/transfer_stop.h"

namespace plat::http {
namespace {

// Texts of the request object's own numbers (the network numbers are in ErrorText).
std::wstring Describe(DWORD code) {
    switch (code) {
        case kErrorOutOfHandles:
            return L"No more handles could be generated at this time";
        case kErrorInternal:
            return L"An internal error occurred";
        case kErrorCannotCallBeforeOpen:
            return L"The requested operation cannot be carried out before the Open method is "
                   L"called";
        case kErrorCannotCallBeforeSend:
            return L"The requested operation cannot be carried out before the Send method is "
                   L"called";
        case kErrorCannotCallAfterSend:
            return L"The requested operation cannot be carried out after the Send method has "
                   L"been called";
        case kErrorCannotCallAfterOpen:
            return L"The requested operation cannot be carried out after the Open method has "
                   L"been called";
        case kErrorRedirectFailed:
            return L"The redirection failed because either the scheme changed or all the "
                   L"attempts made to redirect failed";
        default:
            break;
    }
    std::wstring text = ErrorText(code);
    return text.empty() ? L"Unknown error " + std::to_wstring(code) : text;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only A to Z are folded; other bytes, UTF-8 ones included, must match exactly, so "Content-Type"
// matches "content-type".
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

enum class State { kNew, kOpened, kSent };

}  // namespace

struct Request::Impl {
    State state = State::kNew;
    // WinHttpRequest's defaults.
    long resolveMs = 0;
    long connectMs = 60000;
    long sendMs = 30000;
    long receiveMs = 30000;
    long deadlineMs = 0;
    size_t replyLimit = kDefaultReplyLimit;
    std::string method;
    std::string url;
    detail::HeaderList headers;
    // Filled only by a successful Perform; Open resets it.
    detail::TransferResult response;
};

ComError MakeError(DWORD winhttpCode) {
    return ComError(HResultFromWin32(winhttpCode), Describe(winhttpCode));
}

Request::Request() : m_impl(std::make_unique<Impl>()) {}
Request::~Request() = default;

// Fail is const yet records m_lastError, so even getters on a const request report why they
// failed.
HRESULT Request::Fail(DWORD winhttpCode) const {
    return Fail(MakeError(winhttpCode));
}

HRESULT Request::Fail(const ComError& error) const {
    m_lastError = error;
    return error.Error();
}

HRESULT Request::SetTimeouts(long resolveMs, long connectMs, long sendMs, long receiveMs) {
    // Timeouts may be set before or after Open, but not once the request is sent.
    if (m_impl->state == State::kSent)
        return Fail(kErrorCannotCallAfterSend);
    m_impl->resolveMs = resolveMs;
    m_impl->connectMs = connectMs;
    m_impl->sendMs = sendMs;
    m_impl->receiveMs = receiveMs;
    return S_OK;
}

HRESULT Request::SetReplyLimit(size_t bytes) {
    if (m_impl->state == State::kSent)
        return Fail(kErrorCannotCallAfterSend);
    // A zero limit is refused; until this is called the limit is kDefaultReplyLimit.
    if (bytes == 0)
        return Fail(kErrorInvalidParameter);
    m_impl->replyLimit = bytes;
    return S_OK;
}

HRESULT Request::SetDeadline(long ms) {
    if (m_impl->state == State::kSent)
        return Fail(kErrorCannotCallAfterSend);
    m_impl->deadlineMs = ms;
    return S_OK;
}

HRESULT Request::Open(std::wstring_view method, std::wstring_view url) {
    const std::string narrowUrl = WideToUtf8(url);
    const std::string narrowMethod = WideToUtf8(method);
    // An empty method, or one holding spaces, tabs or line breaks, is refused.
    if (narrowMethod.empty() || narrowMethod.find_first_of(" \t\r\n") != std::string::npos)
        return Fail(kErrorInvalidParameter);

    // The URL is checked here, as WinHTTP's Open does.
    if (const DWORD error = detail::CheckUrl(narrowUrl))
        return Fail(error);

    // Open is allowed in any state; it clears the headers and any earlier response, so one object
    // can make several requests.
    Impl& impl = *m_impl;
    impl.method = narrowMethod;
    impl.url = narrowUrl;
    impl.headers.clear();
    impl.response = detail::TransferResult{};
    impl.state = State::kOpened;
    return S_OK;
}

HRESULT Request::SetRequestHeader(std::wstring_view name, std::wstring_view value) {
    Impl& impl = *m_impl;
    if (impl.state == State::kNew)
        return Fail(kErrorCannotCallBeforeOpen);
    if (impl.state == State::kSent)
        return Fail(kErrorCannotCallAfterSend);
    const std::string n = WideToUtf8(name);
    const std::string v = WideToUtf8(value);
    // Names may not hold ':', spaces or line breaks and values may not hold line breaks, so each
    // header stays on one line.
    if (n.empty() || n.find_first_of(":\r\n ") != std::string::npos ||
        v.find_first_of("\r\n") != std::string::npos)
        return Fail(kErrorInvalidParameter);
    // A repeated name in any letter case replaces the stored value and keeps the first spelling
    // and position; setting "accept" after "Accept" changes the value stored under "Accept".
    const auto same = [&n](const auto& h) { return SameName(h.first, n); };
    const auto it = std::find_if(impl.headers.begin(), impl.headers.end(), same);
    if (it != impl.headers.end())
        it->second = v;
    else
        impl.headers.emplace_back(n, v);
    return S_OK;
}

HRESULT Request::Send() {
    // Passes hasBody false; Send with an empty text passes hasBody true with an empty body.
    return Perform(std::string(), false);
}

HRESULT Request::Send(std::wstring_view body) {
    // The try covers the UTF-8 conversion made before Perform starts, which Perform's own handler
    // cannot catch.
    try {
        return Perform(WideToUtf8(body), true);
    } catch (const std::bad_alloc&) {
        return Fail(kErrorNotEnoughMemory);
    }
}

HRESULT Request::SendBytes(std::string_view body) {
    try {
        return Perform(std::string(body), true);
    } catch (const std::bad_alloc&) {
        return Fail(kErrorNotEnoughMemory);
    }
}

// The function-try-block turns an allocation failure anywhere in the transfer into the
// out-of-memory number and puts the state back to opened.
HRESULT Request::Perform(std::string body, bool hasBody) try {
    Impl& impl = *m_impl;
    if (impl.state == State::kNew)
        return Fail(kErrorCannotCallBeforeOpen);
    if (impl.state == State::kSent)
        return Fail(kErrorCannotCallAfterSend);
    if (TransfersStopped())
        return Fail(kHttpOperationCancelled);

    detail::TransferSpec spec;
    spec.method = impl.method;
    spec.url = impl.url;
    // The headers are copied, so Impl still has them if the send fails and is tried again.
    spec.headers = impl.headers;
    spec.hasBody = hasBody;
    spec.body = std::move(body);
    spec.resolveMs = impl.resolveMs;
    spec.connectMs = impl.connectMs;
    spec.sendMs = impl.sendMs;
    spec.receiveMs = impl.receiveMs;
    spec.deadlineMs = impl.deadlineMs;
    spec.replyLimit = impl.replyLimit;
    detail::TransferResult result = detail::RunTransfer(spec);
    if (result.error != 0) {
        // The state goes back to opened so the same request can be sent again.
        impl.state = State::kOpened;
        ComError error = MakeError(result.error);
        // For a curl failure with no mapped number, curl's text is appended in parentheses after
        // "An internal error occurred".
        if (result.error == kErrorInternal && !result.curlText.empty())
            error = ComError(error.Error(),
                             error.Description() + L" (" + Utf8ToWide(result.curlText) + L")");
        return Fail(error);
    }
    impl.response = std::move(result);
    impl.state = State::kSent;
    return S_OK;
} catch (const std::bad_alloc&) {
    m_impl->state = State::kOpened;
    return Fail(kErrorNotEnoughMemory);
}

HRESULT Request::GetStatus(long* status) const {
    if (m_impl->state != State::kSent)
        return Fail(kErrorCannotCallBeforeSend);
    if (!status)
        return Fail(kErrorInvalidParameter);
    *status = m_impl->response.status;
    return S_OK;
}

HRESULT Request::GetResponseBody(std::string* body, bool* empty) const {
    if (m_impl->state != State::kSent)
        return Fail(kErrorCannotCallBeforeSend);
    if (!body || !empty)
        return Fail(kErrorInvalidParameter);
    // The body is copied, so it can be read again; a failed copy leaves *empty untouched.
    try {
        *body = m_impl->response.body;
    } catch (const std::bad_alloc&) {
        return Fail(kErrorNotEnoughMemory);
    }
    *empty = body->empty();
    return S_OK;
}

HRESULT Request::TakeResponseBody(std::string* body, bool* empty) {
    if (m_impl->state != State::kSent)
        return Fail(kErrorCannotCallBeforeSend);
    if (!body || !empty)
        return Fail(kErrorInvalidParameter);
    *body = std::move(m_impl->response.body);
    // A moved-from string's content is unspecified, so it is cleared to make later calls see an
    // empty body.
    m_impl->response.body.clear();
    *empty = body->empty();
    return S_OK;
}

HRESULT Request::GetResponseHeader(std::wstring_view name, std::wstring* value) const {
    if (m_impl->state != State::kSent)
        return Fail(kErrorCannotCallBeforeSend);
    if (!value)
        return Fail(kErrorInvalidParameter);
    const std::string n = WideToUtf8(name);
    // Returns the first header whose name matches in any ASCII case; if none matches, the
    // header-not-found number is recorded and returned.
    for (const auto& [key, text] : m_impl->response.headers) {
        if (SameName(key, n)) {
            *value = Utf8ToWide(text);
            return S_OK;
        }
    }
    return Fail(kHttpHeaderNotFound);
}

}  // namespace plat::http
