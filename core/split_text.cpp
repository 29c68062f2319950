/*
 * Splits a text by repeated find, each search starting just past the previous match.
 */
#include "core/split_text.h"

using SOUI::SStringW;

std::vector<SStringW> SplitText(const SStringW& text, const SStringW& separator) {
    std::vector<SStringW> parts;
    const std::wstring& all = text.str();
    const std::wstring& sep = separator.str();
    if (sep.empty())
        return parts;
    size_t from = 0;
    // Only a text closed by a separator is pushed, so the tail after the last match is never
    // added.
    for (size_t at = all.find(sep, from); at != std::wstring::npos; at = all.find(sep, from)) {
        parts.emplace_back(all.substr(from, at - from));
        from = at + sep.size();
    }
    return parts;
}
