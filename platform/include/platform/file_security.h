// Access control of files and folders, shaped like GetNamedSecurityInfoW. Calls return a
// Win32 error number (0 = success).
#pragma once

#include <string>

#include "platform/types.h"

namespace plat::security {

// The discretionary access-control list of a file or folder as SDDL text, e.g.
// "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)": 2 or 3 when the path does not exist, 5 when its
// security cannot be read.
DWORD GetFileDacl(const std::wstring& path, std::wstring* sddl);

}  // namespace plat::security
