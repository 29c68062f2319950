// What a failure report takes from a node's own texts (its name, its address): their first
// kReportTextUnits UTF-16 units, never half a surrogate pair. A name may be megabytes long;
// the report needs only enough of it to tell the node.
#pragma once

#include <cstddef>
#include <string_view>

constexpr size_t kReportTextUnits = 256;

// The longest start of the text that takes at most `units` UTF-16 units (a character above
// U+FFFF, or a surrogate pair, takes two).
std::wstring_view ReportPart(std::wstring_view text, size_t units = kReportTextUnits);
