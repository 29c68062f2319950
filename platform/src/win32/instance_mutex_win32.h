// The single-instance mutexes of the Win32 backend, which no other account can make first.
// Where the system has private namespaces they live in one whose boundary holds the
// Administrators group: only an elevated process can make it, and it and its objects grant
// Administrators and SYSTEM alone. Where it has none (Wine makes no boundary and lacks the
// namespace calls) they live in the global namespace, owned by Administrators, and an object
// found there with another owner is another account's: passed over and noted.
#pragma once

#include "platform/src/win32/win32_util.h"
// the Win32 headers first

#include <string>

namespace plat::win32 {

struct InstanceMutex {
    HANDLE handle = nullptr;  // the mutex, opened or made; null otherwise
    bool existed = false;     // made before this call by this program (another start)
    bool foreign = false;     // made first by another account: passed over, no handle
    DWORD error = 0;          // why there is no handle, when not foreign
};

// Makes the mutex of a single-instance name (owned by this thread when `own`), or opens the
// one that exists.
InstanceMutex MakeInstanceMutex(const std::wstring& name, bool own);

// The private namespace of the names, open for the life of the process; null where the system
// has none (or it is not open yet).
HANDLE InstanceNamespace();

}  // namespace plat::win32
