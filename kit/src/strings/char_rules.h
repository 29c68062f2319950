// ASCII character rules shared by both string widths.
#pragma once

namespace SOUI {
namespace detail {

// ASCII white space: blank, tab, LF, VT, FF, CR.
template <typename T>
constexpr bool IsAsciiSpace(T ch) {
    return ch == T(' ') || (ch >= T('\t') && ch <= T('\r'));
}

template <typename T>
constexpr T AsciiLower(T ch) {
    return (ch >= T('A') && ch <= T('Z')) ? T(ch - T('A') + T('a')) : ch;
}

}  // namespace detail
}  // namespace SOUI
