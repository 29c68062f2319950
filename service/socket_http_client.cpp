/*
 * Implements the plain-TCP HTTP/1.0 client and registers it as the socket transport. Request
 * drives one exchange: SplitUrl fills the scheme, host, port and path members, BuildRequest turns
 * them into request text, and the reply is read in 4096-byte chunks, with PastLimit checking head
 * and body sizes after each chunk. Classify then turns the status line into m_nStatus and an error
 * text. m_bPageMode is set per request before BuildRequest and before the body is cut, because
 * both read it. SocketPost and SocketGet make a fresh client for each call.
 */
#include "service/socket_http_client.h"

#include <chrono>

#include "common/text_convert.h"
#include "common/user_state.h"
#include "platform/errors.h"
#include "platform/net_tcp.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "platform/transfer_stop.h"
#include "service/http_transport.h"

namespace {

constexpr wchar_t kUserAgent[] =
    L"Mozilla / 5.0 (Windows; U; Windows NT 5.1; zh - CN; rv:1.9.2.3) Gecko / 20100401 "
    L"Firefox / 3.6.3";
constexpr int kChunkSize = 4096;

// Text as it goes on the wire: narrowed (OEM code page), then from the ANSI code page to
// UTF-8.
std::string WireBytes(const SOUI::SStringW& text) {
    return plat::WideToUtf8(plat::FromCodePage(plat::kCpAcp, WideToAnsi(text.str())));
}

// Reply bytes up to their first zero byte, read as UTF-8 and passed through the ANSI code
// page. The whole reply is converted at once, so no sequence is split between reads.
std::wstring ReplyText(const std::string& bytes) {
    // When the bytes hold no zero byte, find gives npos and substr keeps the whole reply.
    const std::string text = bytes.substr(0, bytes.find('\0'));
    return plat::FromCodePage(plat::kCpAcp, plat::ToCodePage(plat::kCpAcp, plat::Utf8ToWide(text)));
}

// The head of a reply, before its blank line, may take this much.
constexpr size_t kMaxHeadBytes = 64u << 10;

// An empty text gives false, so "host:" with no port digits, or a status line with two spaces in a
// row, is rejected.
bool IsDigits(const std::wstring& text) {
    if (text.empty()) {
        return false;
    }
    for (const wchar_t ch : text) {
        if (ch < L'0' || ch > L'9') {
            return false;
        }
    }
    return true;
}

}  // namespace

CSocketHttpClient::CSocketHttpClient()
    : m_strUserAgent(kUserAgent), m_strScheme(L"http"), m_replyLimit(kApiReplyLimit) {}

bool CSocketHttpClient::SplitUrl(const SOUI::SStringW& url) {
    SOUI::SStringW text = url;
    text.Trim();
    text.Replace(L'\\', L'/');
    if (text.IsEmpty()) {
        return false;
    }
    if (text.Find(L"://") < 0) {
        text = SOUI::SStringW(L"http://") + text;
    }
    SOUI::SStringW lower = text;
    lower.MakeLower();

    const int schemeEnd = lower.Find(L"://");
    const int hostStart = schemeEnd + 3;
    const int slash = lower.Find(L'/', hostStart);
    if (slash < 0) {
        return false;
    }
    SOUI::SStringW scheme = lower.Left(schemeEnd);
    SOUI::SStringW host = lower.Mid(hostStart, slash - hostStart);
    // An unknown scheme leaves port 0. Request rejects every scheme but "http" anyway.
    int port = scheme == L"http" ? 80 : (scheme == L"https" ? 443 : 0);
    const int colon = host.Find(L':');
    if (colon >= 0) {
        const std::wstring digits = host.Mid(colon + 1).str();
        // The length check comes before stoi so that stoi cannot overflow. ":99999" passes that
        // check but fails the range check below.
        if (!IsDigits(digits) || digits.size() > 5) {
            return false;
        }
        port = std::stoi(digits);
        if (port < 1 || port > 65535) {
            return false;
        }
        host = host.Left(colon);
    }
    if (host.IsEmpty()) {
        return false;
    }
    m_strScheme = scheme;
    m_strHost = host;
    // Slash positions match in both copies, because lower is a lower-cased copy of the same text.
    m_strPath = text.Mid(slash);
    m_nPort = static_cast<uint16_t>(port);
    return true;
}

