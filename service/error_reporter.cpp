/*
 * Keeps one shared CErrorReporter behind a mutex and builds, masks and posts failure reports.
 * GetInstance creates the reporter and installs SendCrashReport as the crash guard's hook. That
 * hook copies the shared pointer under the lock, so a report in progress during DestroyInstance
 * keeps its reporter alive until the send returns. Report and Send both use Body to assemble the
 * form from globals and construction-time fields. They then use Post, which picks the socket
 * transport when g_bUseSocketHttp is set and WinHttpPost otherwise.
 */
#include "service/error_reporter.h"

#include <memory>
#include <mutex>
#include <utility>

#include "common/app_version.h"
#include "common/crash_guard.h"
#include "common/file_version.h"
#include "common/log_mask.h"
#include "common/masked_logger.h"
#include "common/scrambler_keys.h"
#include "common/user_state.h"
#include "service/form_body.h"
#include "service/http_transport.h"
#include "service/text_chain.h"

namespace {

std::mutex g_reporterMutex;
std::shared_ptr<CErrorReporter> g_pErrorReporter;

std::shared_ptr<CErrorReporter> CurrentReporter() {
    std::lock_guard<std::mutex> lock(g_reporterMutex);
    return g_pErrorReporter;
}

bool SendCrashReport(int code, const SOUI::SStringW& message, const SOUI::SStringW& memo) {
    const std::shared_ptr<CErrorReporter> reporter = CurrentReporter();
    // Returns false when no reporter exists, for example for a crash after DestroyInstance.
    return reporter && reporter->Send(code, message, memo);
}

}  // namespace

CErrorReporter* CErrorReporter::GetInstance() {
    std::lock_guard<std::mutex> lock(g_reporterMutex);
    if (!g_pErrorReporter) {
        g_pErrorReporter = std::make_shared<CErrorReporter>();
        SetCrashReportHook(SendCrashReport);
    }
    return g_pErrorReporter.get();
}

void CErrorReporter::DestroyInstance() {
    // The hook is removed before the reset, so a crash arriving later finds no hook rather than a
    // reporter about to be destroyed. A report already past CurrentReporter still holds its own
    // copy.
    SetCrashReportHook(nullptr);
    std::lock_guard<std::mutex> lock(g_reporterMutex);
    g_pErrorReporter.reset();
}

CErrorReporter::CErrorReporter() {
    m_strReportUrl = SOUI::SStringW(L"http://") + g_strApiHost + L"/api/error/error-report";
    CFileVersion version;
    // If the version cannot be read, m_strOsVersion stays empty.
    if (version.Open(nullptr))
        m_strOsVersion = version.GetFileVersion();
    m_strAppVersion = GetAppVersionText();
}

void CErrorReporter::SetMachineId(SOUI::SStringW machineId) {
    m_strMachineId = std::move(machineId);
}

void CErrorReporter::SetAccount(SOUI::SStringW name, SOUI::SStringW password) {
    m_strAccount.Format(L"username=%s&password=%s&", name, password);
}

bool CErrorReporter::Send(int code, const SOUI::SStringW& message,
                          const SOUI::SStringW& memo) const {
    return Post(code, Body(code, MaskSecrets(message.str()), MaskSecrets(memo.str())));
}

std::string CErrorReporter::Body(int code, std::wstring_view maskedMessage,
                                 std::wstring_view maskedMemo) const {
    const SOUI::SStringW token = g_strEmptyToken;
    const SOUI::SStringW mask = g_userInfo.strMachineId;
    // The user name is scrambled with FieldKey here, and CFormBody then percent-encodes the
    // scrambled text.
    const SOUI::SStringW username = EncodeParamW(g_strUserName.str(), FieldKey());
    return CFormBody()
        .Add("username", username)
        .Add("error_code", code)
        .Add("error_msg", maskedMessage)
        .Add("memo", maskedMemo)
        .Add("app_version", m_strAppVersion)
        .Add("token", token)
        .Add("mask", mask)
        .Bytes();
}

bool CErrorReporter::Post(int code, std::string body) const {
    std::string reply;
    SOUI::SStringW error;
    const SocketHttpTransport* socket =
        g_bUseSocketHttp.load() ? GetSocketHttpTransport() : nullptr;
    // Both transports fill reply and error. The reply is discarded, since only the success flag
    // matters, and kApiReplyLimit is passed as the socket path's reply limit.
    const bool sent = socket ? socket->post(m_strReportUrl, body, reply, error, kApiReplyLimit)
                             : WinHttpPost(m_strReportUrl, reply, error, false, std::move(body));
    if (sent)
        return true;
    // The code goes into the log line so a failed report can still be matched to its caller.
    g_logger->Error(L"func log post error:%d   %s", code, error);
    return false;
}

int CErrorReporter::Report(int code, SOUI::SStringW message, SOUI::SStringW memo) {
    // Each text goes as soon as the next form of it is made: a message may be megabytes long.
    std::string body;
    {
        // std::exchange moves the text into a temporary that dies at the end of this statement, so
        // the unmasked original is freed before the next large copy is made.
        const std::wstring maskedMessage = MaskSecrets(std::exchange(message, {}).str());
        const std::wstring maskedMemo = MaskSecrets(std::exchange(memo, {}).str());
        body = Body(code, maskedMessage, maskedMemo);
    }
    // The result of Post is ignored: a failure is only logged, and Report returns 1 either way.
    Post(code, std::move(body));
    return 1;
}
