// The controller's codes: connection states and the view events that carry them, and the
// results of a log-in as the login view receives them.
#pragma once

// Connection states (CClientCore::m_nState) and the first argument of
// IView::OnConnectionEvent. 6 and 22 are events only; 17 and 20 are used by the windows for
// messages to themselves and never sent by the controller.
enum ConnectionState : int {
    CONN_STATE_IDLE = 0,
    CONN_STATE_REQUESTED = 1,
    CONN_STATE_CONNECTING = 2,
    CONN_STATE_CONNECTED = 3,
    CONN_STATE_STOPPING = 4,
    CONN_STATE_STOPPED = 5,
    CONN_EVENT_DROPPED = 6,
    CONN_STATE_NO_SERVER = 7,
    CONN_STATE_FAILED = 8,
    CONN_STATE_CODE9 = 9,
    CONN_STATE_ONLINE_ELSEWHERE = 11,
    // Event only: a connect request refused (one runs, or a stop runs). The windows go back to
    // the look they had before they asked.
    CONN_EVENT_CONNECT_REFUSED = 13,
    CONN_EVENT_IPINFO = 22,
};

// Text that goes with CONN_EVENT_DROPPED.
inline constexpr wchar_t kDroppedEventText[] = L"检测到代理断开，请更换模式重新连接 谢谢!";

// First argument of IView::OnLoginResult (the second is always 0).
enum LoginResult : int {
    LOGIN_RESULT_OK = 0,
    LOGIN_RESULT_REJECTED = 1,      // the reply's code is not 200 and it carries no message
    LOGIN_RESULT_TIMEOUT = 2,       // the request failed, also on the backup address
    LOGIN_RESULT_BUSY = 3,          // sent before the request
    LOGIN_RESULT_PARSE_ERROR = 4,   // unreadable reply, or refused with a message
    LOGIN_RESULT_EXPIRED = 5,       // accepted, but the membership has expired
    LOGIN_RESULT_FORCE_UPDATE = 9,  // this version must be updated
};

// CClientCore::m_nLoginResult while a log-in runs.
constexpr int LOGIN_STATE_RUNNING = 3;

// Error codes of CUserAccount::m_nErrorCode.
constexpr int kLoginErrorUnreadable = 111;
constexpr int kLoginErrorRequest = 112;
