// A start of a wide text bounded in UTF-16 units; the same on both systems.
#include <cwchar>

#include "platform/text.h"

namespace plat {

std::wstring_view Utf16Prefix(std::wstring_view text, size_t units) {
    const auto unit = [&text](size_t at) { return static_cast<unsigned long>(text[at]); };
    size_t used = 0;
    size_t end = 0;
    while (end < text.size()) {
        size_t take = 1;
        size_t cost = 1;
#if WCHAR_MAX > 0xFFFF
        if (unit(end) > 0xFFFF)
            cost = 2;  // one wide character where UTF-16 needs a pair
#endif
        if (unit(end) >= 0xD800 && unit(end) <= 0xDBFF && end + 1 < text.size() &&
            unit(end + 1) >= 0xDC00 && unit(end + 1) <= 0xDFFF) {
            take = 2;  // a pair kept as two units
            cost = 2;
        }
        if (used + cost > units)
            break;
        used += cost;
        end += take;
    }
    return text.substr(0, end);
}

}  // namespace plat
