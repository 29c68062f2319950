// Splitting the saved-user list.
#pragma once

#include <vector>

#include "kit/sstring.h"

// The texts in front of each occurrence of the separator, in order, empty ones included; the
// text after the last separator is dropped ("a|b|" gives a, b; "a|b" gives a; "" gives none;
// "|a|" gives "", a). An empty separator gives none.
std::vector<SOUI::SStringW> SplitText(const SOUI::SStringW& text, const SOUI::SStringW& separator);
