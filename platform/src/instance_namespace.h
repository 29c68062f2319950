// Where the single-instance names live: in the program's private namespace, whose boundary
// holds the Administrators group and the high integrity label (only an elevated process meets
// it), or in the global namespace, owned by Administrators. Shared by the backends: the Win32
// one makes and opens the system's namespace, the simulation reads how it would go.
#pragma once

#include <functional>
#include <string>

#include "platform/types.h"

namespace plat {

// The boundary's name, the namespace's, and the prefix of the names in it.
inline constexpr wchar_t kInstanceNamespace[] = L"Brimla";

// Makes of the namespace when the one found went with its last holder meanwhile.
inline constexpr int kNamespaceTries = 3;

// How one try at the namespace went.
struct NamespaceTry {
    bool boundary = false;  // the boundary was made whole (false: the system makes none, as Wine)
    DWORD created = 0;      // CreatePrivateNamespace: 0 made, else its error
    DWORD opened = 0;       // OpenPrivateNamespace after ERROR_ALREADY_EXISTS: 0 or its error
    std::wstring owner;     // the owner of the one opened (SID text; "" unreadable)
};

enum class NamespaceChoice {
    kMade,      // this process made it: the names live there
    kOpened,    // another start of the program made it: the names live there
    kTryAgain,  // it exists but cannot be opened: make it again
    kGlobal,    // the names live in the global namespace
};

// What a try means. A namespace opened with an owner other than Administrators or SYSTEM is
// not the program's; one that exists and cannot be opened (its maker's handle is closed, so
// the system opens it no more) is tried again while tries are left.
NamespaceChoice ChooseNamespace(const NamespaceTry& attempt, int triesLeft);

// Tries the namespace (each try by `attempt`) until the place of the names is settled:
// kMade, kOpened or kGlobal, never kTryAgain. A namespace another account owns is noted as a
// name made first (NoteForeignName).
NamespaceChoice SettleNamespace(const std::function<NamespaceTry()>& attempt);

}  // namespace plat
