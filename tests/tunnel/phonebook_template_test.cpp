// The embedded phonebook templates and the choice between their Windows 7 and Windows 10
// forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resources.h"
#include "tests/tunnel/tunnel_fixture.h"
#include "tunnel/proxy_manage.h"
#include "tunnel/proxy_mode.h"

namespace {

using tunneltest::SourceFile;

// Returns the embedded template's raw bytes with no line-ending conversion, so the checks below
// see the exact CRLF layout, including any trailing blank lines.
std::string Template(plat::DWORD id) {
    return std::string(plat::res::Find("PBK", id).bytes());
}

// Splits on CRLF only, so a lone LF stays inside a line. A trailing CRLF yields a final empty
// element: "a\r\nb\r\n" gives {"a", "b", ""}, and empty text gives one empty string.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find("\r\n"); end != std::string::npos;
         start = end + 2, end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
    }
    // The text after the last separator is always pushed, so the result is never empty and
    // lines.front() below is always valid.
    lines.push_back(text.substr(start));
    return lines;
}

// Matches the whole prefix "key=", so "Guid" does not match a line "GuidX=1". The first such line
// wins.
std::string Value(const std::string& text, const std::string& key) {
    for (const std::string& line : Lines(text)) {
        if (line.compare(0, key.size() + 1, key + "=") == 0)
            return line.substr(key.size() + 1);
    }
    // The sentinel keeps an absent key apart from a key that is present with an empty value, as
    // "PreSharedKey=" must be.
    return "<missing>";
}

// Phonebook "Guid" (16 bytes in memory order) in registry form.
std::string RegistryForm(const std::string& hex) {
    // pos counts hex characters and bytes counts byte pairs, so reversed(8, 2) reads characters 8
    // to 11 and emits their two bytes swapped: "0A0B" becomes "0B0A". The first three groups are
    // byte-swapped and the last two are copied as they are, giving the 8-4-4-4-12 form without
    // braces.
    auto reversed = [&](size_t pos, size_t bytes) {
        std::string out;
        for (size_t i = bytes; i-- > 0;)
            out += hex.substr(pos + 2 * i, 2);
        return out;
    };
    return reversed(0, 4) + "-" + reversed(8, 2) + "-" + reversed(12, 2) + "-" + hex.substr(16, 4) +
           "-" + hex.substr(20, 12);
}

// Pairs each mode number with the resource ids of its Windows 7 and Windows 10 templates.
struct ModeTemplates {
    int mode;
    plat::DWORD win7;
    plat::DWORD win10;
};

// The ids run 116 to 121 in consecutive pairs, which is the range the first test walks.
const ModeTemplates kModes[] = {{0, 116, 117}, {1, 118, 119}, {2, 120, 121}};

TEST(PhonebookTemplates, EmbeddedBytesEqualTheResourceFiles) {
    for (plat::DWORD id = 116; id <= 121; ++id) {
        // Looked up with a lowercase type and the zh-CN language, then compared byte for byte with
        // res/pbk/<id>.pbk.
        const plat::res::Resource pbk = plat::res::Find("pbk", id, plat::res::kLangZhCn);
        ASSERT_TRUE(pbk) << id;
        EXPECT_EQ(SourceFile("res/pbk/" + std::to_string(id) + ".pbk"), pbk.bytes()) << id;
    }
}

TEST(PhonebookTemplates, EndingsSectionsAndAdapterGuids) {
    for (const ModeTemplates& m : kModes) {
        const ProxyModeInfo* info = GetProxyModeInfo(m.mode);
        const std::wstring entry = info->entryName;
        for (const plat::DWORD id : {m.win7, m.win10}) {
            const std::string text = Template(id);
            SCOPED_TRACE(id);
            // One section, named by the mode's entry.
            const std::vector<std::string> lines = Lines(text);
            // The wide entry name is narrowed one character at a time, which reproduces it only
            // while it is plain ASCII.
            EXPECT_EQ("[" + std::string(entry.begin(), entry.end()) + "]", lines.front());
            int sections = 0;
            for (const std::string& line : lines)
                sections += !line.empty() && line[0] == '[';
            EXPECT_EQ(1, sections);
            // The Guid must match the mode's adapterGuid once converted to registry form. Its
            // braced form must be recognised as a tunnel adapter name, while a plain interface
            // name such as eth0 is not.
            EXPECT_EQ(info->adapterGuid, RegistryForm(Value(text, "Guid")));
            EXPECT_TRUE(IsTunnelAdapterName("{" + RegistryForm(Value(text, "Guid")) + "}"));
            // The key must be present but empty: "" rather than "<missing>".
            EXPECT_EQ("", Value(text, "PreSharedKey"));
            EXPECT_EQ("1", Value(text, "IpPrioritizeRemote"));
        }
    }
    EXPECT_FALSE(IsTunnelAdapterName("eth0"));
    // 116, 119 and 121 end with their last line; 117, 118 and 120 with two line breaks.
    for (const plat::DWORD id : {116u, 119u, 121u}) {
        // 24 is the length of "TryNextAlternateOnFail=1"; the 28 below adds the two CRLF pairs.
        EXPECT_EQ("TryNextAlternateOnFail=1", Template(id).substr(Template(id).size() - 24)) << id;
    }
    for (const plat::DWORD id : {117u, 118u, 120u}) {
        EXPECT_EQ("TryNextAlternateOnFail=1\r\n\r\n", Template(id).substr(Template(id).size() - 28))
            << id;
    }
    EXPECT_EQ("7", Value(Template(116), "VpnStrategy"));
    EXPECT_EQ("3", Value(Template(119), "VpnStrategy"));
    EXPECT_EQ("1", Value(Template(120), "VpnStrategy"));
}

