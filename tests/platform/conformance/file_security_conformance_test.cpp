// Access-control lists of files and folders: the simulated system's here, the file system's
// there.
#include <string>

#include "platform/errors.h"
#include "platform/file_security.h"
#include "platform/fs.h"
#include "tests/platform/conformance/conformance.h"
#ifndef _WIN32
#include "platform/sim.h"
#endif

namespace {

using FileSecurityConformance = conformance::Conformance;

TEST_F(FileSecurityConformance, DaclOfAFolderAsSddl) {
    const std::wstring folder = WideFile("guarded");
#ifdef _WIN32
    ASSERT_EQ(0u, plat::fs::CreateDirs(folder));
#else
    plat::sim::security::SetFileDacl(folder, L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
#endif
    std::wstring sddl;
    ASSERT_EQ(0u, plat::security::GetFileDacl(folder, &sddl));
    // The list alone: no owner or group part.
    EXPECT_EQ(0u, sddl.rfind(L"D:", 0)) << plat::WideToUtf8(sddl);
    EXPECT_NE(std::wstring::npos, sddl.find(L"(A;")) << plat::WideToUtf8(sddl);
    // The same folder by the other separator.
    std::wstring other = folder;
    for (wchar_t& c : other)
        c = c == L'\\' ? L'/' : c == L'/' ? L'\\' : c;
    std::wstring again;
    EXPECT_EQ(0u, plat::security::GetFileDacl(other, &again));
    EXPECT_EQ(sddl, again);

    EXPECT_EQ(plat::kErrorFileNotFound, plat::security::GetFileDacl(WideFile("missing"), &sddl));
    EXPECT_EQ(plat::kErrorInvalidParameter, plat::security::GetFileDacl(L"", &sddl));
}

}  // namespace
