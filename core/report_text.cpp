/*
 * Walks a wide string and counts what each character costs in UTF-16, so a report can take a
 * bounded start of a node's text.
 */
#include "core/report_text.h"

#include <cwchar>

namespace {

bool IsHighSurrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

std::wstring_view ReportPart(std::wstring_view text, size_t units) {
    size_t used = 0;
    size_t end = 0;
    while (end < text.size()) {
        size_t take = 1;
        size_t cost = 1;
#if WCHAR_MAX > 0xFFFF
        if (static_cast<unsigned long>(text[end]) > 0xFFFF)
            cost = 2;  // one wide character where UTF-16 needs a pair
#endif
        if (IsHighSurrogate(text[end]) && end + 1 < text.size() && IsLowSurrogate(text[end + 1])) {
            take = 2;
            cost = 2;
        }
        // Stops before any character that would pass the limit, so a pair is kept whole or left
        // out whole. With units 3 and the text a, pair, b: a brings used to 1, the pair brings it
        // to 3, and b is dropped.
        if (used + cost > units)
            break;
        used += cost;
        end += take;
    }
    return text.substr(0, end);
}
