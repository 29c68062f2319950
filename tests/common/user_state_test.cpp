/*
 * The global user state must start from fixed values before anything in the binary writes to it.
 * The API host copies the service settings in force and is not empty, and the node page and the
 * IP-switch-off flag both start at 1. A listed set of atomic flags and counters starts at 0, and a
 * listed set of wide strings starts empty. The encrypted password is also empty, the phone-bound
 * count is zero, and no areas-thread handle exists.
 */
#include "common/user_state.h"

#include <gtest/gtest.h>

#include "common/service_settings.h"

namespace {

TEST(UserState, StartsWithTheInitialValues) {
    // Nothing in this binary writes the user state, so these are the values at start.
    EXPECT_EQ(g_strApiHost.str(), GetServiceSettings().apiHost);
    EXPECT_FALSE(g_strApiHost.IsEmpty());
    EXPECT_EQ(g_nNodePage.load(), 1);
    EXPECT_EQ(g_bIpSwitchOff.load(), 1);

    // Pointers to the globals let a single loop check them all; a new global that must start at
    // zero has to be added to this list to be covered.
    const std::atomic<int>* zeros[] = {
        &g_bConnected,          &g_nLastDialError,       &g_bFastHttpTimeout,  &g_bUseSocketHttp,
        &g_nNodeCurrentPage,    &g_nNodePages,           &g_nNodeCount,        &g_nNodeListSeq,
        &g_bPushMessagePending, &g_bPasswordChangedKick, &g_nIpSwitchInterval, &g_bHotkeyIpSwitch,
        &g_bTimedIpSwitch,      &g_bIpSwitchTimerOn,     &g_nMainWndLeft,      &g_nMainWndTop,
        &g_bAutoStartOn,
    };
    for (const std::atomic<int>* value : zeros)
        EXPECT_EQ(value->load(), 0);

    // Members of g_userInfo and CommonHelper::strClientId are checked in the same list as the free
    // globals.
    const SOUI::SStringW* empties[] = {
        &g_strUserName,
        &g_strPassword,
        &g_strUserId,
        &g_strToken,
        &g_strEmptyToken,
        &g_strExpireTime,
        &g_strLoginMsg,
        &g_strClientIp,
        &g_strPublicIp,
        &g_strPublicIpLocation,
        &g_strProvinceId,
        &g_strCityId,
        &g_strLastLoginName,
        &g_strLoginParam,
        &g_strLoginBody,
        &g_strLocalProvince,
        &g_strPushToken,
        &g_strPushFrom,
        &g_strOfflineTip,
        &CommonHelper::strClientId,
        &g_userInfo.strLoginName,
        &g_userInfo.strPhone,
        &g_userInfo.strMachineId,
    };
    for (const SOUI::SStringW* text : empties)
        EXPECT_TRUE(text->IsEmpty());
    EXPECT_TRUE(g_strEncPassword.empty());
    EXPECT_EQ(g_userInfo.nPhoneBound, 0);
    // Only the handle's boolean conversion is tested.
    EXPECT_FALSE(g_hAreasThread);
}

}  // namespace
