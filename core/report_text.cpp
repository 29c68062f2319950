#include "core/report_text.h"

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
        if constexpr (sizeof(wchar_t) > 2) {
            if (static_cast<unsigned long>(text[end]) > 0xFFFF)
                cost = 2;
        }
        if (IsHighSurrogate(text[end]) && end + 1 < text.size() && IsLowSurrogate(text[end + 1])) {
            take = 2;
            cost = 2;
        }
        if (used + cost > units)
            break;
        used += cost;
        end += take;
    }
    return text.substr(0, end);
}
