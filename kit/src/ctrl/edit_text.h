// Positions in an edit's text: code units (UTF-16 units where wchar_t is 16 bits), moved a
// whole character at a time so that a surrogate pair or a CR LF is never split; the words
// Ctrl+Left/Right and a double click go by; the UTF-16 units a length limit counts.
#pragma once

#include <vector>

#include "kit/sstring.h"

namespace SOUI {
namespace edit_text {

constexpr bool IsHighSurrogate(wchar_t ch) {
    return ch >= 0xD800 && ch <= 0xDBFF;
}
constexpr bool IsLowSurrogate(wchar_t ch) {
    return ch >= 0xDC00 && ch <= 0xDFFF;
}

// The position after / before the character at pos, clamped to the text.
int NextPos(const SStringW& text, int pos);
int PrevPos(const SStringW& text, int pos);
// The position clamped to the text and moved back out of a pair it would split.
int Snap(const SStringW& text, int pos);
// Every position between characters, 0 and the length included.
std::vector<int> Boundaries(const SStringW& text);

// Ctrl+Right: past the word (or the run of punctuation) at pos, then past the blanks after
// it. Ctrl+Left: back over blanks, then to the start of the word before them.
int WordRight(const SStringW& text, int pos);
int WordLeft(const SStringW& text, int pos);
// The run of word characters, punctuation or blanks at pos (the one before pos at the end).
void WordAt(const SStringW& text, int pos, int* start, int* end);

// UTF-16 units of text[from, to): a character above U+FFFF held in one wchar_t counts 2.
int Utf16Units(const SStringW& text, int from, int to);
int Utf16Units(const SStringW& text);
// Characters of text[from, to), a surrogate pair counting one.
int CodePoints(const SStringW& text, int from, int to);
// The longest start of text within `units` UTF-16 units that splits no pair.
SStringW LeftUnits(const SStringW& text, int units);

// What a paste puts in: control characters dropped (CR and LF kept when multiLine), digits
// only when digitsOnly, and surrogates that are not part of a pair dropped.
SStringW FilterPasted(const SStringW& text, bool multiLine, bool digitsOnly);

}  // namespace edit_text
}  // namespace SOUI
