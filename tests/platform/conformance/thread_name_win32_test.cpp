// A started thread carries its name as its description, as a debugger or a crash dump shows it
// (read back the way the system offers it: looked up at run time, in the modules every process
// has).
#ifdef _WIN32
#include <windows.h>
// the Win32 headers first; the layer names these itself.
#undef S_OK
#undef S_FALSE

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/thread.h"

namespace {

TEST(ThreadNameConformance, AStartedThreadIsDescribedByItsName) {
    using GetDescriptionFn = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    GetDescriptionFn getDescription = nullptr;
    for (const wchar_t* module : {L"kernel32.dll", L"kernelbase.dll"}) {
        const HMODULE loaded = ::GetModuleHandleW(module);
        const FARPROC found = loaded ? ::GetProcAddress(loaded, "GetThreadDescription") : nullptr;
        if (found) {
            getDescription = reinterpret_cast<GetDescriptionFn>(reinterpret_cast<void*>(found));
            break;
        }
    }
    if (!getDescription)
        GTEST_SKIP() << "a system before Windows 10 1607 describes no thread";
    const std::wstring name = L"Brimla 节点 worker";
    auto described = std::make_shared<std::wstring>(L"-");
    plat::ThreadHandle thread = plat::ThreadHandle::Start(name, [described, getDescription] {
        PWSTR text = nullptr;
        if (getDescription(::GetCurrentThread(), &text) >= 0 && text) {
            *described = text;
            ::LocalFree(text);
        }
    });
    ASSERT_TRUE(thread);
    ASSERT_TRUE(thread.Wait(plat::kInfinite));
    EXPECT_EQ(name, *described);
}

}  // namespace
#endif  // _WIN32
