// ApiPost and ApiGet: the request, and on a failure the log lines, the error text and the
// report with code 134.
#include <atomic>
#include <exception>
#include <new>

#include "common/masked_logger.h"
#include "common/text_convert.h"
#include "common/user_state.h"
#include "platform/errors.h"
#include "platform/format.h"
#include "platform/thread.h"
#include "service/error_reporter.h"
#include "service/http_transport.h"
#include "service/text_chain.h"

namespace {

// The code passed to the error reporter for every failed API call, from both ApiPost and ApiGet.
constexpr int kApiFailureCode = 134;

// The registered socket transport, stored atomically so that it can be set from one thread and
// read from another.
std::atomic<const SocketHttpTransport*> g_socketTransport{nullptr};

// The socket transport is used only while g_bUseSocketHttp is set and one is registered; a null
// result sends the call through WinHTTP.
const SocketHttpTransport* SocketTransportInUse() {
    return g_bUseSocketHttp.load() ? g_socketTransport.load() : nullptr;
}

// After logging, the URL is put in front of the caller's error text, so the report and the caller
// both see URL plus reason.
void ReportFailure(const wchar_t* url, SOUI::SStringW& error, plat::DWORD elapsed,
                   const wchar_t* logFormat) {
    g_logger->Info(L"接口使用时间：%d", static_cast<int>(elapsed));
    g_logger->Error(logFormat, url, error);
    error = SOUI::SStringW(url) + error;
    if (CErrorReporter* reporter = CErrorReporter::GetInstance())
        reporter->Report(kApiFailureCode, error, SOUI::SStringW());
}

// The reply bytes as text, into `reply`; a conversion that fails (memory, the system's
// converter) fails the request with its reason instead of leaving the caller by an exception.
bool ConvertReply(std::string bytes, bool fromSocket, std::wstring& reply, SOUI::SStringW& error) {
    try {
        // Socket replies are decoded from the system's ANSI code page and WinHTTP replies as
        // UTF-8.
        reply = fromSocket ? AnsiToWide(std::move(bytes)) : Utf8ToWide(bytes.c_str());
        return true;
    } catch (const std::bad_alloc&) {
        error = plat::FormatW(kHttpErrorComFormat, plat::ErrorText(plat::kErrorNotEnoughMemory))
                    .c_str();
    } catch (const std::exception& e) {
        error = plat::FormatW(kHttpErrorComFormat, AnsiToWide(e.what())).c_str();
    }
    return false;
}

}  // namespace

void SetSocketHttpTransport(const SocketHttpTransport* transport) {
    g_socketTransport.store(transport);
}

const SocketHttpTransport* GetSocketHttpTransport() {
    return g_socketTransport.load();
}

bool ApiPost(const wchar_t* url, std::wstring& reply, SOUI::SStringW& error, std::string body,
             size_t replyLimit) {
    // A null URL becomes "" so that the transports, the log and the URL prefix in ReportFailure
    // always get a string.
    if (!url)
        url = L"";
    const plat::DWORD start = plat::GetTickCount();
    std::string bytes;
    const SocketHttpTransport* socket = SocketTransportInUse();
    // The body is moved into WinHTTP, while the socket transport receives it by reference; both
    // take the same reply limit.
    const bool ok = socket ? socket->post(url, body, bytes, error, replyLimit)
                           : WinHttpPost(url, bytes, error, false, std::move(body), replyLimit);
    // A failed conversion also leaves its reason in `error`, so it is reported the same way as a
    // failed transfer.
    if (ok && ConvertReply(std::move(bytes), socket != nullptr, reply, error))
        return true;
    ReportFailure(url, error, plat::GetTickCount() - start, L"接口访问异常：%s  %s");
    return false;
}

bool ApiGet(const wchar_t* url, std::wstring& reply, SOUI::SStringW& error) {
    if (!url)
        url = L"";
    const plat::DWORD start = plat::GetTickCount();
    std::string bytes;
    const SocketHttpTransport* socket = SocketTransportInUse();
    const bool ok = socket ? socket->get(url, bytes, error) : WinHttpGet(url, bytes, error);
    if (ok && ConvertReply(std::move(bytes), socket != nullptr, reply, error))
        return true;
    ReportFailure(url, error, plat::GetTickCount() - start, L"接口访问异常：%s%s");
    return false;
}
