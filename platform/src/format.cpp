/*
 * Provides printf-style formatting with Windows conventions, driven by an array of typed FormatArg
 * values instead of a va_list. Factory functions tag each argument with a Kind and either view or
 * own its text, and the ToFormatArg overloads pick a factory for each C++ type. Formatter walks
 * the format, copies literal text, and passes each directive to a handler. The handler takes the
 * next argument, converts it to the output character type and pads it; numbers go through the C
 * library's snprintf on a rebuilt narrow format and are then widened. An argument of the wrong
 * kind, or a missing one, prints nothing, and output stops at the limit.
 */
#include "platform/format.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>

#include "platform/text.h"

namespace plat {

// Each factory starts from a default FormatArg and sets only the kind and the one value field for
// that kind.
FormatArg FormatArg::Signed(long long v) {
    FormatArg a;
    a.m_kind = Kind::kSigned;
    a.m_signed = v;
    return a;
}

FormatArg FormatArg::Unsigned(unsigned long long v) {
    FormatArg a;
    a.m_kind = Kind::kUnsigned;
    a.m_unsigned = v;
    return a;
}

FormatArg FormatArg::Float(double v) {
    FormatArg a;
    a.m_kind = Kind::kFloat;
    a.m_float = v;
    return a;
}

FormatArg FormatArg::Pointer(const void* p) {
    FormatArg a;
    a.m_kind = Kind::kPointer;
    a.m_pointer = p;
    return a;
}

// The view is not owned: the text must stay alive until formatting is done.
FormatArg FormatArg::WideText(std::wstring_view text) {
    FormatArg a;
    a.m_kind = Kind::kWide;
    a.m_wideView = text;
    return a;
}

// The owning form moves the string in; wide() builds its view from the member on every call, so a
// moved FormatArg still points at its own text.
FormatArg FormatArg::WideText(std::wstring text) {
    FormatArg a;
    a.m_kind = Kind::kWide;
    a.m_owned = true;
    a.m_wideOwned = std::move(text);
    return a;
}

// A null pointer is marked as null text, so %s prints "(null)" without reading through it.
FormatArg FormatArg::WideText(const wchar_t* text) {
    if (!text) {
        FormatArg a;
        a.m_kind = Kind::kWide;
        a.m_nullText = true;
        return a;
    }
    return WideText(std::wstring_view(text));
}

FormatArg FormatArg::NarrowText(std::string_view text) {
    FormatArg a;
    a.m_kind = Kind::kNarrow;
    a.m_narrowView = text;
    return a;
}

FormatArg FormatArg::NarrowText(std::string text) {
    FormatArg a;
    a.m_kind = Kind::kNarrow;
    a.m_owned = true;
    a.m_narrowOwned = std::move(text);
    return a;
}

FormatArg FormatArg::NarrowText(const char* text) {
    if (!text) {
        FormatArg a;
        a.m_kind = Kind::kNarrow;
        a.m_nullText = true;
        return a;
    }
    return NarrowText(std::string_view(text));
}

// m_owned picks whichever member holds the text; only one of the view and owned members is set by
// a factory.
std::wstring_view FormatArg::wide() const {
    return m_owned ? std::wstring_view(m_wideOwned) : m_wideView;
}

std::string_view FormatArg::narrow() const {
    return m_owned ? std::string_view(m_narrowOwned) : m_narrowView;
}

FormatArg ToFormatArg(const wchar_t* s) {
    return FormatArg::WideText(s);
}
FormatArg ToFormatArg(const char* s) {
    return FormatArg::NarrowText(s);
}
// Passes a view, not a copy: a temporary std::string argument stays alive only until the end of
// the full expression containing the call.
FormatArg ToFormatArg(const std::wstring& s) {
    return FormatArg::WideText(std::wstring_view(s));
}
FormatArg ToFormatArg(const std::string& s) {
    return FormatArg::NarrowText(std::string_view(s));
}
FormatArg ToFormatArg(std::wstring_view s) {
    return FormatArg::WideText(s);
}
FormatArg ToFormatArg(std::string_view s) {
    return FormatArg::NarrowText(s);
}
// UTF-16 text is converted through FromUtf16 before it becomes a wide argument.
FormatArg ToFormatArg(const std::u16string& s) {
    return FormatArg::WideText(FromUtf16(s));
}
FormatArg ToFormatArg(const void* p) {
    return FormatArg::Pointer(p);
}
// nullptr is a pointer argument, not null text: %p prints zeros and %s prints "(null)" through the
// pointer case.
FormatArg ToFormatArg(std::nullptr_t) {
    return FormatArg::Pointer(nullptr);
}

namespace {

using Kind = FormatArg::Kind;

// Output of one format call in its own character type.
template <typename CharT>
struct Out;

// For wide output, ASCII is widened byte by byte and narrow text is decoded from the ANSI code
// page.
template <>
struct Out<wchar_t> {
    std::wstring s;
    static std::wstring FromAscii(const std::string& a) { return std::wstring(a.begin(), a.end()); }
    static std::wstring FromWide(std::wstring_view w) { return std::wstring(w); }
    static std::wstring FromNarrow(std::string_view n) { return FromCodePage(AnsiCp(), n); }
};

// For narrow output, wide text is encoded into the ANSI code page and narrow text is copied
// unchanged.
template <>
struct Out<char> {
    std::string s;
    static std::string FromAscii(const std::string& a) { return a; }
    static std::string FromWide(std::wstring_view w) { return ToCodePage(AnsiCp(), w); }
    static std::string FromNarrow(std::string_view n) { return std::string(n); }
};

struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    int width = 0;
    int precision = -1;  // -1: none
    // With no size prefix, integers are treated as 32-bit int: %d of Signed(0x100000001) prints 1.
    int bits = 32;       // integer size
    int textSize = 0;    // -1 narrow (h), +1 wide (l, w), 0 none
    char conv = 0;
};

// Text up to its first NUL, as a C string would end.
template <typename C>
std::basic_string_view<C> UpToNul(std::basic_string_view<C> v) {
    // A view with no NUL is returned whole.
    const size_t nul = v.find(C(0));
    return nul == std::basic_string_view<C>::npos ? v : v.substr(0, nul);
}

// NaN becomes 0 and values outside the long long range saturate, since casting those directly
// would be undefined behaviour.
long long SaturatingTrunc(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= 9.2233720368547758e18)
        return std::numeric_limits<long long>::max();
    if (v <= -9.2233720368547758e18)
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(v);
}

