// ApiPost and ApiGet: the request, and on a failure the log lines, the error text and the
// report with code 134.
#include <atomic>

#include "common/masked_logger.h"
#include "common/text_convert.h"
#include "common/user_state.h"
#include "platform/thread.h"
#include "service/error_reporter.h"
#include "service/http_transport.h"
#include "service/text_chain.h"

namespace {

constexpr int kApiFailureCode = 134;

std::atomic<const SocketHttpTransport*> g_socketTransport{nullptr};

const SocketHttpTransport* SocketTransportInUse() {
    return g_bUseSocketHttp.load() ? g_socketTransport.load() : nullptr;
}

void ReportFailure(const wchar_t* url, SOUI::SStringW& error, plat::DWORD elapsed,
                   const wchar_t* logFormat) {
    g_logger->Info(L"接口使用时间：%d", static_cast<int>(elapsed));
    g_logger->Error(logFormat, url, error);
    error = SOUI::SStringW(url) + error;
    if (CErrorReporter* reporter = CErrorReporter::GetInstance())
        reporter->Report(kApiFailureCode, error, SOUI::SStringW());
}

}  // namespace

void SetSocketHttpTransport(const SocketHttpTransport* transport) {
    g_socketTransport.store(transport);
}

const SocketHttpTransport* GetSocketHttpTransport() {
    return g_socketTransport.load();
}

bool ApiPost(const wchar_t* url, std::wstring& reply, SOUI::SStringW& error, std::string body) {
    if (!url)
        url = L"";
    const plat::DWORD start = plat::GetTickCount();
    std::string bytes;
    const SocketHttpTransport* socket = SocketTransportInUse();
    const bool ok = socket ? socket->post(url, body, bytes, error)
                           : WinHttpPost(url, bytes, error, false, std::move(body));
    const plat::DWORD end = plat::GetTickCount();
    if (ok) {
        reply = socket ? AnsiToWide(bytes) : Utf8ToWide(bytes.c_str());
        return true;
    }
    ReportFailure(url, error, end - start, L"接口访问异常：%s  %s");
    return false;
}

bool ApiGet(const wchar_t* url, std::wstring& reply, SOUI::SStringW& error) {
    if (!url)
        url = L"";
    const plat::DWORD start = plat::GetTickCount();
    std::string bytes;
    const SocketHttpTransport* socket = SocketTransportInUse();
    const bool ok = socket ? socket->get(url, bytes, error) : WinHttpGet(url, bytes, error);
    const plat::DWORD end = plat::GetTickCount();
    if (ok) {
        reply = socket ? AnsiToWide(bytes) : Utf8ToWide(bytes.c_str());
        return true;
    }
    ReportFailure(url, error, end - start, L"接口访问异常：%s%s");
    return false;
}
