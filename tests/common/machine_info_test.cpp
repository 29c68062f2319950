// Machine and program information: processor features, adapter address, machine identity,
// system version, application information and the program's own version.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cctype>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "common/app_info.h"
#include "common/app_version.h"
#include "common/file_version.h"
#include "common/machine_id.h"
#include "common/machine_info.h"
#include "platform/config.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/iphlp.h"
#include "platform/sim.h"
#include "platform/sysinfo.h"
#include "support/temp_dir.h"

namespace {

namespace iphlp = plat::sim::iphlp;

// Lower-case hex of OpenSSL's MD5 of the bytes, used as an independent expected identity; each
// byte gives its high-nibble digit, then its low one.
std::string Md5Hex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_md5(), nullptr);
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        text += "0123456789abcdef"[digest[i] >> 4];
        text += "0123456789abcdef"[digest[i] & 15];
    }
    return text;
}

// Builds a simulated adapter whose six-byte address is 0A BC 00 5E FF followed by the given byte,
// so its expected text is 0ABC005EFF followed by that byte in two upper-case digits.
plat::IpAdapterInfo Adapter(const char* name, plat::DWORD index, plat::UINT type, plat::BYTE last) {
    plat::IpAdapterInfo info;
    info.adapterName = name;
    info.description = name;
    info.index = index;
    info.type = type;
    info.addressLength = 6;
    const plat::BYTE address[6] = {0x0a, 0xbc, 0x00, 0x5e, 0xff, last};
    std::memcpy(info.address, address, sizeof(address));
    info.ipAddress = "0.0.0.0";
    info.ipMask = "0.0.0.0";
    return info;
}

// A fresh simulated machine and program folder per test.
class MachineTest : public ::testing::Test {
protected:
    // Saves the whole platform configuration, then points the simulated state and the program path
    // into this test's temporary folder.
    void SetUp() override {
        m_saved = plat::Config();
        plat::PlatformConfig config = m_saved;
        config.simDir = m_dir.file("state");
        config.exePathOverride = m_dir.file("app/Brimla");
        plat::SetConfig(config);
    }
    void TearDown() override {
        // The app-info instance is dropped first, so the next test builds a new one under its own
        // configuration instead of reusing values read here.
        CAppInfo::DestroyInstance();
        plat::SetConfig(m_saved);
    }

    void SetCpuid(long long value) {
        // Reading the current configuration and writing it back keeps the folder overrides from
        // SetUp and replaces only the feature word.
        plat::PlatformConfig config = plat::Config();
        config.cpuidEdx1 = value;
        plat::SetConfig(config);
    }

    testsupport::TempDir m_dir;
    plat::PlatformConfig m_saved;
};

// --- Adapter address and processor features --------------------------------------------