// The value of an argument for an integer conversion, as 64 raw bits; false for text.
bool IntegerBits(const FormatArg& a, unsigned long long* bits) {
    // Pointers are usable as integers too, by their address value.
    switch (a.kind()) {
        case Kind::kSigned:
            *bits = static_cast<unsigned long long>(a.signedValue());
            return true;
        case Kind::kUnsigned:
            *bits = a.unsignedValue();
            return true;
        case Kind::kFloat:
            *bits = static_cast<unsigned long long>(SaturatingTrunc(a.floatValue()));
            return true;
        case Kind::kPointer:
            *bits = reinterpret_cast<uintptr_t>(a.pointer());
            return true;
        default:
            return false;
    }
}

// Text and pointer arguments cannot feed a floating conversion.
bool FloatValue(const FormatArg& a, double* v) {
    switch (a.kind()) {
        case Kind::kSigned:
            *v = static_cast<double>(a.signedValue());
            return true;
        case Kind::kUnsigned:
            *v = static_cast<double>(a.unsignedValue());
            return true;
        case Kind::kFloat:
            *v = a.floatValue();
            return true;
        default:
            return false;
    }
}

// The attribute lets the compiler check every format passed to Printf against its arguments.
std::string Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    va_copy(ap2, ap);
    // The first call only measures. It consumes ap, which is why the copy ap2 is kept for the real
    // write. A negative count from an encoding error, or zero, leaves the result empty.
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string out;
    if (n > 0) {
        // One extra byte for the NUL that vsnprintf writes; the second resize then drops it.
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, ap2);
        out.resize(static_cast<size_t>(n));
    }
    va_end(ap2);
    return out;
}

