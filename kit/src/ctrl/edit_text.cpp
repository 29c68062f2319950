/*
 * Every function first clamps the positions it is given to [0, length], so out-of-range input is
 * never an error. NextPos, PrevPos and Snap are the building blocks. The word moves and WordAt
 * step through those building blocks while KindOf sorts each wchar_t as blank, punctuation or
 * word, so a run stops wherever the kind changes.
 */
#include "ctrl/edit_text.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/text.h"

namespace SOUI {
namespace edit_text {

namespace {

enum class Kind { kBlank, kPunct, kWord };

// NBSP and the ideographic space also count as blanks. In ASCII, letters, digits and underscore
// are word characters and everything else is punctuation. Beyond ASCII only the listed ranges
// count as punctuation, so ideographs, accented letters and each half of a surrogate pair all
// count as word characters.
Kind KindOf(wchar_t ch) {
    if (ch == L' ' || ch == L'\t' || ch == L'\r' || ch == L'\n' || ch == 0xA0 || ch == 0x3000)
        return Kind::kBlank;
    if (ch < 0x80) {
        const bool alnum = (ch >= L'0' && ch <= L'9') || (ch >= L'a' && ch <= L'z') ||
                           (ch >= L'A' && ch <= L'Z') || ch == L'_';
        return alnum ? Kind::kWord : Kind::kPunct;
    }
    // General punctuation, CJK symbols and punctuation, full-width punctuation.
    if ((ch >= 0x2000 && ch <= 0x206F) || (ch >= 0x3001 && ch <= 0x303F) ||
        (ch >= 0xFF01 && ch <= 0xFF0F) || (ch >= 0xFF1A && ch <= 0xFF20) ||
        (ch >= 0xFF3B && ch <= 0xFF40) || (ch >= 0xFF5B && ch <= 0xFF65))
        return Kind::kPunct;
    return Kind::kWord;
}

int Clamp(const SStringW& text, int pos) {
    return std::clamp(pos, 0, text.GetLength());
}

}  // namespace

int NextPos(const SStringW& text, int pos) {
    const int len = text.GetLength();
    pos = Clamp(text, pos);
    if (pos >= len)
        return len;
    const wchar_t ch = text[pos];
    // A high surrogate followed by a low one, or a CR followed by an LF, is stepped over as a
    // single unit. A lone surrogate or a lone CR moves by one.
    if (pos + 1 < len && ((IsHighSurrogate(ch) && IsLowSurrogate(text[pos + 1])) ||
                          (ch == L'\r' && text[pos + 1] == L'\n')))
        return pos + 2;
    return pos + 1;
}

int PrevPos(const SStringW& text, int pos) {
    pos = Clamp(text, pos);
    if (pos <= 0)
        return 0;
    const wchar_t ch = text[pos - 1];
    if (pos >= 2 && ((IsLowSurrogate(ch) && IsHighSurrogate(text[pos - 2])) ||
                     (ch == L'\n' && text[pos - 2] == L'\r')))
        return pos - 2;
    return pos - 1;
}

// Pulls back by at most one place: in "a\r\nb", position 2 (between CR and LF) becomes 1.
int Snap(const SStringW& text, int pos) {
    pos = Clamp(text, pos);
    if (pos > 0 && pos < text.GetLength()) {
        const wchar_t before = text[pos - 1];
        const wchar_t at = text[pos];
        if ((IsHighSurrogate(before) && IsLowSurrogate(at)) || (before == L'\r' && at == L'\n'))
            return pos - 1;
    }
    return pos;
}

std::vector<int> Boundaries(const SStringW& text) {
    std::vector<int> out{0};
    for (int pos = 0; pos < text.GetLength();) {
        pos = NextPos(text, pos);
        out.push_back(pos);
    }
    return out;
}

// In "foo, bar", repeated calls move 0→3→5→8: the comma is a different kind from "foo", so the
// first move stops before it.
int WordRight(const SStringW& text, int pos) {
    const int len = text.GetLength();
    pos = Snap(text, pos);
    if (pos < len && KindOf(text[pos]) != Kind::kBlank) {
        const Kind kind = KindOf(text[pos]);
        while (pos < len && KindOf(text[pos]) == kind)
            pos = NextPos(text, pos);
    }
    while (pos < len && KindOf(text[pos]) == Kind::kBlank)
        pos = NextPos(text, pos);
    return pos;
}

// In "foo, bar", repeated calls move 8→5→3→0, the mirror image of WordRight.
int WordLeft(const SStringW& text, int pos) {
    pos = Snap(text, pos);
    while (pos > 0 && KindOf(text[pos - 1]) == Kind::kBlank)
        pos = PrevPos(text, pos);
    if (pos > 0) {
        const Kind kind = KindOf(text[pos - 1]);
        while (pos > 0 && KindOf(text[pos - 1]) == kind)
            pos = PrevPos(text, pos);
    }
    return pos;
}

// Runs are measured per wchar_t kind while moving by whole characters. In "ab  cd", position 3
// gives the blank run [2,4). At the end of the text the last character's run is used, and empty
// text gives 0..0.
void WordAt(const SStringW& text, int pos, int* start, int* end) {
    const int len = text.GetLength();
    pos = Snap(text, pos);
    if (pos >= len)
        pos = PrevPos(text, len);
    if (len == 0) {
        *start = *end = 0;
        return;
    }
    const Kind kind = KindOf(text[pos]);
    int s = pos;
    while (s > 0 && KindOf(text[s - 1]) == kind)
        s = PrevPos(text, s);
    int e = pos;
    while (e < len && KindOf(text[e]) == kind)
        e = NextPos(text, e);
    *start = s;
    *end = e;
}

int Utf16Units(const SStringW& text, int from, int to) {
    from = Clamp(text, from);
    to = Clamp(text, to);
    // Counts one wchar_t at a time. With a 16-bit wchar_t no value is above 0xFFFF, so the result
    // is simply to - from, or 0 when to ≤ from.
    int units = 0;
    for (int i = from; i < to; ++i) {
        const uint32_t c = static_cast<uint32_t>(text[i]);  // 16-bit on Windows: no pairs to add
        units += c > 0xFFFFu ? 2 : 1;
    }
    return units;
}

int Utf16Units(const SStringW& text) {
    return Utf16Units(text, 0, text.GetLength());
}

int CodePoints(const SStringW& text, int from, int to) {
    // Snapping from keeps a start that falls inside a pair from counting the low half on its own.
    // A high surrogate just before to is counted as one character even though its partner lies
    // outside the range.
    from = Snap(text, from);
    to = Clamp(text, to);
    int count = 0;
    for (int pos = from; pos < to; ++count) {
        const wchar_t ch = text[pos];
        pos += pos + 1 < to && IsHighSurrogate(ch) && IsLowSurrogate(text[pos + 1]) ? 2 : 1;
    }
    return count;
}

SStringW LeftUnits(const SStringW& text, int units) {
    // Negative units are treated as 0; where the cut falls is up to plat::Utf16Prefix.
    return SStringW(
        std::wstring(plat::Utf16Prefix(text.str(), static_cast<size_t>(std::max(0, units)))));
}

// Control characters below 0x20 and DEL are dropped. With multiLine false, "a\tb\r\nc" gives
// "abc"; with multiLine true it gives "ab\r\nc". digitsOnly also drops surrogate pairs, CR and LF.
SStringW FilterPasted(const SStringW& text, bool multiLine, bool digitsOnly) {
    SStringW out;
    const int len = text.GetLength();
    for (int i = 0; i < len; ++i) {
        const wchar_t ch = text[i];
        if (IsHighSurrogate(ch) && i + 1 < len && IsLowSurrogate(text[i + 1])) {
            if (!digitsOnly) {
                out += ch;
                out += text[i + 1];
            }
            ++i;
            continue;
        }
        if (IsHighSurrogate(ch) || IsLowSurrogate(ch))
            continue;
        if (ch == L'\r' || ch == L'\n') {
            if (multiLine && !digitsOnly)
                out += ch;
            continue;
        }
        if (ch < 0x20 || ch == 0x7F)
            continue;
        if (digitsOnly && (ch < L'0' || ch > L'9'))
            continue;
        out += ch;
    }
    return out;
}

}  // namespace edit_text
}  // namespace SOUI