SOUI::SStringW CSocketHttpClient::BuildRequest(bool isGet, const SOUI::SStringW& body) const {
    SOUI::SStringW request = isGet ? L"GET " : L"POST ";
    request += m_strPath;
    request += L" HTTP/1.0\r\n";
    request += L"Host: ";
    request += m_strHost;
    // The Host header gets ":port" only for a port other than 80, and never in page mode.
    if (m_nPort != 80 && !m_bPageMode) {
        request.AppendFormat(L":%d", static_cast<int>(m_nPort));
    }
    request += L"\r\n";
    // A GET sends only the Host, User-Agent and Connection headers. A POST adds the accept, cache,
    // form type and length headers and the body itself.
    if (isGet) {
        request += L"User-Agent: " + m_strUserAgent + L"\r\n";
        request += L"Connection: close\r\n\r\n";
        return request;
    }
    request += L"Accept: application/json\r\n";
    request += L"Pragma: no-cache\r\n";
    request += L"Cache-Control: no-cache\r\n";
    request += L"User-Agent: " + m_strUserAgent + L"\r\n";
    request += L"Content-Type:application/x-www-form-urlencoded\r\n";
    // The length of the body as it goes on the wire, in bytes.
    request.AppendFormat(L"Content-Length:%d\r\n", static_cast<int>(WireBytes(body).size()));
    request += L"Connection: close\r\n\r\n";
    request += body;
    return request;
}

// The blank line is looked for only in the new bytes and the three before them. For example, with
// 100 old bytes and 50 added, the search starts at 97, which catches a "\r\n\r\n" split across two
// reads. Once found, *headEnd stays fixed for later calls.
bool CSocketHttpClient::PastLimit(const std::string& bytes, size_t added, size_t* headEnd) const {
    if (*headEnd == std::string::npos) {
        // The blank line may begin in the bytes before the ones just added.
        const size_t from = bytes.size() - added;
        *headEnd = bytes.find("\r\n\r\n", from < 3 ? 0 : from - 3);
        if (*headEnd == std::string::npos)
            return bytes.size() > kMaxHeadBytes;
    }
    // The body is everything after the 4-byte blank line. With headEnd 200 and 1300 bytes read,
    // the body is 1096 bytes, which is compared with m_replyLimit.
    return *headEnd > kMaxHeadBytes || bytes.size() - *headEnd - 4 > m_replyLimit;
}

// The status is the token between the first and second spaces. "HTTP/1.1 404 Not Found" gives 404
// and kNotFound. "HTTP/1.0 200" has no second space, so the rest of the line is taken.
bool CSocketHttpClient::Classify(const SOUI::SStringW& statusLine, SOUI::SStringW& error) {
    const int first = statusLine.Find(L' ');
    int status = -1;
    if (first >= 0) {
        const int second = statusLine.Find(L' ', first + 1);
        const std::wstring code =
            (second < 0 ? statusLine.Mid(first + 1) : statusLine.Mid(first + 1, second - first - 1))
                .str();
        // Non-digits or more than three digits (say "0200") leave status -1, which counts as a
        // server error.
        if (IsDigits(code) && code.size() <= 3) {
            status = std::stoi(code);
        }
    }
    if (status == 200) {
        return true;
    }
    if (status == 400) {
        m_nStatus = kBadRequest;
        error = kSocketErrorBadRequest;
    } else if (status == 404) {
        m_nStatus = kNotFound;
        error = kSocketErrorNotFound;
    } else if (status == 408) {
        m_nStatus = kTimeout;
        error = kSocketErrorTimeout;
    } else if (status >= 500 && status <= 505) {
        m_nStatus = kServer;
        error = kSocketErrorServer;
    } else if (status < 0) {
        // No status line: not an HTTP reply.
        m_nStatus = kServer;
        error = kSocketErrorServer;
    } else {
        // Every other status fails as the WinHTTP transport's does.
        m_nStatus = (status >= 400 && status < 500) ? kBadRequest : kServer;
        error.Format(kHttpErrorStatusFormat, status);
    }
    return false;
}