// The flags/width/precision part of a C format for snprintf ("%-08.3").
std::string CPrefix(const Spec& spec, bool withPrecision) {
    // Flags are rebuilt in a fixed order whatever order the format had them in; a zero width is
    // left out.
    std::string f = "%";
    if (spec.left)
        f += '-';
    if (spec.plus)
        f += '+';
    if (spec.space)
        f += ' ';
    if (spec.alt)
        f += '#';
    if (spec.zero)
        f += '0';
    if (spec.width > 0)
        f += std::to_string(spec.width);
    if (withPrecision && spec.precision >= 0)
        f += "." + std::to_string(spec.precision);
    return f;
}

// The raw bits are first cut to spec.bits and then always printed with an "ll" format, so one path
// serves every size: %hhd of 255 prints -1, and %hx of 0x12345 prints 2345.
std::string FormatInteger(const Spec& spec, unsigned long long raw) {
    const bool isSigned = spec.conv == 'd' || spec.conv == 'i';
    std::string f = CPrefix(spec, true) + "ll" + spec.conv;
    if (isSigned) {
        long long v;
        switch (spec.bits) {
            case 8:
                v = static_cast<int8_t>(raw);
                break;
            case 16:
                v = static_cast<int16_t>(raw);
                break;
            case 32:
                v = static_cast<int32_t>(raw);
                break;
            default:
                v = static_cast<long long>(raw);
                break;
        }
        return Printf(f.c_str(), v);
    }
    unsigned long long v = raw;
    // The mask is skipped for 64 bits because shifting by 64 is undefined.
    if (spec.bits < 64)
        v &= (1ull << spec.bits) - 1;
    return Printf(f.c_str(), v);
}

template <typename CharT>
class Formatter {
public:
    using StrView = std::basic_string_view<CharT>;
    using Str = std::basic_string<CharT>;

    // limit: the most characters of the text that are made; the rest is never built.
    Formatter(const FormatArg* args, size_t count, size_t limit)
        : m_args(args), m_count(count), m_limit(limit) {}

    // Alternates between copying the literal text up to the next '%' and handling one directive.
    // It stops early once the output reaches the limit, so the rest of the format is never
    // processed.
    Str Run(StrView fmt) {
        size_t i = 0;
        while (i < fmt.size() && m_out.s.size() < m_limit) {
            const size_t pct = fmt.find(CharT('%'), i);
            if (pct == StrView::npos) {
                Put(fmt.substr(i));
                break;
            }
            Put(fmt.substr(i, pct - i));
            i = Directive(fmt, pct);
        }
        // The output is moved out and m_next is never reset, so each Formatter serves a single
        // Run.
        return std::move(m_out.s);
    }

private:
    // Returns null once the arguments run out; handlers then print nothing.
    const FormatArg* NextArg() { return m_next < m_count ? &m_args[m_next++] : nullptr; }

    // An integer taken from the argument list for '*'.
    int StarValue() {
        const FormatArg* a = NextArg();
        unsigned long long bits = 0;
        if (!a || !IntegerBits(*a, &bits))
            return 0;
        // Only the low 32 bits count, read as signed: Unsigned(0xFFFFFFFF) gives -1, which means
        // width 1, left-justified.
        return static_cast<int32_t>(bits);
    }

    static bool IsDigit(CharT c) { return c >= CharT('0') && c <= CharT('9'); }

    static int ReadNumber(StrView fmt, size_t* i) {
        long long n = 0;
        while (*i < fmt.size() && IsDigit(fmt[*i])) {
            // Digits after the cap are still consumed but no longer change n, so a width or
            // precision never passes 999999999 and cannot overflow int.
            if (n < 100000000)
                n = n * 10 + (fmt[*i] - CharT('0'));
            ++*i;
        }
        return static_cast<int>(n);
    }

