/*
 * Gives storage to every process-wide value declared in user_state.h and to CommonHelper's static
 * client id, so each of them has exactly one definition for the whole program. The texts start
 * empty, and the atomics are brace-initialised to their starting numbers.
 */
#include "common/user_state.h"

#include "common/service_settings.h"

using SOUI::SStringW;

SStringW CommonHelper::strClientId;

UserInfo g_userInfo;
SStringW g_strUserName;
SStringW g_strPassword;
std::string g_strEncPassword;
SStringW g_strUserId;
SStringW g_strToken;
SStringW g_strEmptyToken;
SStringW g_strExpireTime;
SStringW g_strLoginMsg;
SStringW g_strClientIp;
SStringW g_strLastLoginName;
SStringW g_strLoginParam;
SStringW g_strLoginBody;
SStringW g_strLocalProvince;

SStringW g_strPublicIp;
SStringW g_strPublicIpLocation;
std::atomic<int> g_bConnected{0};
std::atomic<int> g_nLastDialError{0};

// Built from the settings when this file's globals are initialised, so it holds a copy of the
// host; later changes to the settings do not reach it.
SStringW g_strApiHost(GetServiceSettings().apiHost);
std::atomic<int> g_bFastHttpTimeout{0};
std::atomic<int> g_bUseSocketHttp{0};
plat::ThreadHandle g_hAreasThread;
std::mutex g_mtxHostResolve;

SStringW g_strProvinceId;
SStringW g_strCityId;
std::atomic<int> g_nNodePage{1};
std::atomic<int> g_nNodeCurrentPage{0};
std::atomic<int> g_nNodePages{0};
std::atomic<int> g_nNodeCount{0};
std::atomic<int> g_nNodeListSeq{0};

SStringW g_strPushToken;
SStringW g_strPushFrom;
std::atomic<int> g_bPushMessagePending{0};
std::atomic<int> g_bPasswordChangedKick{0};

std::atomic<int> g_nIpSwitchInterval{0};
std::atomic<int> g_bHotkeyIpSwitch{0};
std::atomic<int> g_bTimedIpSwitch{0};
std::atomic<int> g_bIpSwitchOff{1};

std::atomic<int> g_bIpSwitchTimerOn{0};
std::atomic<int> g_nMainWndLeft{0};
std::atomic<int> g_nMainWndTop{0};
std::atomic<int> g_bAutoStartOn{0};
SStringW g_strOfflineTip;

SStringW g_strReserved10;
SStringW g_strReserved23;
SStringW g_strReserved25;
SStringW g_strReserved28;
