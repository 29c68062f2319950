// Text and time helpers of the API layer: "\u" escaping for form values, splitting at a set
// of delimiters, and the service's date-and-time texts ("2010-03-28 13:12:52", local time).
//
// Invalid dates: ParseDateTime and the formatters throw plat::http::ComError carrying
// E_INVALIDARG (0x80070057). Reply parsers never let it escape: they call TryParseDateTime,
// which reports the same failure as false, and treat it as a failed parse of the reply.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/sstring.h"

// Every UTF-16 unit of the text as "\u" + four lower-case hexadecimal digits (a character
// above U+FFFF gives its surrogate pair, two escapes). Six ASCII characters per unit.
SOUI::SStringW EscapeUnicode(SOUI::SStringW text);

// The non-empty runs of the text between any of the delimiter characters, in order. An empty
// delimiter set gives an empty list.
std::vector<std::wstring> SplitByAny(std::wstring text, std::wstring delimiters);

// "%d-%d-%d %d:%d:%d" (year, month, day, hour, minute, second) as local time, daylight saving
// decided by the system; fields out of range are normalised (month 13 is January of the next
// year). Seconds since 1970. A text without the six numbers, or a time the system cannot
// represent, throws ComError(E_INVALIDARG).
int64_t ParseDateTime(std::wstring text);

// The same without throwing: false (and *out unchanged) where ParseDateTime throws.
bool TryParseDateTime(const std::wstring& text, int64_t* out);

// The time as local "'%Y-%m-%d %H:%M:%S'" (single quotes included) or "%Y-%m-%d %H:%M:%S".
// A time the system cannot convert throws ComError(E_INVALIDARG).
SOUI::SStringW FormatDateTimeQuoted(int64_t time);
SOUI::SStringW FormatDateTime(int64_t time);