    // Handles the directive at fmt[start] == '%'; returns the index after it.
    size_t Directive(StrView fmt, size_t start) {
        // Flags may repeat and come in any order; the first other character ends them.
        size_t i = start + 1;
        Spec spec;
        for (; i < fmt.size(); ++i) {
            const CharT c = fmt[i];
            if (c == CharT('-')) {
                spec.left = true;
            } else if (c == CharT('+')) {
                spec.plus = true;
            } else if (c == CharT(' ')) {
                spec.space = true;
            } else if (c == CharT('#')) {
                spec.alt = true;
            } else if (c == CharT('0')) {
                spec.zero = true;
            } else {
                break;
            }
        }
        if (i < fmt.size() && fmt[i] == CharT('*')) {
            ++i;
            const int w = StarValue();
            // As in C, a negative '*' width means left-justify at its magnitude; INT_MIN cannot be
            // negated and becomes width 0.
            if (w < 0) {
                spec.left = true;
                spec.width = w == std::numeric_limits<int>::min() ? 0 : -w;
            } else {
                spec.width = w;
            }
        } else {
            spec.width = ReadNumber(fmt, &i);
        }
        if (i < fmt.size() && fmt[i] == CharT('.')) {
            ++i;
            if (i < fmt.size() && fmt[i] == CharT('*')) {
                ++i;
                const int p = StarValue();
                // A negative '*' precision counts as no precision.
                spec.precision = p < 0 ? -1 : p;
            } else {
                spec.precision = ReadNumber(fmt, &i);
            }
        }
        // Size prefixes, Windows meanings.
        if (i < fmt.size()) {
            const CharT c = fmt[i];
            auto at = [&](size_t k, char ch) { return k < fmt.size() && fmt[k] == CharT(ch); };
            // h means 16-bit integers and narrow text; hh means 8-bit integers.
            if (c == CharT('h')) {
                spec.textSize = -1;
                spec.bits = 16;
                ++i;
                if (at(i, 'h')) {
                    spec.bits = 8;
                    ++i;
                }
            } else if (c == CharT('l')) {
                // l means 32-bit integers, the Windows size of long, and wide text; ll means
                // 64-bit integers.
                spec.textSize = 1;
                spec.bits = 32;
                ++i;
                if (at(i, 'l')) {
                    spec.bits = 64;
                    ++i;
                }
            } else if (c == CharT('w')) {
                // w only selects wide text and leaves the integer size alone.
                spec.textSize = 1;
                ++i;
            } else if (c == CharT('L') || c == CharT('q')) {
                // L and q are read as 64-bit integer sizes; a floating conversion ignores them and
                // still prints a double.
                spec.bits = 64;
                ++i;
            } else if (c == CharT('z') || c == CharT('j') || c == CharT('t')) {
                spec.bits = 64;
                ++i;
            } else if (c == CharT('I')) {
                ++i;
                if (at(i, '6') && at(i + 1, '4')) {
                    spec.bits = 64;
                    i += 2;
                } else if (at(i, '3') && at(i + 1, '2')) {
                    spec.bits = 32;
                    i += 2;
                } else {
                    spec.bits = 64;
                }
            }
        }
        // A format ending inside a directive, such as "abc%-5", prints "%-5" literally.
        if (i >= fmt.size()) {
            // A directive cut off by the end of the format is copied as written.
            Put(fmt.substr(start));
            return fmt.size();
        }
        const CharT conv = fmt[i];
        const size_t end = i + 1;
        // "%%" prints one '%' whatever flags or width came before it, and takes no argument.
        if (conv == CharT('%')) {
            Put(StrView(&fmt[i], 1));
            return end;
        }
        // A control character, space or non-ASCII character in the conversion position makes the
        // whole directive print literally, without consuming an argument.
        if (conv < CharT(0x21) || conv > CharT(0x7E)) {
            Put(fmt.substr(start, end - start));
            return end;
        }
        spec.conv = static_cast<char>(conv);
        switch (spec.conv) {
            case 'd':
            case 'i':
            case 'u':
            case 'o':
            case 'x':
            case 'X':
                Integer(spec);
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                Floating(spec);
                break;
            case 'c':
            case 'C':
                Character(spec);
                break;
            case 's':
            case 'S':
                Text(spec);
                break;
            case 'p':
                PointerValue(spec);
                break;
            case 'n':
                // It still takes its slot, so the arguments for later directives stay aligned.
                NextArg();  // never writes through an argument
                break;
            default:
                // An unknown conversion such as %y is printed literally and takes no argument.
                Put(fmt.substr(start, end - start));
                break;
        }
        return end;
    }

