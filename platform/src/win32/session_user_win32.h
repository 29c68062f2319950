// The user logged on to this process's session: the desktop's user, who ticks the box, even
// when the program runs with another administrator's rights.
#pragma once

#include <string>

#include "platform/types.h"

namespace plat::win32 {

// The user's SID as text and, when asked, the account as "DOMAIN\name"; 1312 when nobody is
// logged on to the session.
DWORD SessionUser(std::wstring* sid, std::wstring* accountName = nullptr);

}  // namespace plat::win32
