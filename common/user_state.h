// The user state: process-wide values of the logged-in user, the node list, the node-change
// switches and the main window, written by the log-in path, the push handling and the windows
// and read by the request builders and the windows. Every such value of the program is
// declared here, once.
//
// Texts start empty, except g_strApiHost, which starts as the settings' API host. The texts
// take no lock: each is written at a fixed point of its flow before it is read. The flags and
// numbers (0 at start unless said otherwise) are atomic, since other threads poll them (read them
// with .load() where a plain int is needed, for instance as a format argument).
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "kit/sstring.h"
#include "platform/thread.h"

struct UserInfo {
    SOUI::SStringW strLoginName;  // the user name handed to the log-in
    SOUI::SStringW strPhone;      // bound phone number ("phone" of the log-in reply)
    int nPhoneBound = 0;          // 1 after a phone binding
    SOUI::SStringW strReserved1;
    SOUI::SStringW strLoginClientIp;  // client address copied after log-in
    SOUI::SStringW strReserved2;
    SOUI::SStringW strLocation;   // "%s %s %s": province, city, provider of the client address
    SOUI::SStringW strMachineId;  // machine identity, 32 lower-case hexadecimal digits ("mask")
};

// Holder of the push channel's client id ("client_id" of a push message).
class CommonHelper {
public:
    static SOUI::SStringW strClientId;
};

// --- The user and the log-in ------------------------------------------------------------------
extern UserInfo g_userInfo;
extern SOUI::SStringW g_strUserName;       // trimmed, lower case; set by the login window
extern SOUI::SStringW g_strPassword;       // as typed at log-in
extern std::string g_strEncPassword;       // the password scrambled with the field key
extern SOUI::SStringW g_strUserId;         // "%d" of the log-in reply's id
extern SOUI::SStringW g_strToken;          // the log-in token, sent as "token"
extern SOUI::SStringW g_strEmptyToken;     // nothing assigns it: always empty
extern SOUI::SStringW g_strExpireTime;     // membership expiry text
extern SOUI::SStringW g_strLoginMsg;       // "msg" of the last log-in reply
extern SOUI::SStringW g_strClientIp;       // the client address the service saw
extern SOUI::SStringW g_strLastLoginName;  // user name of the last log-in attempt
extern SOUI::SStringW g_strLoginParam;     // "param=" text of the last log-in attempt
extern SOUI::SStringW g_strLoginBody;      // form body of the last log-in request
extern SOUI::SStringW g_strLocalProvince;  // province of the client address (IP database)

// --- Connection -------------------------------------------------------------------------------
extern SOUI::SStringW g_strPublicIp;          // public address while connected
extern SOUI::SStringW g_strPublicIpLocation;  // its location text
extern std::atomic<int> g_bConnected;         // 1 while a tunnel is up
extern std::atomic<int> g_nLastDialError;     // the last error code of the RAS dial

// --- Service API ------------------------------------------------------------------------------
extern SOUI::SStringW g_strApiHost;          // API host; the backup host after a failed log-in
extern std::atomic<int> g_bFastHttpTimeout;  // 1: the HTTP client uses its short time-outs
extern std::atomic<int> g_bUseSocketHttp;    // transport switch that nothing sets
extern plat::ThreadHandle g_hAreasThread;    // the areas-list worker started after log-in
extern std::mutex g_mtxHostResolve;          // held around each server-list host resolution

// --- Node list --------------------------------------------------------------------------------
extern SOUI::SStringW g_strProvinceId;       // province chosen in the information window
extern SOUI::SStringW g_strCityId;           // city chosen there; empty for all cities
extern std::atomic<int> g_nNodePage;         // page to request (starts at 1)
extern std::atomic<int> g_nNodeCurrentPage;  // "current_page" of the last reply
extern std::atomic<int> g_nNodePages;        // "pages" of the last reply
extern std::atomic<int> g_nNodeCount;        // "count" of the last reply
extern std::atomic<int> g_nNodeListSeq;      // advanced by one at the start of every parse

// --- Push channel -----------------------------------------------------------------------------
extern SOUI::SStringW g_strPushToken;            // "token" of the last push message
extern SOUI::SStringW g_strPushFrom;             // "from" of the last push message
extern std::atomic<int> g_bPushMessagePending;   // set per received frame, cleared by the taker
extern std::atomic<int> g_bPasswordChangedKick;  // 1 after a password-change kick

// --- Node-change switches (settings page) -----------------------------------------------------
extern std::atomic<int> g_nIpSwitchInterval;  // seconds between timed node changes
extern std::atomic<int> g_bHotkeyIpSwitch;    // node change by hot key on
extern std::atomic<int> g_bTimedIpSwitch;     // timed node change on
extern std::atomic<int> g_bIpSwitchOff;       // settings not used (starts at 1)

// --- Main window ------------------------------------------------------------------------------
extern std::atomic<int> g_bIpSwitchTimerOn;  // the timer of the timed node change runs
extern std::atomic<int> g_nMainWndLeft;      // main window's left, for the off-line windows
extern std::atomic<int> g_nMainWndTop;       // main window's top
extern std::atomic<int> g_bAutoStartOn;      // start with Windows enabled in this run
extern SOUI::SStringW g_strOfflineTip;       // text of the off-line window

// --- Reserved ---------------------------------------------------------------------------------
extern SOUI::SStringW g_strReserved10;
extern SOUI::SStringW g_strReserved23;
extern SOUI::SStringW g_strReserved25;
extern SOUI::SStringW g_strReserved28;
