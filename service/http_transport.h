// The one path to the service API and to the plain web fetches.
//
// ApiPost and ApiGet run synchronously on the caller's thread through the platform's HTTP
// request object and succeed only on status 200 with a body. On a failure they log the time
// taken and the URL with the error, set the error text to the URL directly followed by the
// step's text, report it with code 134 (CErrorReporter) and return false; the reply is then
// left as it was.
//
// Time-outs per phase (resolve, connect, send, receive): a POST uses kFastHttpTimeoutMs while
// g_bFastHttpTimeout is set, else kHttpTimeoutMs; a GET always kHttpTimeoutMs. Besides them
// each request has an overall deadline (a reply that trickles in never trips a phase limit)
// and a bound on the size of its reply. Past either it fails as a refused connection does:
// the error text names the cause ("The operation timed out", "... larger than the request
// accepts"), it is logged and reported, and the caller tells its window that the request
// failed. A request that runs while the program quits fails at once ("... canceled").
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "kit/sstring.h"
#include "platform/types.h"

constexpr plat::DWORD kFastHttpTimeoutMs = 4000;
constexpr plat::DWORD kHttpTimeoutMs = 10000;
// The whole request: as long as its four phases together.
constexpr plat::DWORD kFastHttpDeadlineMs = 4 * kFastHttpTimeoutMs;
constexpr plat::DWORD kHttpDeadlineMs = 4 * kHttpTimeoutMs;

// The largest reply bodies taken. The node list (one page of the nodes of an area, some
// 20 KB for 20 nodes) gets 4 MiB, room for some 5,000 nodes; every other reply (the log-in
// with its route list, notices, products, orders, the public-IP page, error reports) is a few
// kilobytes, a long route list a few hundred: 1 MiB.
constexpr size_t kApiReplyLimit = 1u << 20;
constexpr size_t kNodeListReplyLimit = 4u << 20;

// Error texts of the failed steps (the URL goes in front of them).
constexpr wchar_t kHttpErrorComFormat[] = L"接口访问 异常    %s";
constexpr wchar_t kHttpErrorStatusReadFormat[] = L"get_Status ：%d";
constexpr wchar_t kHttpErrorStatusFormat[] = L"states ：%d";
constexpr wchar_t kHttpErrorEmptyBody[] = L"url 获取数据为0   ";

// Posts a form body (bytes up to the first zero byte) with the content type
// "application/x-www-form-urlencoded"; the reply's UTF-8 bytes (up to a zero byte) become
// `reply`. replyLimit: the largest reply body taken.
bool ApiPost(const wchar_t* url, std::wstring& reply, SOUI::SStringW& error, std::string body,
             size_t replyLimit = kApiReplyLimit);

// Fetches a page with the header "Cache-Control: nocache".
bool ApiGet(const wchar_t* url, std::wstring& reply, SOUI::SStringW& error);

// The request steps behind ApiPost and ApiGet: no log, no report. On success `reply` holds
// the body's bytes followed by one zero byte. uncompress: the body is inflated with the size
// in the header "Content-UnCompress-Length" (a body that does not inflate, or inflates to more
// than the reply limit, is kept raw and also written to "error.txt" in the current folder).
bool WinHttpPost(const wchar_t* url, std::string& reply, SOUI::SStringW& error, bool uncompress,
                 std::string body, size_t replyLimit = kApiReplyLimit);
bool WinHttpGet(const wchar_t* url, std::string& reply, SOUI::SStringW& error);

// WinHttpGet with the body handed out as a new array of exactly its length.
bool WinHttpGet2(const wchar_t* url, std::unique_ptr<unsigned char[]>& data, int& length,
                 SOUI::SStringW& error);

// The second transport, chosen while g_bUseSocketHttp is set (the socket client registers
// it; while none is registered the switch changes nothing). Replies are ANSI-code-page bytes.
struct SocketHttpTransport {
    bool (*post)(const wchar_t* url, const std::string& body, std::string& reply,
                 SOUI::SStringW& error, size_t replyLimit);
    bool (*get)(const wchar_t* url, std::string& reply, SOUI::SStringW& error);
};
void SetSocketHttpTransport(const SocketHttpTransport* transport);
const SocketHttpTransport* GetSocketHttpTransport();
