#include "platform/src/win32/instance_mutex_win32.h"
// the Win32 headers first
#include <aclapi.h>
#include <sddl.h>

#include <mutex>

#include "platform/errors.h"
#include "platform/src/instance_namespace.h"
#include "platform/src/instance_owner.h"

namespace plat::win32 {
namespace {

// The namespace and every name: owned by Administrators, open to Administrators and SYSTEM.
// Only a member of Administrators with the group enabled (an elevated process) may make
// Administrators an object's owner.
constexpr wchar_t kNameSecurity[] = L"O:BAD:P(A;;GA;;;BA)(A;;GA;;;SY)";
// What a holder of a name needs: wait for it, release it, read its owner.
constexpr ::DWORD kMutexAccess = SYNCHRONIZE | MUTEX_MODIFY_STATE | READ_CONTROL;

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

// The boundary of the namespace: its name, the Administrators group and the high integrity
// label. Null where the system makes none.
class Boundary {
public:
    Boundary() : m_handle(::CreateBoundaryDescriptorW(kInstanceNamespace, 0)) {}
    ~Boundary() {
        if (m_handle)
            ::DeleteBoundaryDescriptor(m_handle);
    }
    Boundary(const Boundary&) = delete;
    Boundary& operator=(const Boundary&) = delete;

    HANDLE Get() const { return m_handle; }

    // True once the group and the label are in it (the installer builds the same).
    bool RequireElevatedAdministrators() {
        BYTE group[SECURITY_MAX_SID_SIZE];
        ::DWORD size = sizeof group;
        if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, group, &size) ||
            !::AddSIDToBoundaryDescriptor(&m_handle, group))
            return false;
        BYTE label[SECURITY_MAX_SID_SIZE];
        size = sizeof label;
        return ::CreateWellKnownSid(WinHighLabelSid, nullptr, label, &size) &&
               ::AddIntegrityLabelToBoundaryDescriptor(&m_handle, label);
    }

private:
    HANDLE m_handle;
};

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

// Makes the namespace, or opens the program's when another start made it; null where the
// names are to live in the global namespace.
HANDLE MakeOrOpenNamespace() {
    Boundary boundary;
    Security security(kNameSecurity);
    // Wine makes no boundary and lacks the namespace calls (a call of them ends the process):
    // nothing else is called there.
    const bool whole =
        boundary.Get() && boundary.RequireElevatedAdministrators() && !security.Error();
    HANDLE space = nullptr;
    const NamespaceChoice choice = SettleNamespace([&]() {
        NamespaceTry tried;
        tried.boundary = whole;
        if (!tried.boundary)
            return tried;
        space =
            ::CreatePrivateNamespaceW(security.Attributes(), boundary.Get(), kInstanceNamespace);
        if (space)
            return tried;
        tried.created = ::GetLastError();
        if (tried.created != ERROR_ALREADY_EXISTS)
            return tried;
        space = ::OpenPrivateNamespaceW(boundary.Get(), kInstanceNamespace);
        if (!space) {
            tried.opened = ::GetLastError();
            if (tried.opened == 0)
                tried.opened = ERROR_PATH_NOT_FOUND;
            return tried;
        }
        tried.owner = OwnerOf(space);
        return tried;
    });
    if (choice == NamespaceChoice::kMade || choice == NamespaceChoice::kOpened)
        return space;
    if (space)
        ::ClosePrivateNamespace(space, 0);
    return nullptr;
}

struct NamespaceState {
    std::mutex lock;
    bool settled = false;
    HANDLE handle = nullptr;  // kept for the life of the process
};

NamespaceState& Namespace() {
    static auto* state = new NamespaceState;
    return *state;
}

// The namespace of the names (null for the global one), settled on first use.
HANDLE SettledNamespace() {
    NamespaceState& state = Namespace();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.settled) {
        state.handle = MakeOrOpenNamespace();
        state.settled = true;
    }
    return state.handle;
}

// One place of a name: its mutex made or opened, or another account's there.
struct Place {
    HANDLE handle = nullptr;
    bool existed = false;
    bool foreign = false;
    DWORD error = 0;
};

Place MakeAt(const std::wstring& full, const std::wstring& name, bool own,
             SECURITY_ATTRIBUTES* security) {
    Place place;
    HANDLE mutex = ::CreateMutexExW(security, full.c_str(), own ? CREATE_MUTEX_INITIAL_OWNER : 0,
                                    kMutexAccess);
    const DWORD err = ::GetLastError();
    if (!mutex) {
        // Refused to an elevated caller, or an object of another kind: not one of this
        // program's, which grant Administrators everything.
        if (err == ERROR_ACCESS_DENIED || err == ERROR_INVALID_HANDLE) {
            place.foreign = true;
            NoteForeignName(name, std::wstring());
        } else {
            place.error = err;
        }
        return place;
    }
    if (err == ERROR_ALREADY_EXISTS) {
        const std::wstring owner = OwnerOf(mutex);
        if (!IsOurOwner(owner)) {
            ::CloseHandle(mutex);
            place.foreign = true;
            NoteForeignName(name, owner);
            return place;
        }
        place.existed = true;
    }
    place.handle = mutex;
    return place;
}

}  // namespace

InstanceMutex MakeInstanceMutex(const std::wstring& name, bool own) {
    InstanceMutex result;
    Security security(kNameSecurity);
    if ((result.error = security.Error()) != 0)
        return result;
    std::vector<std::wstring> places;
    if (SettledNamespace())
        places.push_back(std::wstring(kInstanceNamespace) + L"\\" + name);
    places.push_back(L"Global\\" + name);
    DWORD error = 0;
    for (const std::wstring& full : places) {
        const Place place = MakeAt(full, name, own, security.Attributes());
        if (place.handle) {
            result.handles.push_back(place.handle);
            result.made.push_back(!place.existed);
            result.existed = result.existed || place.existed;
        } else if (place.foreign && full == places.front()) {
            // The place that decides holds an object this program cannot tell for its own:
            // held. Only a twin beside a name of the namespace is passed over.
            result.error = kErrorAlreadyExists;
            result.foreign = true;
            return result;
        } else if (!place.foreign && error == 0) {
            error = place.error;
        }
    }
    if (result.handles.empty())
        result.error = error;
    return result;
}

HANDLE InstanceNamespace() {
    NamespaceState& state = Namespace();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.handle;
}

}  // namespace plat::win32
