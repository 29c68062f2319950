// A devserver with the user state pointing at it: g_strApiHost on its API site, a user name
// and a machine identity set, and a fresh error reporter (made for this server). Everything
// is put back at the end.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/user_state.h"
#include "platform/thread.h"
#include "service/error_reporter.h"
#include "support/devserver_fixture.h"

namespace servicetest {

inline constexpr wchar_t kMachineId[] = L"0123456789abcdef0123456789abcdef";

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_apiHost = g_strApiHost;
        m_userName = g_strUserName;
        m_machineId = g_userInfo.strMachineId;
        g_strApiHost = dev.ApiHostW().c_str();
        g_strUserName = L"demo";
        g_userInfo.strMachineId = kMachineId;
        g_bFastHttpTimeout = 0;
        CErrorReporter::DestroyInstance();
    }

    void TearDown() override {
        CErrorReporter::DestroyInstance();
        plat::SetTimeScale(0);
        g_bFastHttpTimeout = 0;
        g_strApiHost = m_apiHost;
        g_strUserName = m_userName;
        g_userInfo.strMachineId = m_machineId;
    }

    std::wstring ApiUrl(const std::string& path) const { return dev.ApiUrl(path); }

    testsupport::DevServer dev;

private:
    SOUI::SStringW m_apiHost;
    SOUI::SStringW m_userName;
    SOUI::SStringW m_machineId;
};

}  // namespace servicetest
