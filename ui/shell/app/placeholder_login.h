// Stands in for the login dialog until it exists: the program's message box says that the
// program started (its handle kept in config.dat for a second start, as the login dialog's),
// and the road ends as a login dialog closed without a log-in (IDCANCEL).
#pragma once

#include "kit/wtypes.h"

class CKitSetup;

INT_PTR PlaceholderLoginDialog(CKitSetup& kit);
