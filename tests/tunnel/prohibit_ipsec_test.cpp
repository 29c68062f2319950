// The "ProhibitIpSec" switch in the simulated registry.
#include <gtest/gtest.h>

#include "platform/logger.h"
#include "platform/registry.h"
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

// The key is opened for what the switch does (read the value, write it, make the subkey):
// an access list that withholds other rights (deleting the key, changing its access list or
// owner), which a request for all rights would need, leaves it working.
TEST_F(ProhibitIpSec, AsksOnlyForTheRightsItUses) {
    constexpr plat::DWORD kDelete = 0x00010000;
    constexpr plat::DWORD kWriteDac = 0x00040000;
    constexpr plat::DWORD kWriteOwner = 0x00080000;
    simreg::WithholdRights(kKey, kDelete | kWriteDac | kWriteOwner);
    plat::LogCapture log;
    SwitchProhibitIpSec();
    EXPECT_TRUE(log.Contains(L"注册表写入成功"));
    EXPECT_EQ(L"dword:1", simreg::GetValueText(kKey, L"ProhibitIpSec"));
    EXPECT_TRUE(simreg::IsVolatile(kSubKey));

    // A right it uses, withheld, is refused.
    simreg::WithholdRights(kKey, plat::kKeySetValue);
    simreg::SetDword(kKey, L"ProhibitIpSec", 0);
    CProhibitIpSec ipsec;
    EXPECT_FALSE(ipsec.Open());
    EXPECT_EQ(SOUI::SStringW(L"RegOpenKeyEx error: 5 \n"), ipsec.GetErrorText());
    simreg::WithholdRights(kKey, 0);
    EXPECT_TRUE(ipsec.Open());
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
