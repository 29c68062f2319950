// The single-instance mutexes of the Win32 backend, which no other account can make first.
// Where the system has private namespaces a name lives in the program's, whose boundary holds
// the Administrators group and the high integrity label: only an elevated process meets it,
// and it and its objects grant Administrators and SYSTEM alone; a namespace opened with
// another owner is not the program's. The name has a twin in the global namespace, owned by
// Administrators, held with it: a start that cannot have the namespace (the system opens it
// no more once its maker's handle is closed) and the installer find the name there. Where the
// namespace cannot be had (Wine makes no boundary and lacks the namespace calls) a name lives
// in the global namespace only. An object found there with another owner (or none that can be
// read, or of another kind) is another account's, or cannot be told from one: it is noted, and
// the name reads as held, unless it is the twin of a name that lives in the namespace. A name
// another account made first never lets two holders in at once.
#pragma once

#include "platform/src/win32/win32_util.h"
// the Win32 headers first

#include <string>
#include <vector>

namespace plat::win32 {

struct InstanceMutex {
    std::vector<HANDLE> handles;  // the mutexes made or opened, the namespace's first
    std::vector<bool> made;       // per handle: made by this call (when `own`, owned by the
                                  // calling thread; one opened is not, whoever owns it)
    bool existed = false;         // one was made before this call by this program (another start)
    DWORD error = 0;              // why there is no handle (kErrorAlreadyExists when foreign)
    bool foreign = false;         // another account's object holds the place that decides
};

// Makes the mutexes of a single-instance name (owned by this thread when `own`), or opens the
// ones that exist. No handle: the error says why, kErrorAlreadyExists when another account's
// object holds the name's place.
InstanceMutex MakeInstanceMutex(const std::wstring& name, bool own);

// The private namespace of the names, open for the life of the process; null where it is not
// used (or not open yet).
HANDLE InstanceNamespace();

}  // namespace plat::win32
