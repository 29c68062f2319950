// The CA certificate install into the simulated machine root store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

const std::vector<std::string> kTunnelUsages = {"1.3.6.1.5.5.7.3.1", "1.3.6.1.5.5.8.2.2"};

TEST_F(CertInstall, FirstInstallAddsAndTheSecondFindsItThere) {
    const std::string text = CaText();
    EXPECT_EQ(tunneltest::SourceFile("res/crt/114.crt"), text);
    CCertInstall install;
    EXPECT_EQ(0, install.Install(text.c_str()));
    ASSERT_EQ(1, MachineRootCount());
    EXPECT_NE(std::wstring::npos, simcert::List()[0].subject.find(L"VPN CA"));
    // Trusted for the tunnels' servers only, and recorded for the uninstaller by thumbprint.
    EXPECT_EQ(kTunnelUsages, simcert::List()[0].usages);
    const std::string sha1 = simcert::List()[0].sha1;
    EXPECT_EQ(L"sz:", plat::sim::registry::GetValueText(
                          L"HKLM\\Software\\Brimla\\Restore\\RootCertificates",
                          std::wstring(sha1.begin(), sha1.end())));
    EXPECT_EQ(1, install.FindVpnCa(L""));

    EXPECT_EQ(1, install.Install(text.c_str()));
    EXPECT_EQ(1, MachineRootCount());
    EXPECT_TRUE(install.GetErrorText().IsEmpty());
}

// A copy an earlier version put there with unlimited use is narrowed as well.
TEST_F(CertInstall, ACopyAlreadyThereIsNarrowed) {
    const std::string text = CaText();
    std::vector<plat::BYTE> der(4096);
    plat::DWORD bytes = static_cast<plat::DWORD>(der.size());
    ASSERT_EQ(0u, plat::CryptStringToBinaryA(text.c_str(), 0, plat::kCryptStringBase64, der.data(),
                                             &bytes));
    plat::CertContext context;
    ASSERT_EQ(0u, plat::CertCreateCertificateContext(plat::kX509AsnEncoding, der.data(), bytes,
                                                     &context));
    auto& stores = plat::CertStore();
    plat::HCERTSTORE store = 0;
    ASSERT_EQ(0u, stores.CertOpenStore(plat::kCertStoreProvSystemW, 0,
                                       plat::kCertSystemStoreLocalMachine, L"ROOT", &store));
    ASSERT_EQ(0u, stores.CertAddCertificateContextToStore(store, context, plat::kCertStoreAddNew));
    stores.CertCloseStore(store);
    ASSERT_TRUE(simcert::List()[0].usages.empty());

    CCertInstall install;
    EXPECT_EQ(1, install.Install(text.c_str()));
    ASSERT_EQ(1, MachineRootCount());
    EXPECT_EQ(kTunnelUsages, simcert::List()[0].usages);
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

    // A copy whose use could not be narrowed is not reported installed; the next run narrows it.
    simcert::FailNextUsage(5);
    EXPECT_EQ(-1, install.Install(CaText().c_str()));
    EXPECT_EQ(SStringW(L"cert CertSetEnhancedKeyUsage 5"), install.GetErrorText());
    ASSERT_EQ(1, MachineRootCount());
    EXPECT_TRUE(simcert::List()[0].usages.empty());
    EXPECT_EQ(1, install.Install(CaText().c_str()));
    EXPECT_EQ(kTunnelUsages, simcert::List()[0].usages);
}

}  // namespace
