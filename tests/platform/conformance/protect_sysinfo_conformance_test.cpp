// Data protection (DPAPI role) and system information.
#include <cwchar>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/protect.h"
#include "platform/sysinfo.h"
#include "tests/platform/conformance/conformance.h"

namespace {

using ProtectConformance = conformance::Conformance;
using SysInfoConformance = conformance::Conformance;

TEST_F(ProtectConformance, SealAndOpen) {
    // Both the empty input and bytes that include 0 and 0xFF must survive a round trip.
    for (const std::vector<uint8_t>& plain :
         {std::vector<uint8_t>{}, std::vector<uint8_t>{'p', 'w', 0, 0xFF}}) {
        const auto blob = plat::ProtectData(plain);
        ASSERT_TRUE(blob.has_value()) << plain.size() << " bytes";
        // Even an empty input must give a blob that differs from it, so sealing always adds bytes.
        EXPECT_NE(plain, *blob);
        const auto opened = plat::UnprotectData(*blob);
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(plain, *opened);
    }
    auto blob = *plat::ProtectData({1, 2, 3});
    // Changing one byte of a sealed blob must make opening fail.
    blob.back() ^= 0x55;
    EXPECT_FALSE(plat::UnprotectData(blob).has_value());
    // Bytes that were never sealed are refused as well.
    EXPECT_FALSE(plat::UnprotectData({1, 2, 3}).has_value());
}

TEST_F(SysInfoConformance, VersionsAndProcessor) {
    plat::FileVersionInfo info;
    ASSERT_EQ(0u, plat::GetFileVersion(L"kernel32.dll", &info));
    // The major version is the high 16 bits of fileVersionMS.
    EXPECT_GE(info.fileVersionMS >> 16, 5u);
    wchar_t block[64];
    // The block path is built from the module's own language and code page, four hex digits each;
    // 0x0409 and 1200 give "040904b0".
    std::swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\FileVersion", info.language,
                  info.codePage);
    std::wstring text;
    EXPECT_TRUE(plat::VerQueryString(info, block, &text)) << block;
    EXPECT_FALSE(text.empty());
    EXPECT_FALSE(plat::VerQueryString(info, L"\\StringFileInfo\\00000000\\FileVersion", &text));
    EXPECT_EQ(plat::kErrorFileNotFound, plat::GetFileVersion(WideFile("none.dll"), &info));

    const plat::OsVersionInfo os = plat::GetOsVersion();
    EXPECT_GE(os.majorVersion, 5u);
    EXPECT_GT(os.buildNumber, 0u);
    EXPECT_EQ(plat::kProcessorArchitectureAmd64, plat::NativeProcessorArchitecture());
    EXPECT_NE(0u, plat::CpuidEdxLeaf1() & (1u << 25));  // SSE on every x86-64 processor
}

}  // namespace
