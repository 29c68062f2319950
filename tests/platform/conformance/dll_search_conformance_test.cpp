// DLLs loaded at run time by name come from the system folder only (Windows; Linux programs
// open their libraries by the loader's own rules). The DLL planted here leaves a mark file
// beside itself when anything loads it (tests/windows/planted_dll.cpp).
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <string>

#include "platform/dll_search.h"
#include "support/temp_dir.h"

namespace {

std::wstring Lower(std::wstring text) {
    for (wchar_t& ch : text)
        ch = static_cast<wchar_t>(std::towlower(ch));
    return text;
}

TEST(DllSearchConformance, ADllOutsideTheSystemFolderIsNeverLoaded) {
    const char* planted = std::getenv("BRIMLA_PLANTED_DLL");
    ASSERT_TRUE(planted && *planted) << "BRIMLA_PLANTED_DLL names the DLL to plant";
    testsupport::TempDir dir;
    const std::filesystem::path copy = dir.path() / "brimla-probe.dll";
    const std::filesystem::path mark = dir.path() / "brimla-probe.dll.loaded";
    std::filesystem::copy_file(planted, copy);

    // A folder a load by bare name searches before the system folder.
    ASSERT_TRUE(::SetDllDirectoryW(dir.path().wstring().c_str()));
    HMODULE found = ::LoadLibraryW(L"brimla-probe.dll");
    ASSERT_NE(found, nullptr) << "the planted copy is on the search path";
    ::FreeLibrary(found);
    ASSERT_TRUE(std::filesystem::exists(mark));
    std::filesystem::remove(mark);

    EXPECT_EQ(plat::LoadSystemDll(L"brimla-probe.dll"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(mark));

    // A DLL of the system is the system folder's.
    HMODULE dwm = static_cast<HMODULE>(plat::LoadSystemDll(L"dwmapi.dll"));
    ::SetDllDirectoryW(nullptr);
    ASSERT_NE(dwm, nullptr);
    wchar_t path[MAX_PATH];
    wchar_t system[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(dwm, path, MAX_PATH);
    const UINT s = ::GetSystemDirectoryW(system, MAX_PATH);
    ::FreeLibrary(dwm);
    ASSERT_TRUE(n > 0 && s > 0);
    EXPECT_EQ(Lower(std::wstring(path, n)), Lower(std::wstring(system, s) + L"\\dwmapi.dll"));
}

}  // namespace
#endif  // _WIN32
