// The program's Windows resources, linked into this test program on Windows: the version
// record made from the one version number, read back through the layer, and the icon.
#ifdef _WIN32
#include <windows.h>
// The layer names these itself.
#undef S_OK
#undef S_FALSE
#include <gtest/gtest.h>

#include "brimla_version.h"
#include "platform/fs.h"
#include "platform/sysinfo.h"

namespace {

TEST(ProgramResourcesConformance, VersionRecordFollowsTheProjectVersion) {
    plat::FileVersionInfo info;
    ASSERT_EQ(0u, plat::GetFileVersion(plat::fs::ExePath(), &info));
    // The major version goes in the high 16 bits and the minor in the low 16 bits, so version 1.2
    // gives 0x00010002.
    EXPECT_EQ(static_cast<plat::DWORD>(BRIMLA_VERSION_MAJOR << 16 | BRIMLA_VERSION_MINOR),
              info.fileVersionMS);
    EXPECT_EQ(static_cast<plat::DWORD>(BRIMLA_VERSION_PATCH << 16 | BRIMLA_VERSION_TWEAK),
              info.fileVersionLS);
    EXPECT_EQ(info.fileVersionMS, info.productVersionMS);
    EXPECT_EQ(info.fileVersionLS, info.productVersionLS);
    // These two values must match the block name queried below, written as four hex digits each:
    // 0x0804 and 1200 (0x04b0) give "080404b0".
    EXPECT_EQ(0x0804, info.language);
    EXPECT_EQ(1200, info.codePage);
    for (const wchar_t* name : {L"FileVersion", L"ProductVersion"}) {
        std::wstring value;
        EXPECT_TRUE(plat::VerQueryString(info, std::wstring(L"\\StringFileInfo\\080404b0\\") + name,
                                         &value));
        EXPECT_EQ(BRIMLA_VERSION_WTEXT, value);
    }
    std::wstring product;
    // The upper-case B and lower-case key differ from the lookup above, yet the query must still
    // succeed, so block and key lookup ignore case.
    EXPECT_TRUE(plat::VerQueryString(info, L"\\StringFileInfo\\080404B0\\productname", &product));
    EXPECT_EQ(L"Brimla", product);
}

TEST(ProgramResourcesConformance, IconAtTheSizesWindowsShows) {
    for (const int size : {16, 32, 48}) {
        // Resource 1 is loaded once for each of the three sizes.
        HANDLE icon = ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                   size, size, 0);
        EXPECT_NE(nullptr, icon) << size;
        ICONINFO parts{};
        if (icon && ::GetIconInfo(static_cast<HICON>(icon), &parts)) {
            BITMAP bitmap{};
            ::GetObjectW(parts.hbmColor, sizeof(bitmap), &bitmap);
            EXPECT_EQ(size, bitmap.bmWidth);
            ::DeleteObject(parts.hbmColor);
            ::DeleteObject(parts.hbmMask);
        }
        if (icon)
            ::DestroyIcon(static_cast<HICON>(icon));
    }
}

}  // namespace
#endif
