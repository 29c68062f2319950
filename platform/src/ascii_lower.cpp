// _wcslwr in the "C" locale (only A-Z change), and trimming of header blanks.
#include "platform/text.h"

namespace plat {

// Copies the text and shifts only A-Z down, so accented and full-width letters stay unchanged and
// the result always keeps the input's length.
std::wstring AsciiLower(std::wstring_view text) {
    std::wstring out(text);
    for (auto& c : out) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return out;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string TrimHeaderBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t first = 0;
    size_t last = text.size();
    // Both scans stop where they meet, so an empty or all-blank text gives "", and " a\r\n" gives
    // "a".
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return std::string(text.substr(first, last - first));
}

}  // namespace plat
