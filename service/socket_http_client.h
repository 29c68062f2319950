// HTTP/1.0 over one plain TCP connection per request: the second transport of ApiPost,
// ApiGet and the error reporter, used only while g_bUseSocketHttp is set (nothing sets it).
//
//   RegisterSocketHttpTransport();   // once at start-up; the switch decides whether it is used
//
//   CSocketHttpClient client;
//   std::string reply;  SOUI::SStringW error;
//   client.Request(false, url, reply, error, body);   // POST; reply in the ANSI code page
//
// A request: split the URL, send the request text (UTF-8 on the wire), read until the server
// closes, cut out the body (page mode: everything after the header; otherwise the span from
// the first "{" to the last "}") and classify the status. Only status 200 succeeds.
// Time-outs per phase as the WinHTTP transport: a POST 4000 ms while g_bFastHttpTimeout is
// set, else 10000 ms; a GET 10000 ms (a silent server ends the request as time-out). As that
// transport's, a request also has an overall deadline (checked between reads, so one reply
// that trickles in ends at most one time-out past it) and a bounded reply: a body past the
// reply limit (and a head past 64 KiB) ends the request unread, and a request that runs
// while the program quits ends at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/sstring.h"

// Error texts (the transport puts the URL in front of them).
inline constexpr wchar_t kSocketErrorBadUrl[] = L"url格式不正确";
inline constexpr wchar_t kSocketErrorConnect[] = L"连接服务器错误";
inline constexpr wchar_t kSocketErrorBadRequest[] = L"错误请求!";
inline constexpr wchar_t kSocketErrorNotFound[] = L"URL错误!";
inline constexpr wchar_t kSocketErrorTimeout[] = L"与服务器连接超时,请检查网络!";
inline constexpr wchar_t kSocketErrorServer[] = L"服务器错误！";
inline constexpr wchar_t kSocketErrorTooLarge[] = L"服务器返回的数据过大";
inline constexpr wchar_t kSocketErrorCancelled[] = L"程序退出，请求已取消";

// The body that makes a request a page fetch (ApiGet's).
inline constexpr char kSocketPageModeBody[] = "wangye";

class CSocketHttpClient {
public:
    enum StatusClass { kSuccess = 0, kBadRequest = 1, kNotFound = 2, kTimeout = 3, kServer = 4 };

    CSocketHttpClient();

    // One request. body: the form body (ANSI code page) of a POST, or "wangye" for a page
    // fetch. On success `reply` holds the body in the ANSI code page and the result is true;
    // on failure `error` holds the reason and `reply` is unchanged.
    bool Request(bool isGet, const SOUI::SStringW& url, std::string& reply, SOUI::SStringW& error,
                 std::string body);

    // The largest reply body taken (kApiReplyLimit unless set).
    void SetReplyLimit(size_t bytes) { m_replyLimit = bytes; }

    // Splits a URL into scheme, host, port and path; false when it has no host or no "/"
    // after the host, or a port that is no number from 1 to 65535.
    bool SplitUrl(const SOUI::SStringW& url);

    // The request text for the split URL (the body already widened).
    SOUI::SStringW BuildRequest(bool isGet, const SOUI::SStringW& body) const;

    const SOUI::SStringW& Scheme() const { return m_strScheme; }
    const SOUI::SStringW& Host() const { return m_strHost; }
    const SOUI::SStringW& Path() const { return m_strPath; }
    uint16_t Port() const { return m_nPort; }
    int Status() const { return m_nStatus; }

private:
    bool Classify(const SOUI::SStringW& statusLine, SOUI::SStringW& error);
    // The bytes read so far, the last `added` of them new, hold a head or a body past its
    // limit; *headEnd: where the blank line after the head begins, once found.
    bool PastLimit(const std::string& bytes, size_t added, size_t* headEnd) const;

    SOUI::SStringW m_strUserAgent;
    SOUI::SStringW m_strScheme;
    SOUI::SStringW m_strHost;
    SOUI::SStringW m_strPath;
    uint16_t m_nPort = 0;
    int m_bPageMode = 0;
    int m_nStatus = kSuccess;
    size_t m_replyLimit;
};

// Registers the client as the transport's socket path (SetSocketHttpTransport).
void RegisterSocketHttpTransport();