// The Windows 10 form is the Windows 7 form with these 37 lines inserted, in this order, directly
// after "PreSharedKey=".
TEST(PhonebookTemplates, Windows10FormAddsItsLinesAfterThePreSharedKey) {
    const std::vector<std::string> added = {"CacheCredentials=1",
                                            "NumCustomPolicy=0",
                                            "NumEku=0",
                                            "UseMachineRootCert=0",
                                            "NumServers=0",
                                            "RouteVersion=1",
                                            "NumRoutes=0",
                                            "NumNrptRules=0",
                                            "AutoTiggerCapable=0",
                                            "NumAppIds=0",
                                            "NumClassicAppIds=0",
                                            "SecurityDescriptor=",
                                            "ApnInfoProviderId=",
                                            "ApnInfoUsername=",
                                            "ApnInfoPassword=",
                                            "ApnInfoAccessPoint=",
                                            "ApnInfoAuthentication=1",
                                            "ApnInfoCompression=0",
                                            "DeviceComplianceEnabled=0",
                                            "DeviceComplianceSsoEnabled=0",
                                            "DeviceComplianceSsoEku=",
                                            "DeviceComplianceSsoIssuer=",
                                            "FlagsSet=0",
                                            "Options=0",
                                            "DisableDefaultDnsSuffixes=0",
                                            "NumTrustedNetworks=0",
                                            "NumDnsSearchSuffixes=0",
                                            "PowershellCreatedProfile=0",
                                            "ProxyFlags=0",
                                            "ProxySettingsModified=0",
                                            "ProvisioningAuthority=",
                                            "AuthTypeOTP=0",
                                            "GREKeyDefined=0",
                                            "NumPerAppTrafficFilters=0",
                                            "AlwaysOnCapable=0",
                                            "PrivateNetwork=0",
                                            "PrivateNetwork=0"};
    for (const ModeTemplates& m : kModes) {
        SCOPED_TRACE(m.win10);
        std::vector<std::string> win7 = Lines(Template(m.win7));
        std::vector<std::string> win10 = Lines(Template(m.win10));
        // Trailing empty lines are dropped first, because 117, 118 and 120 end with two CRLFs and
        // Lines turns those into trailing empty strings. Without this, the sizes would not line
        // up.
        while (!win7.empty() && win7.back().empty())
            win7.pop_back();
        while (!win10.empty() && win10.back().empty())
            win10.pop_back();
        // ASSERT rather than EXPECT, so the indexing below stays within both vectors.
        ASSERT_EQ(win7.size() + added.size(), win10.size());
        size_t psk = 0;
        // The index found in the Windows 7 lines also holds for the Windows 10 lines, because
        // everything up to the insertion point is aligned.
        while (win7[psk] != "PreSharedKey=")
            ++psk;
        EXPECT_EQ(std::vector<std::string>(win10.begin() + psk + 1,
                                           win10.begin() + psk + 1 + added.size()),
                  added);
        // Apart from the inserted lines the two forms have the same keys in the same order.
        win10.erase(win10.begin() + psk + 1, win10.begin() + psk + 1 + added.size());
        // Only keys are compared, so values may differ. A line without '=' makes find return npos,
        // so the whole line is compared; this is how the section header is checked.
        for (size_t i = 0; i < win7.size(); ++i)
            EXPECT_EQ(win7[i].substr(0, win7[i].find('=')), win10[i].substr(0, win10[i].find('=')));
    }
}

class PhonebookChoice : public tunneltest::TunnelTest {};

TEST_F(PhonebookChoice, WindowsTenTemplatesOnlyForAVersionStartingWithTenZero) {
    struct Case {
        const wchar_t* version;
        bool win10;
    };
    const Case cases[] = {
        {L"", false},          {L"6,1,7601", false},
        {L"10,0,19045", true}, {L"  10,0,22631 ", true},  // blanks at either end do not count
        {L"6,10,0,1", false},                             // "10,0," elsewhere in the text
        {L"10,00,1", false},
    };
    // One manager serves every case, so each SetOsVersion must replace the previous choice, and
    // each write overwrites Skin.dat.
    CProxyManage manage;
    for (const Case& c : cases) {
        for (const ModeTemplates& m : kModes) {
            SCOPED_TRACE(testing::Message() << "case " << (&c - cases) << " mode " << m.mode);
            manage.SetOsVersion(c.version);
            ASSERT_TRUE(manage.WritePhonebook(m.mode));
            // The written file must equal the chosen template byte for byte.
            EXPECT_EQ(Template(c.win10 ? m.win10 : m.win7), ReadProgramFile("Skin.dat"));
        }
    }
    // Modes are 0 to 2, so 3 must be refused.
    EXPECT_FALSE(manage.WritePhonebook(3));
}

TEST_F(PhonebookChoice, MissingTemplateWritesNoFile) {
    // With template 116 removed, the write must fail without leaving a partial Skin.dat behind.
    plat::res::OverrideForTest("PBK", 116, std::nullopt);
    CProxyManage manage;
    EXPECT_FALSE(manage.WritePhonebook(PROXY_MODE_IKEV2));
    EXPECT_FALSE(ProgramFileExists("Skin.dat"));
}

}  // namespace
