/*
 * Downloads the update list over HTTP into memory and decodes it from UTF-8. Fetch bounds the
 * transfer by a body size limit, a deadline and the caller's cancel check. It accepts only status
 * 200 and a non-empty body, and turns each failure into error text. FetchUpdateList logs a
 * failure, puts the URL before the error text and reports it, unless the cancel check says the
 * program is quitting.
 */
#include "update/update_list_fetch.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "common/masked_logger.h"
#include "platform/format.h"
#include "platform/inet.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "service/error_reporter.h"
#include "service/http_transport.h"
#include "update/update_source.h"

namespace {

constexpr int kFetchFailureCode = 134;
constexpr plat::DWORD kReadChunk = 64 * 1024;

SOUI::SStringW TransferErrorText(plat::DWORD code) {
    // When the platform has no text for the code, its HRESULT in hex stands in, for example
    // 0x80070005 for code 5.
    std::wstring description = plat::inet::ErrorDescription(code);
    if (description.empty())
        description = plat::FormatW(L"0x%08X", plat::HResultFromWin32(code));
    return SOUI::SStringW(plat::FormatW(kHttpErrorComFormat, description).c_str());
}

bool Fetch(const SOUI::SStringW& url, std::string& bytes, SOUI::SStringW& error,
           const std::function<bool()>& cancelled) {
    plat::inet::Session session;
    if (const plat::DWORD e = OpenUpdateSession(&session)) {
        error = TransferErrorText(e);
        return false;
    }
    // The limits are set on the session before the URL is opened, so they cover the whole
    // transfer.
    session.SetMaxBody(kUpdateListMaxBytes);
    session.SetDeadline(std::chrono::steady_clock::now() +
                        plat::NetworkDuration(kUpdateListDeadlineMs));
    session.SetCancelCheck(cancelled);
    plat::inet::UrlHandle handle;
    if (const plat::DWORD e = handle.Open(session, url.str(), plat::inet::kFlagReload)) {
        error = TransferErrorText(e);
        return false;
    }
    plat::DWORD status = 0;
    if (const plat::DWORD e = handle.QueryStatusCode(&status)) {
        error.Format(kHttpErrorStatusReadFormat, static_cast<int>(e));
        return false;
    }
    if (status != 200) {
        error.Format(kHttpErrorStatusFormat, static_cast<int>(status));
        return false;
    }
    std::vector<char> chunk(kReadChunk);
    for (;;) {
        plat::DWORD got = 0;
        if (const plat::DWORD e = handle.Read(chunk.data(), kReadChunk, &got)) {
            error = TransferErrorText(e);
            return false;
        }
        if (got == 0)
            break;
        bytes.append(chunk.data(), got);
    }
    // An empty 200 reply is a failure, not an empty list.
    if (bytes.empty()) {
        error = kHttpErrorEmptyBody;
        return false;
    }
    return true;
}

}  // namespace

bool FetchUpdateList(const SOUI::SStringW& url, std::wstring& reply, SOUI::SStringW& error,
                     const std::function<bool()>& cancelled) {
    const plat::DWORD start = plat::GetTickCount();
    std::string bytes;
    if (Fetch(url, bytes, error, cancelled)) {
        // Decoding stops at the first zero byte in the body.
        reply = plat::Utf8ToWide(std::string_view(bytes.c_str(), std::strlen(bytes.c_str())));
        return true;
    }
    // Tick counts are unsigned, so the subtraction stays correct across one wraparound of the
    // counter.
    g_logger->Info(L"接口使用时间：%d", static_cast<int>(plat::GetTickCount() - start));
    g_logger->Error(L"接口访问异常：%s%s", url, error);
    error = url + error;
    if (cancelled && cancelled())
        return false;  // the program quits: nothing to report
    if (CErrorReporter* reporter = CErrorReporter::GetInstance())
        reporter->Report(kFetchFailureCode, error, SOUI::SStringW());
    return false;
}
