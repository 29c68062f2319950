// The "ProhibitIpSec" switch in the simulated registry.
#include <gtest/gtest.h>

#include "platform/logger.h"
#include "platform/sim.h"
#include "tests/tunnel/tunnel_fixture.h"
#include "tunnel/prohibit_ipsec.h"

namespace {

namespace simreg = plat::sim::registry;

const wchar_t kKey[] = L"HKLM\\System\\CurrentControlSet\\Services\\Rasman\\Parameters";
const wchar_t kSubKey[] =
    L"HKLM\\System\\CurrentControlSet\\Services\\Rasman\\Parameters\\ProhibitIpSec";

class ProhibitIpSec : public tunneltest::TunnelTest {};

TEST_F(ProhibitIpSec, MissingValueIsWrittenAfterAVolatileSubkey) {
    plat::LogCapture log;
    SwitchProhibitIpSec();
    EXPECT_EQ(L"dword:1", simreg::GetValueText(kKey, L"ProhibitIpSec"));
    EXPECT_TRUE(simreg::KeyExists(kSubKey));
    EXPECT_TRUE(simreg::IsVolatile(kSubKey));
    EXPECT_TRUE(log.Contains(L"注册表写入成功"));

    // The next start finds it set.
    log.Clear();
    SwitchProhibitIpSec();
    EXPECT_TRUE(log.Contains(L"注册表已写入"));
    EXPECT_FALSE(log.Contains(L"注册表写入成功"));
}

TEST_F(ProhibitIpSec, SetResultsByTheValueFound) {
    simreg::SetDword(kKey, L"ProhibitIpSec", 0);
    CProhibitIpSec ipsec;
    ASSERT_TRUE(ipsec.Open());
    EXPECT_EQ(1, ipsec.Set());  // overwritten without a subkey
    EXPECT_EQ(L"dword:1", simreg::GetValueText(kKey, L"ProhibitIpSec"));
    EXPECT_FALSE(simreg::KeyExists(kSubKey));
    plat::DWORD value = 0;
    EXPECT_TRUE(ipsec.Read(value));
    EXPECT_EQ(1u, value);
    EXPECT_EQ(0, ipsec.Set());  // already 1: not written again
}

TEST_F(ProhibitIpSec, KeyThatCannotBeOpenedIsLogged) {
    simreg::Deny(kKey, true);
    CProhibitIpSec ipsec;
    EXPECT_FALSE(ipsec.Open());
    EXPECT_EQ(SOUI::SStringW(L"RegOpenKeyEx error: 5 \n"), ipsec.GetErrorText());
    EXPECT_EQ(-1, ipsec.Set());  // without the key nothing can be written

    plat::LogCapture log;
    SwitchProhibitIpSec();
    EXPECT_TRUE(log.Contains(L"注册表打开失败： 5"));
    simreg::Deny(kKey, false);
    EXPECT_EQ(L"", simreg::GetValueText(kKey, L"ProhibitIpSec"));
}

}  // namespace
