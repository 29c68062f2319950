// WinHttpPost, WinHttpGet and WinHttpGet2: one request object per call.
#include <algorithm>
#include <cstring>
#include <new>

#include "common/inflate_buffer.h"
#include "common/text_convert.h"
#include "common/user_state.h"
#include "platform/fs.h"
#include "platform/http.h"
#include "platform/text.h"
#include "service/http_transport.h"

namespace {

using plat::http::ComError;
using plat::http::Request;

// The wrapper role: a failed call of the request object becomes a COM error.
void Check(plat::HRESULT hr, const Request& request) {
    if (plat::http::Failed(hr))
        throw request.LastError();
}

SOUI::SStringW ComErrorText(const ComError& e) {
    std::wstring description = e.Description();
    if (description.empty())
        description = plat::FormatW(L"0x%08X", static_cast<plat::DWORD>(e.Error()));
    return SOUI::SStringW(plat::FormatW(kHttpErrorComFormat, description).c_str());
}

// A step that ran out of memory fails as any failed call of the request object.
SOUI::SStringW OutOfMemoryText() {
    return ComErrorText(plat::http::MakeError(plat::kErrorNotEnoughMemory));
}

// The decimal value of "Content-UnCompress-Length" as a chunk size: the announced length
// (no more than the reply limit) plus 11.
int InflateChunk(const std::wstring& text, size_t replyLimit) {
    unsigned long long announced = 0;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9')
            break;
        announced = std::min<unsigned long long>(announced * 10 + (c - L'0'), replyLimit);
    }
    return static_cast<int>(announced + 11);
}

// Status and body of a sent request into `reply`; false with the error text set.
bool ReadReply(Request& request, bool uncompress, size_t replyLimit, std::string& reply,
               SOUI::SStringW& error) {
    long status = 0;
    if (plat::http::Failed(request.GetStatus(&status))) {
        error.Format(kHttpErrorStatusReadFormat, static_cast<int>(request.LastError().Code()));
        return false;
    }
    if (status != 200) {
        error.Format(kHttpErrorStatusFormat, static_cast<int>(status));
        return false;
    }
    std::string body;
    bool empty = false;
    Check(request.TakeResponseBody(&body, &empty), request);
    if (empty) {
        error = kHttpErrorEmptyBody;
        return false;
    }
    if (uncompress) {
        std::wstring sizeText;
        Check(request.GetResponseHeader(L"Content-UnCompress-Length", &sizeText), request);
        // The inflated body is bounded as the body itself.
        CInflateBuffer inflater(InflateChunk(sizeText, replyLimit), replyLimit);
        std::string inflated;
        if (inflater.Inflate(body.data(), static_cast<unsigned>(body.size()), inflated) == 0) {
            reply = std::move(inflated);
            return true;
        }
        plat::fs::WriteAll(L"error.txt", body);
    }
    reply = std::move(body);
    reply.push_back('\0');
    return true;
}

}  // namespace

bool WinHttpPost(const wchar_t* url, std::string& reply, SOUI::SStringW& error, bool uncompress,
                 std::string body, size_t replyLimit) {
    Request request;
    try {
        const bool fast = g_bFastHttpTimeout.load() != 0;
        const long timeout = fast ? kFastHttpTimeoutMs : kHttpTimeoutMs;
        Check(request.SetTimeouts(timeout, timeout, timeout, timeout), request);
        Check(request.SetDeadline(fast ? kFastHttpDeadlineMs : kHttpDeadlineMs), request);
        Check(request.SetReplyLimit(replyLimit), request);
        Check(request.Open(L"POST", url ? url : L""), request);
        Check(request.SetRequestHeader(L"Content-Type", L"application/x-www-form-urlencoded"),
              request);
        // The string argument: the bytes up to the first zero, read in the ANSI code page.
        body.resize(std::strlen(body.c_str()));
        Check(request.Send(AnsiToWide(std::move(body))), request);
        return ReadReply(request, uncompress, replyLimit, reply, error);
    } catch (const ComError& e) {
        error = ComErrorText(e);
        return false;
    } catch (const std::bad_alloc&) {
        error = OutOfMemoryText();
        return false;
    }
}

bool WinHttpGet(const wchar_t* url, std::string& reply, SOUI::SStringW& error) {
    Request request;
    try {
        const long timeout = kHttpTimeoutMs;
        Check(request.SetTimeouts(timeout, timeout, timeout, timeout), request);
        Check(request.SetDeadline(kHttpDeadlineMs), request);
        Check(request.SetReplyLimit(kApiReplyLimit), request);
        Check(request.Open(L"GET", url ? url : L""), request);
        Check(request.SetRequestHeader(L"Cache-Control", L"nocache"), request);
        Check(request.Send(), request);
        return ReadReply(request, false, kApiReplyLimit, reply, error);
    } catch (const ComError& e) {
        error = ComErrorText(e);
        return false;
    } catch (const std::bad_alloc&) {
        error = OutOfMemoryText();
        return false;
    }
}

bool WinHttpGet2(const wchar_t* url, std::unique_ptr<unsigned char[]>& data, int& length,
                 SOUI::SStringW& error) {
    std::string reply;
    if (!WinHttpGet(url, reply, error))
        return false;
    const size_t size = reply.size() - 1;  // without the zero byte WinHttpGet adds
    data = std::make_unique<unsigned char[]>(size);
    std::memcpy(data.get(), reply.data(), size);
    length = static_cast<int>(size);
    return true;
}
