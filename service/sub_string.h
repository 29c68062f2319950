// Cutting a field out of a page between two markers.
#pragma once

#include "kit/sstring.h"

// The text between the first occurrence of `start` and the first occurrence of `end` that
// begins at least one character after it: the end text is searched from one character past
// the end of `start`, so an end text right behind `start` is skipped and the field runs to
// the next one. The markers are included when their flag is set. An empty text, or a marker
// not found, gives "".
SOUI::SStringW SubStringBetween(const SOUI::SStringW& text, const SOUI::SStringW& start,
                                const SOUI::SStringW& end, bool keepStart, bool keepEnd);
