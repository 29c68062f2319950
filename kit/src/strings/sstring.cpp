// SStringW / SStringA operations.
#include "kit/sstring.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "char_rules.h"
#include "platform/text.h"

namespace SOUI {

namespace {

template <typename T>
using Traits = std::char_traits<T>;

// Length of text, at most max characters, stopping at the first NUL.
template <typename T>
size_t BoundedLength(const T* text, size_t max) {
    // Reads at most max units, so text needs no NUL when its buffer holds max units.
    size_t n = 0;
    while (n < max && text[n] != T(0)) {
        ++n;
    }
    return n;
}

// Compares units as unsigned, so units above 0x7F sort after ASCII, and folding lowers only A to
// Z; on a common prefix the shorter text sorts first, e.g. "ab" against "abc" gives -1. The result
// is only -1, 0 or 1.
template <typename T>
int CompareUnits(const T* a, size_t na, const T* b, size_t nb, bool foldAscii) {
    using U = std::make_unsigned_t<T>;
    const size_t n = std::min(na, nb);
    for (size_t i = 0; i < n; ++i) {
        T ca = a[i];
        T cb = b[i];
        if (foldAscii) {
            ca = detail::AsciiLower(ca);
            cb = detail::AsciiLower(cb);
        }
        if (ca != cb) {
            return static_cast<U>(ca) < static_cast<U>(cb) ? -1 : 1;
        }
    }
    if (na == nb) {
        return 0;
    }
    return na < nb ? -1 : 1;
}

// The integer readers look at ASCII only, so bytes may be widened one by one.
std::wstring_view AsWide(const std::wstring& s) {
    return s;
}

// Each char is widened by itself, which is enough for the ASCII digits and signs the integer
// readers look at.
std::wstring AsWide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// Clamped [first, first + count) of a text of length len.
void ClampRange(int len, int64_t first, int64_t count, size_t& pos, size_t& n) {
    // Works in 64 bits so first + count cannot overflow int; e.g. len 5, first 3, count 10 gives
    // pos 3, n 2, and first 9 gives pos 5, n 0.
    first = std::clamp<int64_t>(first, 0, len);
    count = std::clamp<int64_t>(count, 0, len - first);
    pos = static_cast<size_t>(first);
    n = static_cast<size_t>(count);
}

}  // namespace

template <typename T>
SStringT<T>::SStringT(const T* text) {
    // A null pointer gives an empty string.
    if (text != nullptr) {
        str_.assign(text, Traits<T>::length(text));
    }
}

template <typename T>
SStringT<T>::SStringT(const T* text, int count) {
    // Stops at the first NUL inside count, e.g. ("ab\0cd", 5) keeps "ab"; null or count of 0 or
    // less gives empty.
    if (text != nullptr && count > 0) {
        str_.assign(text, BoundedLength(text, static_cast<size_t>(count)));
    }
}

// Copies up to the first embedded NUL; when find returns npos the whole text is copied.
template <typename T>
SStringT<T>::SStringT(const StdString& text) : str_(text, 0, text.find(T(0))) {}

template <typename T>
SStringT<T>::SStringT(StdString&& text) : str_(std::move(text)) {
    // Same cut as the copying constructor, so a moved string with an embedded NUL is truncated
    // there.
    const size_t nul = str_.find(T(0));
    if (nul != StdString::npos)
        str_.resize(nul);
}

template <typename T>
SStringT<T>::SStringT(T ch, int repeat) {
    // A NUL character or a repeat of 0 or less gives an empty string, so these constructors never
    // store a NUL unit.
    if (ch != T(0) && repeat > 0) {
        str_.assign(static_cast<size_t>(repeat), ch);
    }
}

template <typename T>
T SStringT<T>::GetAt(int index) const {
    // Out-of-range indexes return NUL instead of failing.
    if (index < 0 || index >= GetLength()) {
        return T(0);
    }
    return str_[static_cast<size_t>(index)];
}

template <typename T>
SStringT<T>& SStringT<T>::operator+=(const SStringT& other) {
    str_ += other.str_;
    return *this;
}

template <typename T>
SStringT<T>& SStringT<T>::operator+=(const T* text) {
    if (text != nullptr) {
        str_.append(text, Traits<T>::length(text));
    }
    return *this;
}

template <typename T>
SStringT<T>& SStringT<T>::operator+=(T ch) {
    // Appending NUL is ignored, so no NUL unit enters the text.
    if (ch != T(0)) {
        str_ += ch;
    }
    return *this;
}

template <typename T>
int SStringT<T>::Compare(const T* text) const {
    // A null argument is compared as empty by pointing at this string's own terminator, whose
    // length is 0.
    const T* other = text != nullptr ? text : str_.c_str() + str_.size();
    return CompareUnits(str_.data(), str_.size(), other, Traits<T>::length(other), false);
}

template <typename T>
int SStringT<T>::CompareNoCase(const T* text) const {
    const T* other = text != nullptr ? text : str_.c_str() + str_.size();
    // Only ASCII letters are folded; other units must match exactly.
    return CompareUnits(str_.data(), str_.size(), other, Traits<T>::length(other), true);
}

template <typename T>
int SStringT<T>::Find(const T* sub, int start) const {
    // start may equal the length, where only an empty sub can match; null sub or start outside [0,
    // length] gives -1.
    if (sub == nullptr || start < 0 || start > GetLength()) {
        return -1;
    }
    const size_t pos = str_.find(sub, static_cast<size_t>(start));
    return pos == StdString::npos ? -1 : static_cast<int>(pos);
}

template <typename T>
int SStringT<T>::Find(T ch, int start) const {
    // For a single unit start must be below the length, since nothing can match at the end.
    if (start < 0 || start >= GetLength()) {
        return -1;
    }
    const size_t pos = str_.find(ch, static_cast<size_t>(start));
    return pos == StdString::npos ? -1 : static_cast<int>(pos);
}

template <typename T>
int SStringT<T>::ReverseFind(T ch) const {
    const size_t pos = str_.rfind(ch);
    return pos == StdString::npos ? -1 : static_cast<int>(pos);
}

template <typename T>
SStringT<T> SStringT<T>::Mid(int first) const {
    // Passing the whole length as count lets ClampRange cut it to the rest of the text.
    return Mid(first, GetLength());
}

template <typename T>
SStringT<T> SStringT<T>::Mid(int first, int count) const {
    size_t pos = 0;
    size_t n = 0;
    ClampRange(GetLength(), first, count, pos, n);
    return SStringT(str_.substr(pos, n));
}

template <typename T>
SStringT<T> SStringT<T>::Left(int count) const {
    return Mid(0, count);
}

template <typename T>
SStringT<T> SStringT<T>::Right(int count) const {
    // The count is clamped first, e.g. Right(3) of "hello" is Mid(2, 3) = "llo" and Right(9) is
    // the whole text.
    const int n = std::clamp(count, 0, GetLength());
    return Mid(GetLength() - n, n);
}

template <typename T>
int SStringT<T>::Replace(const T* oldText, const T* newText) {
    // An empty pattern would match at every position, so it replaces nothing and returns 0.
    if (oldText == nullptr || *oldText == T(0)) {
        return 0;
    }
    const size_t oldLen = Traits<T>::length(oldText);
    // A null replacement deletes each match.
    const StdString repl = newText != nullptr ? StdString(newText) : StdString();
    StdString out;
    int count = 0;
    size_t from = 0;
    // Scanning resumes after each match, so matches do not overlap and inserted text is never
    // rescanned, e.g. "aaa" with "aa" to "b" gives "ba" and count 1.
    for (size_t pos = str_.find(oldText, 0, oldLen); pos != StdString::npos;
         pos = str_.find(oldText, from, oldLen)) {
        out.append(str_, from, pos - from);
        out += repl;
        from = pos + oldLen;
        ++count;
    }
    // The tail after the last match is appended; with no match str_ is left untouched.
    if (count > 0) {
        out.append(str_, from, StdString::npos);
        str_.swap(out);
    }
    return count;
}

template <typename T>
int SStringT<T>::Replace(T oldCh, T newCh) {
    if (oldCh == T(0)) {
        return 0;
    }
    // The count is taken before changing the text and covers every occurrence.
    const int count = static_cast<int>(std::count(str_.begin(), str_.end(), oldCh));
    if (newCh == T(0)) {
        // Replacing with NUL truncates at the first occurrence instead, keeping the text free of
        // NUL, yet still returns the full count, e.g. "a,b,c" with ',' to NUL gives "a" and
        // returns 2.
        str_.erase(std::min(str_.find(oldCh), str_.size()));
    } else {
        std::replace(str_.begin(), str_.end(), oldCh, newCh);
    }
    return count;
}

template <typename T>
SStringT<T>& SStringT<T>::TrimLeft() {
    // Only ASCII white space is removed.
    const auto it = std::find_if_not(str_.begin(), str_.end(), detail::IsAsciiSpace<T>);
    str_.erase(str_.begin(), it);
    return *this;
}

template <typename T>
SStringT<T>& SStringT<T>::TrimRight() {
    const auto it = std::find_if_not(str_.rbegin(), str_.rend(), detail::IsAsciiSpace<T>);
    // base() of the reverse iterator points just past the last non-space unit, so erasing from
    // there removes only the trailing run.
    str_.erase(it.base(), str_.end());
    return *this;
}

template <typename T>
SStringT<T>& SStringT<T>::Trim() {
    // Trims the right end first, then the left.
    return TrimRight().TrimLeft();
}

template <typename T>
SStringT<T>& SStringT<T>::TrimLeft(T ch) {
    // When every unit is ch, find returns npos and min turns it into the size, so the whole text
    // is erased.
    str_.erase(0, std::min(str_.find_first_not_of(ch), str_.size()));
    return *this;
}

template <typename T>
SStringT<T>& SStringT<T>::TrimRight(T ch) {
    const size_t last = str_.find_last_not_of(ch);
    // When every unit is ch, erase(0) empties the string.
    str_.erase(last == StdString::npos ? 0 : last + 1);
    return *this;
}

template <typename T>
SStringT<T>& SStringT<T>::Trim(T ch) {
    return TrimRight(ch).TrimLeft(ch);
}

template <typename T>
SStringT<T>& SStringT<T>::MakeLower() {
    // Lowers only A to Z; other units are unchanged.
    std::transform(str_.begin(), str_.end(), str_.begin(), detail::AsciiLower<T>);
    return *this;
}

template <typename T>
int SStringT<T>::ToInt() const {
    // Both widths are parsed by the wide platform reader; char text is widened first.
    return plat::WToI(AsWide(str_));
}

template <typename T>
bool SStringT<T>::ToIntHexOrDec(int& out) const {
    return plat::ParseIntHexOrDec(AsWide(str_), &out);
}

// Only these two widths are instantiated, so other units can use SStringT only for wchar_t and
// char.
template class SStringT<wchar_t>;
template class SStringT<char>;

}  // namespace SOUI
