// The single-instance name on Windows is the machine's, and no other account can make it first:
// it lives in a private namespace whose boundary holds the Administrators group and the high
// integrity label where the system has them, with a twin in the global namespace; where it has
// none (Wine) in the global namespace only. The global name is owned by Administrators, and an
// object found there with another owner is noted and, where the global name decides, held.
#ifdef _WIN32
#include <windows.h>
// the Win32 headers first
#include <aclapi.h>
#include <sddl.h>
// The layer names these itself.
#undef S_OK
#undef S_FALSE

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/process.h"
#include "platform/thread.h"
#include "support/foreign_name_notes.h"

namespace {

bool HasPrivateNamespaces() {
    HANDLE boundary = ::CreateBoundaryDescriptorW(L"BrimlaProbe", 0);
    if (boundary)
        ::DeleteBoundaryDescriptor(boundary);
    return boundary != nullptr;
}

std::wstring UniqueName(const std::wstring& what) {
    return L"BrimlaGlobal" + what + std::to_wstring(::GetCurrentProcessId()) + L"_" +
           std::to_wstring(plat::GetTickCount64());
}

// Whether an object's owner is the Administrators group.
bool OwnedByAdministrators(HANDLE object) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                          nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const bool administrators = owner && ::IsWellKnownSid(owner, WinBuiltinAdministratorsSid);
    ::LocalFree(descriptor);
    return administrators;
}

// Whether a thread other than this one can take the global mutex of the name at once (it lets
// it go again before it ends).
bool TakenElsewhere(const std::wstring& name) {
    bool taken = false;
    std::thread other([&] {
        HANDLE mutex =
            ::OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, (L"Global\\" + name).c_str());
        if (!mutex)
            return;
        const DWORD waited = ::WaitForSingleObject(mutex, 0);
        taken = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
        if (taken)
            ::ReleaseMutex(mutex);
        ::CloseHandle(mutex);
    });
    other.join();
    return taken;
}

// An object of another account made first under a global name, kept while this lives: a
// mutex with the security descriptor given, or an event (an object of another kind).
class Squatter {
public:
    Squatter(const std::wstring& name, const wchar_t* sddl, bool event) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (sddl && !::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                                            &descriptor, nullptr))
            return;
        SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
        const std::wstring global = L"Global\\" + name;
        m_handle = event ? ::CreateEventW(&attributes, TRUE, FALSE, global.c_str())
                         : ::CreateMutexW(&attributes, TRUE, global.c_str());
        if (descriptor)
            ::LocalFree(descriptor);
    }
    ~Squatter() {
        if (m_handle)
            ::CloseHandle(m_handle);
    }
    Squatter(const Squatter&) = delete;
    Squatter& operator=(const Squatter&) = delete;

    bool Made() const { return m_handle != nullptr; }

private:
    HANDLE m_handle = nullptr;
};

using ProcessGlobalNameConformance = ::testing::Test;

// The name is one for the machine: the global name (the private namespace's twin where the
// system has one), owned by Administrators, goes with it.
TEST_F(ProcessGlobalNameConformance, TheMutexIsTheMachinesAndOwnedByAdministrators) {
    const std::wstring name = UniqueName(L"Own");
    ASSERT_EQ(0u, plat::SingleInstance(name));
    HANDLE global = ::OpenMutexW(SYNCHRONIZE | READ_CONTROL, FALSE, (L"Global\\" + name).c_str());
    ASSERT_NE(nullptr, global);
    EXPECT_TRUE(OwnedByAdministrators(global));
    ::CloseHandle(global);
    bool anotherAccount = true;
    EXPECT_EQ(183u, plat::SingleInstance(name, &anotherAccount));
    EXPECT_FALSE(anotherAccount) << "held by this program";
    // The refused call opened the mutex without taking it, and gave up nothing this thread
    // holds: another thread still cannot take it.
    EXPECT_FALSE(TakenElsewhere(name));
    plat::ReleaseSingleInstance(name);
    EXPECT_EQ(0u, plat::SingleInstance(name));
    plat::ReleaseSingleInstance(name);
}

// A global name another account made first (made here with another owner in its security
// descriptor, or as an object of another kind) is noted with its owner and cannot be told from
// a holder: where the names live in the global namespace only (Wine) every call reads it as
// held, a claim at once; where the system has private namespaces the name is held there and the
// twin passed over. Once the other account lets it go, the name is the program's again.
TEST_F(ProcessGlobalNameConformance, AGlobalNameAnotherAccountMadeFirstFailsClosed) {
    const testsupport::ForeignNameNotes notes;
    const bool global = !HasPrivateNamespaces();
    struct Case {
        const char* what;
        const wchar_t* sddl;
        bool event;
        const wchar_t* owner;  // noted
    };
    const Case cases[] = {
        {"a user's mutex", L"O:S-1-5-21-1-2-3-1001D:(A;;GA;;;WD)", false, L"S-1-5-21-1-2-3-1001"},
        {"a user's mutex closed to all", L"O:S-1-5-21-1-2-3-1001D:(D;;GA;;;WD)", false, nullptr},
        {"an event", nullptr, true, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring name = UniqueName(L"Taken" + std::to_wstring(&c - cases));
        {
            const Squatter squatter(name, c.sddl, c.event);
            if (!squatter.Made())
                GTEST_SKIP() << "this account cannot make an object that another owns";
            bool anotherAccount = !global;
            EXPECT_EQ(global ? 183u : 0u, plat::SingleInstance(name, &anotherAccount));
            EXPECT_EQ(global, anotherAccount) << "told from a holder of the program's";
            EXPECT_EQ(183u, plat::SingleInstance(name)) << "a second start";
            plat::ReleaseSingleInstance(name);
            const ULONGLONG before = ::GetTickCount64();
            EXPECT_EQ(global ? 183u : 0u, plat::ClaimSingleInstance(name, 30000));
            EXPECT_LT(::GetTickCount64() - before, 10000u) << "no wait for another account";
            plat::ReleaseSingleInstance(name);
            const auto noted = notes.Of(name);
            ASSERT_EQ(1u, noted.size()) << "noted once";
            if (c.owner) {
                EXPECT_EQ(c.owner, noted[0].second);
            }
        }
        EXPECT_EQ(0u, plat::SingleInstance(name));
        EXPECT_EQ(183u, plat::SingleInstance(name));
        plat::ReleaseSingleInstance(name);
    }
}

// What an elevated start makes in the global namespace (owned by Administrators) is another
// start's, also where the names live in the private namespace: a start that could not have the
// namespace holds the global name only.
TEST_F(ProcessGlobalNameConformance, AGlobalNameOwnedByAdministratorsIsAnotherStart) {
    const std::wstring name = UniqueName(L"Elevated");
    const Squatter other(name, L"O:BAD:(A;;GA;;;BA)", false);
    ASSERT_TRUE(other.Made());
    bool anotherAccount = true;
    EXPECT_EQ(183u, plat::SingleInstance(name, &anotherAccount));
    EXPECT_FALSE(anotherAccount);
}

}  // namespace
#endif