TEST_F(MachineTest, MacAddressIsTheFirstEthernetAdapterInUpperCase) {
    struct Case {
        const char* name;
        std::vector<plat::IpAdapterInfo> adapters;
        const wchar_t* mac;
    };
    // The chosen address is the first adapter of Ethernet type in list order. Wireless and PPP
    // adapters are passed over, and of two Ethernet adapters the earlier wins. With none, the call
    // still succeeds but leaves the text as it was.
    const Case cases[] = {
        {"one Ethernet adapter",
         {Adapter("eth0", 2, plat::kIfTypeEthernet, 0xa1)},
         L"0ABC005EFFA1"},
        {"wireless and tunnel first",
         {Adapter("wlan0", 2, plat::kIfTypeIeee80211, 1), Adapter("ppp0", 3, plat::kIfTypePpp, 2),
          Adapter("eth1", 4, plat::kIfTypeEthernet, 3),
          Adapter("eth2", 5, plat::kIfTypeEthernet, 4)},
         L"0ABC005EFF03"},
        {"wireless only: no address",
         {Adapter("wlan0", 2, plat::kIfTypeIeee80211, 1)},
         L"previous"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        iphlp::SetAdapters(c.adapters);
        SOUI::SStringW mac = L"previous";
        EXPECT_TRUE(GetMacAddress(mac));
        EXPECT_EQ(mac, c.mac);
    }
}

TEST_F(MachineTest, MacAddressFailsWhenTheAdapterListCannotBeRead) {
    iphlp::SetAdapters({Adapter("eth0", 2, plat::kIfTypeEthernet, 1)});
    // With the adapter list unreadable, the call fails and leaves the text as it was, even though
    // an Ethernet adapter is set.
    iphlp::FailAdaptersInfo(31);
    SOUI::SStringW mac = L"x";
    EXPECT_FALSE(GetMacAddress(mac));
    EXPECT_EQ(mac, L"x");
}

// This machine's adapters: the real list is a smoke test (there may be no Ethernet adapter
// here); the same list with a wireless adapter put first and an Ethernet adapter put last,
// through the simulation, checks the rule on whatever the machine has.
TEST_F(MachineTest, MacAddressOfThisMachinesAdapters) {
    iphlp::UseRealAdapters();
    std::vector<plat::IpAdapterInfo> real;
    plat::DWORD bytes = plat::kIpAdapterInfoSize;
    plat::DWORD result = plat::IpHelper().GetAdaptersInfo(&real, &bytes);
    // The real list may not fit the first size given, so the call is repeated once after a
    // buffer-overflow result.
    if (result == plat::kErrorBufferOverflow)
        result = plat::IpHelper().GetAdaptersInfo(&real, &bytes);
    ASSERT_EQ(result, 0u);

    // Restates the rule independently: the first Ethernet adapter's six bytes as upper-case hex,
    // or the untouched marker when there is none.
    auto expected = [](const std::vector<plat::IpAdapterInfo>& adapters) {
        for (const plat::IpAdapterInfo& a : adapters) {
            if (a.type == plat::kIfTypeEthernet)
                return SOUI::SStringW().Format(L"%02X%02X%02X%02X%02X%02X", a.address[0],
                                               a.address[1], a.address[2], a.address[3],
                                               a.address[4], a.address[5]);
        }
        return SOUI::SStringW(L"unchanged");
    };

    SOUI::SStringW mac = L"unchanged";
    ASSERT_TRUE(GetMacAddress(mac));
    EXPECT_EQ(mac, expected(real));
    // When an address was found, it must be twelve upper-case hex digits.
    if (mac != L"unchanged") {
        ASSERT_EQ(mac.GetLength(), 12);
        for (wchar_t c : mac.str())
            EXPECT_TRUE((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F')) << mac.c_str();
    }

    std::vector<plat::IpAdapterInfo> simulated = real;
    // A wireless adapter placed first must be passed over. The Ethernet adapter appended last
    // ensures at least one match, so the result can no longer be the marker.
    simulated.insert(simulated.begin(), Adapter("wlan9", 90, plat::kIfTypeIeee80211, 0x90));
    simulated.push_back(Adapter("eth9", 91, plat::kIfTypeEthernet, 0x91));
    iphlp::SetAdapters(simulated);
    mac = L"unchanged";
    ASSERT_TRUE(GetMacAddress(mac));
    EXPECT_EQ(mac, expected(simulated));
    EXPECT_NE(mac, L"unchanged");
}

TEST_F(MachineTest, CpuidFeaturesComeFromTheProcessorUnlessOverridden) {
#if defined(__x86_64__) || defined(__i386__)
    // On x86 builds the feature word comes from the processor and must be non-zero.
    const plat::DWORD real = GetCpuidFeatures();
    EXPECT_NE(real, 0u);
    EXPECT_NE(real & (1u << 0), 0u);  // FPU, present on every x86 processor
#endif
    // A configured word is returned as it is, on any architecture.
    SetCpuid(0x178bfbff);
    EXPECT_EQ(GetCpuidFeatures(), 0x178bfbffu);
}

// --- Machine identity -------------------------------------------------------------------

TEST_F(MachineTest, IdentityIsTheDigestOfFeatureWordAndAddress) {
    // The digest input is the feature word in decimal followed by the address text: 3219913727 and
    // 0ABC005EFFA1 give "32199137270ABC005EFFA1".
    const std::string hex = Md5Hex("32199137270ABC005EFFA1");
    EXPECT_EQ(MakeMachineIdText(3219913727u, L"0ABC005EFFA1").str(),
              std::wstring(hex.begin(), hex.end()));
    // Changing one address digit changes the identity, and equal inputs give equal identities.
    EXPECT_NE(MakeMachineIdText(1, L"0ABC005EFFA1"), MakeMachineIdText(1, L"0ABC005EFFA2"));
    EXPECT_EQ(MakeMachineIdText(1, L"0ABC005EFFA1"), MakeMachineIdText(1, L"0ABC005EFFA1"));
}

TEST_F(MachineTest, IdentityIsBuiltFromWhatCanBeRead) {
    iphlp::SetAdapters({Adapter("eth0", 2, plat::kIfTypeEthernet, 0xa1)});
    SetCpuid(1234);
    MachineIdentity id = ComputeMachineIdentity();
    EXPECT_FALSE(id.adapterFailed);
    EXPECT_FALSE(id.cpuidFailed);
    EXPECT_EQ(id.id, MakeMachineIdText(1234, L"0ABC005EFFA1"));
    // The identity is 32 lower-case hex digits, the length of an MD5 digest in hex.
    ASSERT_EQ(id.id.GetLength(), 32);
    for (wchar_t c : id.id.str())
        EXPECT_TRUE(std::isxdigit(c) && !std::isupper(c));

    // With the adapters unreadable and the feature word zero, both failures are flagged, yet an
    // identity is still built from 0 and an empty address.
    iphlp::FailAdaptersInfo(31);
    SetCpuid(0);
    id = ComputeMachineIdentity();
    EXPECT_TRUE(id.adapterFailed);
    EXPECT_TRUE(id.cpuidFailed);
    EXPECT_EQ(id.id, MakeMachineIdText(0, L""));
}

// --- System version and application information ----------------------------------------

TEST_F(MachineTest, FileVersionGivesTheSystemLibrarysNumbers) {
    // An unopened version object gives empty text and no fixed record.
    CFileVersion closed;
    EXPECT_EQ(closed.GetFileVersion(), L"");
    VS_FIXEDFILEINFO info;
    EXPECT_FALSE(closed.GetFixedInfo(info));

    struct Case {
        const char* emulated;
        const wchar_t* full;
        const wchar_t* shortForm;
        plat::DWORD ms;
        plat::DWORD ls;
    };
    // Each version part is 16 bits, two parts to a 32-bit word. 10.0 gives 0x000A0000, and 19045.1
    // gives 0x4A65 in the high half and 1 in the low. Likewise 7601 is 0x1DB1 and 24545 is 0x5FE1.
    // The text forms join the parts with commas, and the short form leaves out the last part.
    const Case cases[] = {
        {"10.0.19045.1", L"10,0,19045,1", L"10,0,19045", 0x000A0000u, 0x4A650001u},
        {"6.1.7601.24545", L"6,1,7601,24545", L"6,1,7601", 0x00060001u, 0x1DB15FE1u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emulated);
        plat::sim::SetWindowsVersion(c.emulated);
        CFileVersion version;
        // The test expects the data to follow the emulated version, whatever file name is given.
        ASSERT_TRUE(version.Open(L"ignored.dll"));
        EXPECT_EQ(version.GetFileVersion(), c.full);
        EXPECT_EQ(version.GetShortFileVersion(), c.shortForm);
        EXPECT_EQ(version.GetProductVersion(), c.full);
        EXPECT_EQ(version.GetTranslation(), 0x040904B0u);
        ASSERT_TRUE(version.GetFixedInfo(info));
        // 0xFEEF04BD is the signature that a fixed version record carries.
        EXPECT_EQ(info.dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(info.dwFileVersionMS, c.ms);
        EXPECT_EQ(info.dwFileVersionLS, c.ls);
        // Close returns the object to its unopened state.
        version.Close();
        EXPECT_EQ(version.GetFileVersion(), L"");
    }
}

TEST_F(MachineTest, FileVersionReadsTheStringTableOfItsTranslation) {
    EXPECT_EQ(CFileVersion().GetStringValue(L"CompanyName"), L"");  // not open
    plat::sim::SetWindowsVersion("10.0.19045.1");
    CFileVersion version;
    // Opening with a null name also succeeds under emulation.
    ASSERT_TRUE(version.Open(nullptr));
    // Translation 0 takes the file's own translation, giving the same entries as the explicit
    // 0x040904B0. A missing name, a translation with no table, or a name containing a backslash
    // gives empty text.
    const struct {
        const wchar_t* name;
        plat::DWORD translation;
        const wchar_t* value;
    } cases[] = {
        {L"CompanyName", 0, L"Microsoft Corporation"},
        {L"FileDescription", 0, L"Windows NT BASE API Client DLL"},
        {L"ProductVersion", 0, L"10.0.19045.1"},
        {L"productversion", 0x040904B0u, L"10.0.19045.1"},  // names without regard to case
        {L"ProductName", 0, L"Microsoft\u00AE Windows\u00AE Operating System"},
        {L"Comments", 0, L""},               // no such entry
        {L"CompanyName", 0x080404B0u, L""},  // no table in that translation
        {L"CompanyName\\More", 0, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(version.GetStringValue(c.name, c.translation), c.value);
    }
}

TEST_F(MachineTest, AppInfoHoldsSystemVersionBitnessAndFolder) {
    plat::sim::SetWindowsVersion("6.1.7601.24545");
    // The instance is shared, so a second call gives the same pointer. After DestroyInstance, a
    // new instance reports the newly emulated version.
    CAppInfo* info = CAppInfo::GetInstance();
    EXPECT_EQ(CAppInfo::GetInstance(), info);
    EXPECT_EQ(info->SystemVersion(), L"6,1,7601,24545");
    EXPECT_EQ(info->Bitness(), GetNativeBitness());
#if defined(__x86_64__)
    EXPECT_EQ(info->Bitness(), 64);
#endif
    // The program folder is the folder part of the program path set in SetUp, that is, the app
    // folder under the temporary folder.
    const std::string folder = m_dir.file("app");
    EXPECT_EQ(info->AppDirectory().str(), std::wstring(folder.begin(), folder.end()));
    EXPECT_EQ(GetExeDirectory(), info->AppDirectory());

    CAppInfo::DestroyInstance();
    plat::sim::SetWindowsVersion("10.0.19045.1");
    EXPECT_EQ(CAppInfo::GetInstance()->SystemVersion(), L"10,0,19045,1");
}

TEST_F(MachineTest, ExeDirectoryOfAPathWithoutFolderIsEmpty) {
    plat::PlatformConfig config = plat::Config();
    // A path with no separator has no folder part, so the directory is empty.
    config.exePathOverride = "Brimla";
    plat::SetConfig(config);
    EXPECT_EQ(GetExeDirectory(), L"");
    // Backslashes come back as forward slashes, and the file name is dropped.
    config.exePathOverride = "C:\\Program Files\\Brimla\\Brimla.exe";
    plat::SetConfig(config);
    EXPECT_EQ(GetExeDirectory(), L"C:/Program Files/Brimla");
}

// --- The program's own version ----------------------------------------------------------

TEST(AppVersion, TheProgramFileCarriesItsVersionResource) {
    // Four dotted numbers, each packed into one half of the fixed record's two words.
    const std::wstring text(GetAppVersionText().c_str());
    unsigned part[4] = {};
    wchar_t end = 0;
    // The trailing %lc would match any character after the fourth number and make the count 5, so
    // a count of exactly 4 means the text ends there.
    ASSERT_EQ(
        swscanf(text.c_str(), L"%u.%u.%u.%u%lc", &part[0], &part[1], &part[2], &part[3], &end), 4)
        << "not a version of four numbers";
    const AppVersionResource& resource = GetAppVersionResource();
    EXPECT_EQ(resource.fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(resource.fixed.dwFileVersionMS, (part[0] << 16) | part[1]);
    EXPECT_EQ(resource.fixed.dwFileVersionLS, (part[2] << 16) | part[3]);
    // Product and file versions must be the same.
    EXPECT_EQ(resource.fixed.dwProductVersionMS, resource.fixed.dwFileVersionMS);
    EXPECT_EQ(resource.fixed.dwProductVersionLS, resource.fixed.dwFileVersionLS);

    // The record is in the file itself, not only in memory.
    std::string file;
    // The running executable is read through /proc/self/exe, and the record's exact bytes must be
    // found in it.
    ASSERT_EQ(plat::fs::ReadAll(plat::fs::Path::FromNative("/proc/self/exe"), &file), 0u);
    const std::string record(reinterpret_cast<const char*>(&resource), sizeof(resource));
    EXPECT_NE(file.find(record), std::string::npos);
}

}  // namespace
