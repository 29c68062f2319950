// printf-style formatting with Windows format strings, type-safe.
//
//   std::wstring s = plat::FormatW(L"%s: %d (%S)", wideName, 42, narrowText);
//   std::string  a = plat::FormatA("%02X", byte);
//
// Format strings follow the Windows rules, whatever the C library does:
//   - In FormatW, %s and %c take wide text and a wide character; %S and %C take narrow ones.
//     In FormatA it is the reverse (%s narrow, %S wide).
//   - %hs/%hc always mean narrow, %ls/%lc/%ws/%wc always wide.
//   - Integer sizes are the Windows ones: none and l are 32-bit, ll and I64 are 64-bit,
//     h is 16-bit, hh is 8-bit, I/z/t/j are 64-bit.
//   - Conversions: d i u o x X c s S C e E f F g G a A p and %%; flags - + space # 0;
//     width and precision as digits or *.
//   - Narrow text shown by FormatW, and wide text shown by FormatA, crosses the ANSI code
//     page of the platform configuration (unmappable characters become '?').
// The result grows as needed; there is no length limit (FormatWPrefix sets one).
//
// Arguments are never read through C varargs: each one is turned into a FormatArg first, so
// a specifier that does not fit its argument cannot cause undefined behaviour. It is handled so:
//   - an integer conversion (d i u o x X) of a number takes the number converted to the
//     specifier's size and sign, as C does (DWORD 0xFFFFFFFF with %d gives -1, -1 with %u
//     gives 4294967295); a floating value is truncated toward zero first (saturating);
//   - %c of a number takes it as a character code; of text, its first character;
//   - a floating conversion of an integer takes its value as double;
//   - %s of a number gives its text (decimal; %g form for a floating value);
//   - text stops at its first NUL and %c of code 0 adds nothing, as in a C string;
//   - an integer or floating conversion of text produces no text;
//   - %n produces no text and writes nothing; an unknown conversion is copied as written;
//   - a specifier without an argument produces no text; extra arguments are ignored;
//   - a null text pointer prints as "(null)".
//
// Extension point: FormatW/FormatA call the unqualified function ToFormatArg(arg) for every
// argument, so a class is made printable by declaring an overload in the class's own
// namespace, where argument-dependent lookup finds it:
//
//   namespace SOUI {
//   inline plat::FormatArg ToFormatArg(const SStringW& s) {
//       return plat::FormatArg::WideText(std::wstring_view(s.c_str(), s.GetLength()));
//   }
//   }
//
// A view must point into the argument itself (it lives until the end of the full expression
// that calls FormatW); an adapter that builds a new string passes it by value to the owning
// overload (FormatArg::WideText(std::wstring) / NarrowText(std::string)).
// Types without an adapter do not compile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace plat {

// One formatting argument: a number, a character code, text or a pointer.
class FormatArg {
public:
    enum class Kind : std::uint8_t { kNone, kSigned, kUnsigned, kFloat, kWide, kNarrow, kPointer };

    FormatArg() = default;

    static FormatArg Signed(long long v);
    static FormatArg Unsigned(unsigned long long v);
    static FormatArg Float(double v);
    static FormatArg Pointer(const void* p);
    // Text by view (not owned) or by value (owned). A null pointer prints as "(null)".
    static FormatArg WideText(std::wstring_view text);
    static FormatArg WideText(std::wstring text);
    static FormatArg WideText(const wchar_t* text);
    static FormatArg NarrowText(std::string_view text);
    static FormatArg NarrowText(std::string text);
    static FormatArg NarrowText(const char* text);

    Kind kind() const { return m_kind; }
    long long signedValue() const { return m_signed; }
    unsigned long long unsignedValue() const { return m_unsigned; }
    double floatValue() const { return m_float; }
    const void* pointer() const { return m_pointer; }
    std::wstring_view wide() const;
    std::string_view narrow() const;
    bool isNullText() const { return m_nullText; }

private:
    Kind m_kind = Kind::kNone;
    long long m_signed = 0;
    unsigned long long m_unsigned = 0;
    double m_float = 0;
    const void* m_pointer = nullptr;
    bool m_nullText = false;
    bool m_owned = false;
    std::wstring_view m_wideView;
    std::string_view m_narrowView;
    std::wstring m_wideOwned;
    std::string m_narrowOwned;
};

// Adapters for the built-in and standard types. Declared before the templates below so that
// ordinary lookup finds them; class types of other namespaces add theirs next to the class.
FormatArg ToFormatArg(const wchar_t* s);
FormatArg ToFormatArg(const char* s);
FormatArg ToFormatArg(const std::wstring& s);
FormatArg ToFormatArg(const std::string& s);
FormatArg ToFormatArg(std::wstring_view s);
FormatArg ToFormatArg(std::string_view s);
FormatArg ToFormatArg(const std::u16string& s);  // UTF-16, surrogate pairs joined
FormatArg ToFormatArg(const void* p);
FormatArg ToFormatArg(std::nullptr_t);

// Integers (bool, characters and enumerations included) and floating-point numbers.
template <typename T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, int> = 0>
FormatArg ToFormatArg(T v) {
    if constexpr (std::is_enum_v<T>) {
        return ToFormatArg(static_cast<std::underlying_type_t<T>>(v));
    } else if constexpr (std::is_signed_v<T>) {
        return FormatArg::Signed(static_cast<long long>(v));
    } else {
        return FormatArg::Unsigned(static_cast<unsigned long long>(v));
    }
}

template <typename T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
FormatArg ToFormatArg(T v) {
    return FormatArg::Float(static_cast<double>(v));
}

namespace detail {
std::wstring FormatWideArgs(const wchar_t* fmt, const FormatArg* args, std::size_t count,
                            std::size_t limit = std::wstring::npos);
std::string FormatNarrowArgs(const char* fmt, const FormatArg* args, std::size_t count);
}  // namespace detail

// Formats with a wide Windows format string. A null format gives "".
template <typename... Args>
std::wstring FormatW(const wchar_t* fmt, const Args&... args) {
    const FormatArg converted[] = {ToFormatArg(args)..., FormatArg()};
    return detail::FormatWideArgs(fmt, converted, sizeof...(Args));
}

// The first maxChars characters of what FormatW gives, without making the rest of it (a long
// text argument is not copied beyond them).
template <typename... Args>
std::wstring FormatWPrefix(std::size_t maxChars, const wchar_t* fmt, const Args&... args) {
    const FormatArg converted[] = {ToFormatArg(args)..., FormatArg()};
    return detail::FormatWideArgs(fmt, converted, sizeof...(Args), maxChars);
}

// Formats with a narrow Windows format string. A null format gives "".
template <typename... Args>
std::string FormatA(const char* fmt, const Args&... args) {
    const FormatArg converted[] = {ToFormatArg(args)..., FormatArg()};
    return detail::FormatNarrowArgs(fmt, converted, sizeof...(Args));
}

}  // namespace plat
