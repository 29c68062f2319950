// Readers of attribute texts.
//
// Integers are decimal, or hexadecimal after "0x". Colours are "#RRGGBB",
// "#RRGGBBAA", "rgb(r,g,b)", "rgba(r,g,b,a)" or "@color/name" (the colour table
// of the UI definition). Texts "@string/name" and "%name%" are entries of the
// string table. Fonts are lists such as "face:微软雅黑,bold:1,size:14",
// "adding:2" (size plus 2), "underline:1,italic:1", applied over a base font.
#pragma once

#include <vector>

#include "kit/render.h"
#include "kit/sstring.h"

namespace SOUI {

bool ParseIntAttr(const SStringW& value, int* out);
bool ParseBoolAttr(const SStringW& value, bool* out);
bool ParseColorAttr(const SStringW& value, Color* out);
// Comma-separated integers (blanks allowed); false when one does not parse.
bool ParseIntList(const SStringW& value, std::vector<int>* out);
// "l,t,r,b".
bool ParseRectAttr(const SStringW& value, CRect* out);
// "w,h".
bool ParseSizeAttr(const SStringW& value, CSize* out);
SFontDesc ParseFontAttr(const SStringW& value, const SFontDesc& base);
// Replaces "@string/name" (the whole text) and "%name%" parts by string-table
// entries; other texts are returned unchanged.
SStringW ResolveStringAttr(const SStringW& value);

}  // namespace SOUI
