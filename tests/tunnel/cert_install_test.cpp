// The CA certificate install into the simulated machine root store.
#include <gtest/gtest.h>

#include <string>

#include "platform/certstore.h"
#include "platform/resources.h"
#include "platform/sim.h"
#include "tests/tunnel/tunnel_fixture.h"
#include "tunnel/cert_install.h"

namespace {

namespace simcert = plat::sim::certstore;
using SOUI::SStringW;

// The resource as the caller hands it: copied into a buffer that ends with a zero byte.
std::string CaText() {
    const plat::res::Resource r = plat::res::Find(kCaCertResourceType, kCaCertResourceId);
    EXPECT_TRUE(r);
    return std::string(r.bytes());
}

int MachineRootCount() {
    int n = 0;
    for (const auto& e : simcert::List())
        n += e.location == "LocalMachine" && e.store == "ROOT";
    return n;
}

class CertInstall : public tunneltest::TunnelTest {};

TEST_F(CertInstall, FirstInstallAddsAndTheSecondFindsItThere) {
    const std::string text = CaText();
    EXPECT_EQ(tunneltest::SourceFile("res/crt/114.crt"), text);
    CCertInstall install;
    EXPECT_EQ(0, install.Install(text.c_str()));
    ASSERT_EQ(1, MachineRootCount());
    EXPECT_NE(std::wstring::npos, simcert::List()[0].subject.find(L"VPN CA"));
    EXPECT_EQ(1, install.FindVpnCa(L""));

    EXPECT_EQ(1, install.Install(text.c_str()));
    EXPECT_EQ(1, MachineRootCount());
    EXPECT_TRUE(install.GetErrorText().IsEmpty());
}

TEST_F(CertInstall, FailuresGiveMinusOneWithTheirText) {
    struct Case {
        std::string text;
        const wchar_t* prefix;
    };
    const Case cases[] = {
        {"", L"cert 获取解码数据长度失败 "},
        {"not base64 at all!", L"cert 获取解码数据长度失败 "},
        {"aGVsbG8gd29ybGQ=", L"cert Base64CERT_CONTEXT结构转换失败 "},  // base64, no certificate
    };
    for (const Case& c : cases) {
        CCertInstall install;
        EXPECT_EQ(-1, install.Install(c.text.c_str())) << c.text;
        EXPECT_EQ(0, install.GetErrorText().Find(c.prefix)) << c.text;
    }

    CCertInstall install;
    simcert::DenyMachineStores(true);
    EXPECT_EQ(-1, install.Install(CaText().c_str()));
    EXPECT_EQ(SStringW(L"cert CertOpenStore 5"), install.GetErrorText());
    simcert::DenyMachineStores(false);

    // A refusal of the add other than "already there" is a failure too, never "installed".
    simcert::FailNextAdd(5);
    EXPECT_EQ(-1, install.Install(CaText().c_str()));
    EXPECT_EQ(0, MachineRootCount());
    EXPECT_EQ(0, install.FindVpnCa(L""));
}

}  // namespace
