// The one sender of failure reports to the service ("/api/error/error-report").
//
//   CErrorReporter::GetInstance()->Report(134, url + error, L"");
//
// A report is posted synchronously on the caller's thread through WinHttpPost (never through
// ApiPost, so a failing report is only logged, never reported again), to the address built
// from g_strApiHost when the reporter was made. The body carries, in this order, username
// (g_strUserName scrambled with the field key), error_code, error_msg, memo, app_version,
// token (g_strEmptyToken) and mask (the plain machine identity); every value is
// percent-encoded, and secrets in the message and memo are masked ("***").
//
// The reporter also sends the crash reports of the crash guard: it registers itself as the
// guard's report hook when it is made and removes the hook when it is destroyed.
#pragma once

#include <string>
#include <string_view>

#include "kit/sstring.h"

class CErrorReporter {
public:
    // The process's reporter, made on first use.
    static CErrorReporter* GetInstance();
    // Destroys the reporter (the controller's teardown); no report is sent after it unless a
    // new one is made.
    static void DestroyInstance();

    CErrorReporter();
    CErrorReporter(const CErrorReporter&) = delete;
    CErrorReporter& operator=(const CErrorReporter&) = delete;

    // Sends one report; always returns 1 (a failure is logged).
    int Report(int code, SOUI::SStringW message, SOUI::SStringW memo);

    void SetMachineId(SOUI::SStringW machineId);
    void SetAccount(SOUI::SStringW name, SOUI::SStringW password);

    const SOUI::SStringW& ReportUrl() const { return m_strReportUrl; }
    const SOUI::SStringW& OsVersion() const { return m_strOsVersion; }
    const SOUI::SStringW& AppVersion() const { return m_strAppVersion; }

    // The report as Report sends it; true when the service took it (status 200).
    bool Send(int code, const SOUI::SStringW& message, const SOUI::SStringW& memo) const;

private:
    // The form body of a report whose texts are masked already.
    std::string Body(int code, std::wstring_view maskedMessage, std::wstring_view maskedMemo) const;
    bool Post(int code, std::string body) const;

    SOUI::SStringW m_strReportUrl;
    SOUI::SStringW m_strOsVersion;
    SOUI::SStringW m_strMachineId;
    SOUI::SStringW m_strAppVersion;
    SOUI::SStringW m_strAccount;
};
