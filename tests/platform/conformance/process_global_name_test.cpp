// The single-instance name on Windows is the machine's: the mutex lives in the global
// namespace, so a client of another session is refused like a second start.
#ifdef _WIN32
#include <windows.h>
// The layer names these itself.
#undef S_OK
#undef S_FALSE

#include <gtest/gtest.h>

#include <string>

#include "platform/process.h"
#include "platform/thread.h"

namespace {

TEST(ProcessGlobalNameConformance, TheMutexIsInTheGlobalNamespace) {
    const std::wstring name = L"BrimlaGlobal" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
                              std::to_wstring(plat::GetTickCount64());
    ASSERT_EQ(0u, plat::SingleInstance(name));
    HANDLE global = ::OpenMutexW(SYNCHRONIZE, FALSE, (L"Global\\" + name).c_str());
    EXPECT_NE(global, nullptr);
    if (global)
        ::CloseHandle(global);
    plat::ReleaseSingleInstance(name);
    // Taken in the global namespace by another owner: refused.
    HANDLE other = ::CreateMutexW(nullptr, FALSE, (L"Global\\" + name).c_str());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(183u, plat::SingleInstance(name));
    ::CloseHandle(other);
    EXPECT_EQ(0u, plat::SingleInstance(name));
    plat::ReleaseSingleInstance(name);
}

}  // namespace
#endif