    // A text argument here prints nothing but is still consumed.
    void Integer(const Spec& spec) {
        const FormatArg* a = NextArg();
        unsigned long long bits = 0;
        if (!a || !IntegerBits(*a, &bits))
            return;
        // snprintf has already applied width and flags, so Pad is not used.
        Put(Out<CharT>::FromAscii(FormatInteger(spec, bits)));
    }

    void Floating(const Spec& spec) {
        const FormatArg* a = NextArg();
        double v = 0;
        if (!a || !FloatValue(*a, &v))
            return;
        // Only flags, width, precision and the conversion letter reach snprintf; size prefixes are
        // dropped.
        const std::string f = CPrefix(spec, true) + spec.conv;
        Put(Out<CharT>::FromAscii(Printf(f.c_str(), v)));
    }

    void PointerValue(const Spec& spec) {
        const FormatArg* a = NextArg();
        unsigned long long bits = 0;
        if (!a || !IntegerBits(*a, &bits))
            return;
        // Windows prints a pointer as zero-padded upper-case hexadecimal of pointer width.
        const std::string digits = Printf("%0*llX", static_cast<int>(sizeof(void*) * 2), bits);
        // Pad handles only width and '-', so the 0, + and # flags have no effect on %p.
        Pad(Out<CharT>::FromAscii(digits), spec);
    }

    // Whether the specifier asks for wide text in this format (Windows rules).
    bool WantsWide(const Spec& spec) const {
        // An explicit h, l or w wins. Otherwise the text is wide when the format's character type
        // and the letter's case disagree: in a wide format %c is wide and %C narrow, and in a
        // narrow format the reverse.
        if (spec.textSize != 0)
            return spec.textSize > 0;
        const bool upper = spec.conv == 'S' || spec.conv == 'C';
        const bool wideFormat = std::is_same_v<CharT, wchar_t>;
        return wideFormat != upper;
    }

    // Text arguments give their first code unit, so a multi-byte narrow character is cut to its
    // first byte. Integers give their low 32 bits as wchar_t or their low byte, depending on
    // WantsWide.
    void Character(const Spec& spec) {
        const FormatArg* a = NextArg();
        if (!a)
            return;
        Str ch;
        unsigned long long bits = 0;
        if (a->kind() == Kind::kWide) {
            const auto text = a->wide();
            if (!text.empty())
                ch = Out<CharT>::FromWide(text.substr(0, 1));
        } else if (a->kind() == Kind::kNarrow) {
            const auto text = a->narrow();
            if (!text.empty())
                ch = Out<CharT>::FromNarrow(text.substr(0, 1));
        } else if (IntegerBits(*a, &bits)) {
            if (WantsWide(spec)) {
                const auto w = static_cast<wchar_t>(static_cast<uint32_t>(bits));
                ch = Out<CharT>::FromWide(std::wstring_view(&w, 1));
            } else {
                const char c = static_cast<char>(bits & 0xFF);
                ch = Out<CharT>::FromNarrow(std::string_view(&c, 1));
            }
        }
        // A NUL character ends a C string: it contributes nothing.
        ch = Str(UpToNul(StrView(ch)));
        // Precision has no meaning for %c and is cleared before padding.
        Spec noPrecision = spec;
        noPrecision.precision = -1;
        Pad(ch, noPrecision);
    }

