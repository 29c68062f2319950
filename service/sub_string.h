// Cutting a field out of a page between two markers.
#pragma once

#include "kit/sstring.h"

// The text between the first occurrence of `start` and the first occurrence of `end` after
// it (searched from the character right after `start`, so an empty field gives ""). The
// markers are included when their flag is set. An empty text, or a marker not found, gives "".
SOUI::SStringW SubStringBetween(const SOUI::SStringW& text, const SOUI::SStringW& start,
                                const SOUI::SStringW& end, bool keepStart, bool keepEnd);
