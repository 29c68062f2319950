// Format and AppendFormat of the kit strings, through the platform formatter.
// Included by sstring.h; not meant to be included on its own.
#pragma once

#include <string_view>
#include <type_traits>

#include "kit/sstring.h"
#include "platform/format.h"

namespace SOUI {

// Lets plat::FormatW / plat::FormatA take the kit strings as text arguments.
inline plat::FormatArg ToFormatArg(const SStringW& s) {
    return plat::FormatArg::WideText(std::wstring_view(s.str()));
}

inline plat::FormatArg ToFormatArg(const SStringA& s) {
    return plat::FormatArg::NarrowText(std::string_view(s.str()));
}

namespace detail {

template <typename T, typename... Args>
std::basic_string<T> FormatText(const T* format, const Args&... args) {
    if constexpr (std::is_same_v<T, wchar_t>) {
        return plat::FormatW(format, args...);
    } else {
        return plat::FormatA(format, args...);
    }
}

}  // namespace detail

template <typename T>
template <typename... Args>
SStringT<T>& SStringT<T>::Format(const T* format, const Args&... args) {
    // Formatted into a new text first: an argument may be this string itself.
    *this = SStringT(detail::FormatText(format, args...));
    return *this;
}

template <typename T>
template <typename... Args>
SStringT<T>& SStringT<T>::AppendFormat(const T* format, const Args&... args) {
    *this += SStringT(detail::FormatText(format, args...));
    return *this;
}

}  // namespace SOUI
