#include "update/move_list/update_path.h"

#include <array>
#include <cwctype>

namespace {

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// A part Windows would read as "." or "..", or as nothing.
bool IsDotsAndBlanks(std::wstring_view part) {
    for (const wchar_t c : part) {
        if (c != L'.' && c != L' ')
            return false;
    }
    return true;
}

bool SameLetters(std::wstring_view text, std::wstring_view upper) {
    if (text.size() != upper.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(text[i]))) != upper[i])
            return false;
    }
    return true;
}

// A name Windows opens as a device wherever it stands: its stem (up to the first dot, blanks
// at its end dropped) is a device name in any case, whatever extension follows.
bool IsDeviceName(std::wstring_view part) {
    std::wstring_view stem = part.substr(0, part.find(L'.'));
    while (!stem.empty() && stem.back() == L' ')
        stem.remove_suffix(1);
    constexpr std::array<std::wstring_view, 6> kPlain = {L"CON", L"PRN",    L"AUX",
                                                         L"NUL", L"CONIN$", L"CONOUT$"};
    for (const std::wstring_view name : kPlain) {
        if (SameLetters(stem, name))
            return true;
    }
    if (stem.size() != 4)
        return false;
    const wchar_t digit = stem[3];
    // COM1-9 and LPT1-9; Windows also takes the superscript digits one to three.
    const bool portDigit = (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' ||
                           digit == L'\u00B2' || digit == L'\u00B3';
    return portDigit &&
           (SameLetters(stem.substr(0, 3), L"COM") || SameLetters(stem.substr(0, 3), L"LPT"));
}

// A part Windows would not keep as written: dots and blanks only, a dot or a blank at its end
// (stripped), or a device name.
bool IsRefusedPart(std::wstring_view part) {
    return part.empty() || IsDotsAndBlanks(part) || part.back() == L'.' || part.back() == L' ' ||
           IsDeviceName(part);
}

}  // namespace

bool IsSafeUpdatePath(std::wstring_view path) {
    if (path.empty() || IsSeparator(path.front()))
        return false;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size()) {
            const wchar_t c = path[i];
            if (c == L':' || c < 0x20 || c == 0x7F)
                return false;
            if (!IsSeparator(c))
                continue;
        }
        if (IsRefusedPart(path.substr(start, i - start)))
            return false;
        start = i + 1;
    }
    return true;
}

std::wstring WithBackslashes(std::wstring_view path) {
    std::wstring out(path);
    for (wchar_t& c : out) {
        if (c == L'/')
            c = L'\\';
    }
    return out;
}
