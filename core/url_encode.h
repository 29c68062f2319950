// Percent-encoding of a text in the system code page: letters and digits stay, every other
// byte becomes "%" and two lower-case hexadecimal digits.
#pragma once

#include "kit/sstring.h"

SOUI::SStringW UrlEncode(SOUI::SStringW text);
