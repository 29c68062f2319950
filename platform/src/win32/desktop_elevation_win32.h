// The decision of plat::autostart::DesktopUserCanElevate on one token, for the conformance
// tests on real tokens.
#pragma once

#include "platform/src/win32/win32_util.h"

namespace plat::win32 {

// Whether a log-on task with this user's token at its highest rights gets administrator
// rights (HighestRightsAreAdministrator on the token). The handle needs TOKEN_QUERY and
// TOKEN_DUPLICATE and stays the caller's.
DWORD TokenCanElevate(HANDLE token, bool* yes);

}  // namespace plat::win32