bool CSocketHttpClient::Request(bool isGet, const SOUI::SStringW& url, std::string& reply,
                                SOUI::SStringW& error, std::string body) {
    // The status is reset for every request. Page mode must be known before BuildRequest, which
    // reads it for the Host header.
    m_nStatus = kSuccess;
    m_bPageMode = body == kSocketPageModeBody ? 1 : 0;
    // A plain-text client: a URL that asks for another scheme is not sent in the clear.
    if (!SplitUrl(url) || m_strScheme != L"http") {
        error = kSocketErrorBadUrl;
        return false;
    }

    // The ANSI body is widened here. WireBytes later turns the whole request into UTF-8, and the
    // Content-Length counts those same bytes.
    const SOUI::SStringW request = BuildRequest(isGet, SOUI::SStringW(AnsiToWide(body)));
    // Only a POST can use the fast time-outs.
    const bool fast = !isGet && g_bFastHttpTimeout.load() != 0;
    const plat::DWORD timeoutMs = fast ? kFastHttpTimeoutMs : kHttpTimeoutMs;
    const auto deadline = std::chrono::steady_clock::now() +
                          plat::NetworkDuration(fast ? kFastHttpDeadlineMs : kHttpDeadlineMs);

    plat::net::TcpClient socket;
    // Any nonzero result from Connect or SendAll fails as a connect error and leaves m_nStatus at
    // kSuccess.
    if (socket.Connect(WideToAnsi(m_strHost.str()), m_nPort, timeoutMs) != 0 ||
        socket.SendAll(WireBytes(request), timeoutMs) != 0) {
        error = kSocketErrorConnect;
        return false;
    }

    std::string bytes;
    size_t headEnd = std::string::npos;
    char chunk[kChunkSize];
    for (;;) {
        // The stop check runs before each blocking receive, so a quit is seen at most one receive
        // time-out later.
        if (plat::TransfersStopped()) {
            error = kSocketErrorCancelled;
            return false;
        }
        int received = 0;
        const plat::DWORD err = socket.Receive(chunk, kChunkSize, &received, timeoutMs);
        // The deadline is checked after every receive, so even a successful read that ends past it
        // fails as a time-out.
        if (err == plat::kWsaETimedOut || std::chrono::steady_clock::now() >= deadline) {
            m_nStatus = kTimeout;
            error = kSocketErrorTimeout;
            return false;
        }
        // Zero bytes received means the server closed the connection, which ends a reply read
        // until close.
        if (err != 0 || received == 0) {
            break;  // closed (a reset after the reply counts as the end)
        }
        bytes.append(chunk, static_cast<std::size_t>(received));
        if (PastLimit(bytes, static_cast<size_t>(received), &headEnd)) {
            m_nStatus = kServer;
            error = kSocketErrorTooLarge;
            return false;
        }
    }
    socket.Close();

    // The reply is decoded only after the connection has closed.
    const SOUI::SStringW text(ReplyText(bytes));
    const int headerEnd = text.Find(L"\r\n\r\n");
    SOUI::SStringW content;
    if (headerEnd >= 0) {
        content = text.Mid(headerEnd + 4);
        // Outside page mode, the span from the first "{" to the last "}" is kept. Without both
        // braces the content is empty, yet a 200 status still succeeds with an empty reply.
        if (!m_bPageMode) {
            const int open = content.Find(L'{');
            const int close = content.ReverseFind(L'}');
            content = (open >= 0 && close >= open) ? content.Mid(open, close - open + 1)
                                                   : SOUI::SStringW();
        }
    }
    // The status line runs to the first CRLF, or is the whole text when there is none. It is
    // classified only after the body is cut.
    const int lineEnd = text.Find(L"\r\n");
    if (!Classify(lineEnd >= 0 ? text.Left(lineEnd) : text, error)) {
        return false;
    }
    reply = WideToAnsi(content.str());
    return true;
}

namespace {

bool SocketPost(const wchar_t* url, const std::string& body, std::string& reply,
                SOUI::SStringW& error, size_t replyLimit) {
    CSocketHttpClient client;
    client.SetReplyLimit(replyLimit);
    return client.Request(false, url, reply, error, body);
}

bool SocketGet(const wchar_t* url, std::string& reply, SOUI::SStringW& error) {
    CSocketHttpClient client;
    return client.Request(true, url, reply, error, kSocketPageModeBody);
}

// The transport takes the POST function first, then the GET function.
constexpr SocketHttpTransport kSocketTransport{SocketPost, SocketGet};

}  // namespace

void RegisterSocketHttpTransport() {
    SetSocketHttpTransport(&kSocketTransport);
}
