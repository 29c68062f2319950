// The window of the running instance, kept in config.dat [LOGIN] "H" as "%u", so a second
// instance can bring it to the front.
#pragma once

#include "kit/wtypes.h"

// Writes the handle.
void WriteMainWindowHandle(HWND hwnd);
// The stored handle; 0 when config.dat, the entry or its number is missing.
HWND ReadMainWindowHandle();