    // The argument's own kind, not %s or %S, decides how text is converted. Numbers print in
    // decimal, floats with %g, and pointers in hex.
    void Text(const Spec& spec) {
        const FormatArg* a = NextArg();
        if (!a)
            return;
        // Precision cuts the source text before conversion, counting its code units or bytes: %.3s
        // of "abcdef" prints "abc".
        const size_t limit = spec.precision >= 0 ? static_cast<size_t>(spec.precision) : Str::npos;
        Spec noPrecision = spec;
        noPrecision.precision = -1;
        if constexpr (std::is_same_v<CharT, wchar_t>) {
            // Wide text into a wide format goes in as it is, without a copy of its own.
            if (a->kind() == Kind::kWide && !a->isNullText()) {
                Pad(UpToNul(a->wide()).substr(0, limit), noPrecision);
                return;
            }
        }
        Str text;
        switch (a->kind()) {
            case Kind::kWide:
                // Null text prints "(null)" in full, regardless of precision.
                text = a->isNullText() ? Out<CharT>::FromAscii("(null)")
                                       : Out<CharT>::FromWide(UpToNul(a->wide()).substr(0, limit));
                break;
            case Kind::kNarrow:
                text = a->isNullText()
                           ? Out<CharT>::FromAscii("(null)")
                           : Out<CharT>::FromNarrow(UpToNul(a->narrow()).substr(0, limit));
                break;
            case Kind::kSigned:
                text = Out<CharT>::FromAscii(std::to_string(a->signedValue()));
                break;
            case Kind::kUnsigned:
                text = Out<CharT>::FromAscii(std::to_string(a->unsignedValue()));
                break;
            case Kind::kFloat:
                text = Out<CharT>::FromAscii(Printf("%g", a->floatValue()));
                break;
            case Kind::kPointer:
                text = a->pointer() ? Out<CharT>::FromAscii(
                                          Printf("%0*llX", static_cast<int>(sizeof(void*) * 2),
                                                 static_cast<unsigned long long>(
                                                     reinterpret_cast<uintptr_t>(a->pointer()))))
                                    : Out<CharT>::FromAscii("(null)");
                break;
            case Kind::kNone:
                break;
        }
        // Precision has already been applied to the text, so only width and '-' remain for Pad.
        Pad(text, noPrecision);
    }

    // Appends text padded with blanks to the field width.
    void Pad(StrView text, const Spec& spec) {
        // Width counts output code units, not displayed characters.
        const size_t width = spec.width > 0 ? static_cast<size_t>(spec.width) : 0;
        const size_t fill = text.size() < width ? width - text.size() : 0;
        if (!spec.left)
            PutBlanks(fill);
        Put(text);
        if (spec.left)
            PutBlanks(fill);
    }

    // Appends up to the limit.
    void Put(StrView text) {
        // Text past the limit is cut off at whatever code unit the limit falls on.
        if (m_out.s.size() < m_limit)
            m_out.s.append(text.substr(0, m_limit - m_out.s.size()));
    }
    void PutBlanks(size_t count) {
        if (m_out.s.size() < m_limit)
            m_out.s.append(std::min(count, m_limit - m_out.s.size()), CharT(' '));
    }

    const FormatArg* m_args;
    size_t m_count;
    size_t m_limit;
    size_t m_next = 0;
    Out<CharT> m_out;
};

}  // namespace

namespace detail {

// The result holds at most limit characters; a null format gives an empty string.
std::wstring FormatWideArgs(const wchar_t* fmt, const FormatArg* args, std::size_t count,
                            std::size_t limit) {
    if (!fmt)
        return std::wstring();
    return Formatter<wchar_t>(args, count, limit).Run(std::wstring_view(fmt));
}

std::string FormatNarrowArgs(const char* fmt, const FormatArg* args, std::size_t count) {
    if (!fmt)
        return std::string();
    // Narrow output has no limit: npos is passed as the cap.
    return Formatter<char>(args, count, std::string::npos).Run(std::string_view(fmt));
}

}  // namespace detail
}  // namespace plat
