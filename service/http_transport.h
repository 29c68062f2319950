// The one path to the service API and to the plain web fetches.
//
// ApiPost and ApiGet run synchronously on the caller's thread through the platform's HTTP
// request object and succeed only on status 200 with a body. On a failure they log the time
// taken and the URL with the error, set the error text to the URL directly followed by the
// step's text, report it with code 134 (CErrorReporter) and return false; the reply is then
// left as it was.
//
// Time-outs per phase (resolve, connect, send, receive): a POST uses kFastHttpTimeoutMs while
// g_bFastHttpTimeout is set, else kHttpTimeoutMs; a GET always kHttpTimeoutMs.
#pragma once

#include <memory>
#include <string>

#include "kit/sstring.h"
#include "platform/types.h"

constexpr plat::DWORD kFastHttpTimeoutMs = 4000;
constexpr plat::DWORD kHttpTimeoutMs = 10000;

// Error texts of the failed steps (the URL goes in front of them).
constexpr wchar_t kHttpErrorComFormat[] = L"接口访问 异常    %s";
constexpr wchar_t kHttpErrorStatusReadFormat[] = L"get_Status ：%d";
constexpr wchar_t kHttpErrorStatusFormat[] = L"states ：%d";
constexpr wchar_t kHttpErrorEmptyBody[] = L"url 获取数据为0   ";

// Posts a form body (bytes up to the first zero byte) with the content type
// "application/x-www-form-urlencoded"; the reply's UTF-8 bytes (up to a zero byte) become
// `reply`.
bool ApiPost(const wchar_t* url, std::wstring& reply, SOUI::SStringW& error, std::string body);

// Fetches a page with the header "Cache-Control: nocache".
bool ApiGet(const wchar_t* url, std::wstring& reply, SOUI::SStringW& error);

// The request steps behind ApiPost and ApiGet: no log, no report. On success `reply` holds
// the body's bytes followed by one zero byte. uncompress: the body is inflated with the size
// in the header "Content-UnCompress-Length" (a body that does not inflate is kept raw and
// also written to "error.txt" in the current folder).
bool WinHttpPost(const wchar_t* url, std::string& reply, SOUI::SStringW& error, bool uncompress,
                 std::string body);
bool WinHttpGet(const wchar_t* url, std::string& reply, SOUI::SStringW& error);

// WinHttpGet with the body handed out as a new array of exactly its length.
bool WinHttpGet2(const wchar_t* url, std::unique_ptr<unsigned char[]>& data, int& length,
                 SOUI::SStringW& error);

// The second transport, chosen while g_bUseSocketHttp is set (the socket client registers
// it; while none is registered the switch changes nothing). Replies are ANSI-code-page bytes.
struct SocketHttpTransport {
    bool (*post)(const wchar_t* url, const std::string& body, std::string& reply,
                 SOUI::SStringW& error);
    bool (*get)(const wchar_t* url, std::string& reply, SOUI::SStringW& error);
};
void SetSocketHttpTransport(const SocketHttpTransport* transport);
const SocketHttpTransport* GetSocketHttpTransport();
