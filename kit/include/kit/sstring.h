// The kit's strings: SStringW (wchar_t) and SStringA (char).
//
// A value type over std::basic_string. Copies are independent, so strings may
// be copied on several threads at once. A string never holds a NUL character:
// every construction, assignment and append stops at the first NUL of its input.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

namespace SOUI {

template <typename T>
class SStringT {
public:
    using StdString = std::basic_string<T>;

    SStringT() = default;
    SStringT(const T* text);                  // up to the first NUL; null gives ""
    SStringT(const T* text, int count);       // at most count characters
    SStringT(const StdString& text);          // up to the first NUL
    SStringT(StdString&& text);               // takes the text's buffer; up to the first NUL
    explicit SStringT(T ch, int repeat = 1);  // repeat copies of ch
    SStringT& operator=(const T* text) { return *this = SStringT(text); }
    SStringT& operator=(const StdString& text) { return *this = SStringT(text); }
    SStringT& operator=(StdString&& text) { return *this = SStringT(std::move(text)); }
    SStringT& operator=(T ch) { return *this = SStringT(ch); }

    // Access
    int GetLength() const { return static_cast<int>(str_.size()); }
    bool IsEmpty() const { return str_.empty(); }
    void Empty() { str_.clear(); }
    // Character at index; 0 when the index is outside the text.
    T GetAt(int index) const;
    T operator[](int index) const { return GetAt(index); }
    const T* c_str() const { return str_.c_str(); }
    operator const T*() const { return str_.c_str(); }
    const StdString& str() const { return str_; }

    // Concatenation
    SStringT& operator+=(const SStringT& other);
    SStringT& operator+=(const T* text);
    SStringT& operator+=(const StdString& text) { return *this += SStringT(text); }
    SStringT& operator+=(T ch);

    // Comparison: Compare is exact; CompareNoCase folds ASCII letters only.
    // Both return <0, 0 or >0, ordering by unsigned code unit.
    int Compare(const T* text) const;
    int CompareNoCase(const T* text) const;

    // Search. Positions are code units; -1 when absent or when start is out of
    // range (start may equal the length for an empty needle).
    int Find(const T* sub, int start = 0) const;
    int Find(T ch, int start = 0) const;
    int ReverseFind(T ch) const;

    // Parts, clamped to the text: a negative start or count counts as 0.
    SStringT Mid(int first) const;
    SStringT Mid(int first, int count) const;
    SStringT Left(int count) const;
    SStringT Right(int count) const;

    // Replaces every occurrence, left to right without overlap; returns the
    // count. An empty or null old text replaces nothing. Replacing a
    // character with NUL ends the text at its first occurrence.
    int Replace(const T* oldText, const T* newText);
    int Replace(T oldCh, T newCh);

    // Trim() and friends remove ASCII white space (blank, tab, CR, LF, VT,
    // FF); Trim(ch) and friends remove only ch.
    SStringT& Trim();
    SStringT& TrimLeft();
    SStringT& TrimRight();
    SStringT& Trim(T ch);
    SStringT& TrimLeft(T ch);
    SStringT& TrimRight(T ch);

    // A-Z only, as _wcslwr in the C locale.
    SStringT& MakeLower();

    // Integer reading.
    // ToInt: the _wtoi rules: leading white space, an optional sign, digits up
    // to the first non-digit; no digits give 0; out of range saturates.
    int ToInt() const;
    // ToIntHexOrDec: decimal, or hexadecimal after "0x"/"0X" (the rules of
    // StrToIntExW with STIF_SUPPORT_HEX). False (and out = 0) when no digit
    // follows; values wrap to 32 bits.
    bool ToIntHexOrDec(int& out) const;

    // Formatting with the Windows rules: in a wide format %s takes wide text and
    // %S narrow text; in a narrow format the other way round. String arguments
    // may be SStringW/SStringA, std::wstring/std::string or C strings.
    template <typename... Args>
    SStringT& Format(const T* format, const Args&... args);
    template <typename... Args>
    SStringT& AppendFormat(const T* format, const Args&... args);

    // Comparison operators (exact). Overloads for C strings keep the built-in
    // pointer comparison out of the way.
    friend bool operator==(const SStringT& a, const SStringT& b) { return a.str_ == b.str_; }
    friend bool operator==(const SStringT& a, const T* b) { return a.Compare(b) == 0; }
    friend bool operator==(const T* a, const SStringT& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const SStringT& a, const SStringT& b) { return !(a == b); }
    friend bool operator!=(const SStringT& a, const T* b) { return !(a == b); }
    friend bool operator!=(const T* a, const SStringT& b) { return !(a == b); }
    friend bool operator<(const SStringT& a, const SStringT& b) { return a.Compare(b) < 0; }
    friend bool operator<(const SStringT& a, const T* b) { return a.Compare(b) < 0; }
    friend bool operator<(const T* a, const SStringT& b) { return b.Compare(a) > 0; }
    friend bool operator>(const SStringT& a, const SStringT& b) { return b < a; }
    friend bool operator>(const SStringT& a, const T* b) { return b < a; }
    friend bool operator>(const T* a, const SStringT& b) { return b < a; }
    friend bool operator<=(const SStringT& a, const SStringT& b) { return !(b < a); }
    friend bool operator<=(const SStringT& a, const T* b) { return !(b < a); }
    friend bool operator<=(const T* a, const SStringT& b) { return !(b < a); }
    friend bool operator>=(const SStringT& a, const SStringT& b) { return !(a < b); }
    friend bool operator>=(const SStringT& a, const T* b) { return !(a < b); }
    friend bool operator>=(const T* a, const SStringT& b) { return !(a < b); }

    friend SStringT operator+(SStringT a, const SStringT& b) { return std::move(a += b); }
    friend SStringT operator+(SStringT a, const T* b) { return std::move(a += b); }
    friend SStringT operator+(const T* a, const SStringT& b) { return SStringT(a) += b; }
    friend SStringT operator+(SStringT a, T b) { return std::move(a += b); }
    friend SStringT operator+(T a, const SStringT& b) { return SStringT(a) += b; }

private:
    StdString str_;
};

extern template class SStringT<wchar_t>;
extern template class SStringT<char>;

using SStringW = SStringT<wchar_t>;
using SStringA = SStringT<char>;

// Quoted, escaped form for diagnostics: printable ASCII as is, other code units
// as \uXXXX (\xXX for SStringA). GoogleTest finds these by name.
void PrintTo(const SStringW& s, std::ostream* os);
void PrintTo(const SStringA& s, std::ostream* os);

}  // namespace SOUI

namespace std {
template <typename T>
struct hash<SOUI::SStringT<T>> {
    size_t operator()(const SOUI::SStringT<T>& s) const noexcept {
        return hash<basic_string_view<T>>()(basic_string_view<T>(s.str()));
    }
};
}  // namespace std

#include "kit/sstring_format.h"
