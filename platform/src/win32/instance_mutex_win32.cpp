#include "platform/src/win32/instance_mutex_win32.h"
// the Win32 headers first
#include <aclapi.h>
#include <sddl.h>

#include <mutex>

#include "platform/errors.h"
#include "platform/src/instance_owner.h"

namespace plat::win32 {
namespace {

// The boundary's name and the prefix the names take in it.
constexpr wchar_t kNamespaceName[] = L"Brimla";
// The namespace and every name: owned by Administrators, open to Administrators and SYSTEM.
// Only a member of Administrators with the group enabled (an elevated process) may make
// Administrators an object's owner.
constexpr wchar_t kNameSecurity[] = L"O:BAD:P(A;;GA;;;BA)(A;;GA;;;SY)";
// What a holder of a name needs: wait for it, release it, read its owner.
constexpr ::DWORD kMutexAccess = SYNCHRONIZE | MUTEX_MODIFY_STATE | READ_CONTROL;
// Makes or opens of the namespace while another process's ends at the same time.
constexpr int kNamespaceAttempts = 3;

// Security attributes from SDDL text, freed with their holder.
class Security {
public:
    explicit Security(const wchar_t* sddl) {
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                                    &m_descriptor, nullptr))
            m_error = ::GetLastError();
        m_attributes.lpSecurityDescriptor = m_descriptor;
    }
    ~Security() {
        if (m_descriptor)
            ::LocalFree(m_descriptor);
    }
    Security(const Security&) = delete;
    Security& operator=(const Security&) = delete;

    DWORD Error() const { return m_error; }
    SECURITY_ATTRIBUTES* Attributes() { return &m_attributes; }

private:
    PSECURITY_DESCRIPTOR m_descriptor = nullptr;
    SECURITY_ATTRIBUTES m_attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    DWORD m_error = 0;
};

// The boundary of the namespace: its name and the Administrators group. Null where the system
// makes none.
class Boundary {
public:
    Boundary() : m_handle(::CreateBoundaryDescriptorW(kNamespaceName, 0)) {}
    ~Boundary() {
        if (m_handle)
            ::DeleteBoundaryDescriptor(m_handle);
    }
    Boundary(const Boundary&) = delete;
    Boundary& operator=(const Boundary&) = delete;

    HANDLE Get() const { return m_handle; }

    // 0 once the Administrators group is in it.
    DWORD RequireAdministrators() {
        BYTE sid[SECURITY_MAX_SID_SIZE];
        ::DWORD size = sizeof sid;
        if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size) ||
            !::AddSIDToBoundaryDescriptor(&m_handle, sid))
            return ::GetLastError();
        return 0;
    }

private:
    HANDLE m_handle;
};

// Makes the namespace, or opens it when another process made it; *out stays null where the
// system has no private namespaces.
DWORD MakeOrOpenNamespace(HANDLE* out) {
    Boundary boundary;
    // Wine makes no boundary and lacks the namespace calls (a call of them ends the process):
    // nothing else is called there.
    if (!boundary.Get())
        return 0;
    if (const DWORD err = boundary.RequireAdministrators())
        return err;
    Security security(kNameSecurity);
    if (const DWORD err = security.Error())
        return err;
    DWORD err = 0;
    for (int i = 0; i < kNamespaceAttempts; ++i) {
        HANDLE made =
            ::CreatePrivateNamespaceW(security.Attributes(), boundary.Get(), kNamespaceName);
        if (made) {
            *out = made;
            return 0;
        }
        err = ::GetLastError();
        if (err != ERROR_ALREADY_EXISTS)
            return err;
        HANDLE opened = ::OpenPrivateNamespaceW(boundary.Get(), kNamespaceName);
        if (opened) {
            *out = opened;
            return 0;
        }
        err = ::GetLastError();  // gone meanwhile with its last holder: made again
    }
    return err;
}

struct NamespaceState {
    std::mutex lock;
    bool open = false;
    HANDLE handle = nullptr;  // kept for the life of the process
};

NamespaceState& Namespace() {
    static auto* state = new NamespaceState;
    return *state;
}

// The namespace of the names (null where the system has none), made or opened on first use.
DWORD OpenNamespace(HANDLE* out) {
    NamespaceState& state = Namespace();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.open) {
        if (const DWORD err = MakeOrOpenNamespace(&state.handle))
            return err;
        state.open = true;
    }
    *out = state.handle;
    return 0;
}

// The owner of an object as SID text; "" when it has none or it cannot be read.
std::wstring OwnerOf(HANDLE object) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                          nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return std::wstring();
    std::wstring text;
    LPWSTR sid = nullptr;
    if (owner && ::ConvertSidToStringSidW(owner, &sid)) {
        text = sid;
        ::LocalFree(sid);
    }
    ::LocalFree(descriptor);
    return text;
}

}  // namespace

InstanceMutex MakeInstanceMutex(const std::wstring& name, bool own) {
    InstanceMutex result;
    HANDLE space = nullptr;
    if ((result.error = OpenNamespace(&space)) != 0)
        return result;
    Security security(kNameSecurity);
    if ((result.error = security.Error()) != 0)
        return result;
    const std::wstring full = std::wstring(space ? kNamespaceName : L"Global") + L"\\" + name;
    HANDLE mutex = ::CreateMutexExW(security.Attributes(), full.c_str(),
                                    own ? CREATE_MUTEX_INITIAL_OWNER : 0, kMutexAccess);
    const DWORD err = ::GetLastError();
    if (!mutex) {
        // Refused to an elevated caller, or an object of another kind: not one of this
        // program's, which grant Administrators everything.
        if (err == ERROR_ACCESS_DENIED || err == ERROR_INVALID_HANDLE) {
            result.foreign = true;
            NoteForeignName(name, std::wstring());
        } else {
            result.error = err;
        }
        return result;
    }
    if (err == ERROR_ALREADY_EXISTS) {
        const std::wstring owner = OwnerOf(mutex);
        if (!IsOurOwner(owner)) {
            ::CloseHandle(mutex);
            result.foreign = true;
            NoteForeignName(name, owner);
            return result;
        }
        result.existed = true;
    }
    result.handle = mutex;
    return result;
}

HANDLE InstanceNamespace() {
    NamespaceState& state = Namespace();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.handle;
}

}  // namespace plat::win32
