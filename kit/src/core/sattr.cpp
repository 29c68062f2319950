/*
 * Parses attribute text from layout markup into ints, bools, colours, rects, sizes, int lists and
 * fonts, and resolves string references. ParseRectAttr and ParseSizeAttr are built on
 * ParseIntList, which is built on ParseIntAttr. On a failed parse the int, bool and hex-colour
 * parsers leave *out unchanged, but ParseIntList clears its vector first and can be left partly
 * filled. Lookups of "@color/" and "@string/" references go through the SApplication singleton's
 * UI definitions, and they only resolve when that singleton exists.
 */
#include "kit/sattr.h"

#include "kit/sapplication.h"
#include "platform/text.h"

namespace SOUI {

// Takes whatever plat::ParseIntHexOrDec accepts; the value goes through a local so that *out is
// written only on success.
bool ParseIntAttr(const SStringW& value, int* out) {
    int v = 0;
    if (!plat::ParseIntHexOrDec(value.str(), &v))
        return false;
    *out = v;
    return true;
}

bool ParseBoolAttr(const SStringW& value, bool* out) {
    SStringW v = value;
    v.Trim();
    // Matches true and false case-insensitively after trimming. Any other text must parse as an
    // integer, where nonzero means true: "2" gives true and "yes" fails.
    if (v.CompareNoCase(L"true") == 0) {
        *out = true;
        return true;
    }
    if (v.CompareNoCase(L"false") == 0) {
        *out = false;
        return true;
    }
    int n = 0;
    if (!ParseIntAttr(v, &n))
        return false;
    *out = n != 0;
    return true;
}

namespace {

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// v still holds the leading '#', so n counts only the hex digits: 3 for #RGB, 6 for #RRGGBB, or 8
// for #RRGGBBAA with alpha last.
bool ParseHexColor(const SStringW& v, Color* out) {
    const int n = v.GetLength() - 1;
    if (n != 6 && n != 8 && n != 3)
        return false;
    int digits[8] = {0};
    for (int i = 0; i < n; ++i) {
        digits[i] = HexDigit(v[i + 1]);
        if (digits[i] < 0)
            return false;
    }
    // Each short digit is widened by multiplying by 17, so #F80 gives red 0xFF, green 0x88 and
    // blue 0x00, fully opaque.
    if (n == 3) {
        *out = MakeArgb(0xFF, static_cast<BYTE>(digits[0] * 17), static_cast<BYTE>(digits[1] * 17),
                        static_cast<BYTE>(digits[2] * 17));
        return true;
    }
    // Each pair of digits forms one byte: #11223344 gives red 0x11, green 0x22, blue 0x33 and
    // alpha 0x44, while six digits get alpha 0xFF.
    auto byte = [&](int i) { return static_cast<BYTE>(digits[i] * 16 + digits[i + 1]); };
    *out = MakeArgb(n == 8 ? byte(6) : 0xFF, byte(0), byte(2), byte(4));
    return true;
}

}  // namespace

// Empty text gives an empty list and success. Otherwise each comma-separated part is trimmed and
// parsed; the first part that fails makes the call return false, with the values parsed before it
// left in *out.
bool ParseIntList(const SStringW& value, std::vector<int>* out) {
    out->clear();
    if (value.IsEmpty())
        return true;
    int start = 0;
    while (true) {
        const int comma = value.Find(L',', start);
        SStringW part = comma < 0 ? value.Mid(start) : value.Mid(start, comma - start);
        part.Trim();
        int v = 0;
        if (!ParseIntAttr(part, &v))
            return false;
        out->push_back(v);
        if (comma < 0)
            return true;
        start = comma + 1;
    }
}

bool ParseColorAttr(const SStringW& value, Color* out) {
    SStringW v = value;
    v.Trim();
    if (v.IsEmpty())
        return false;
    if (v[0] == L'#')
        return ParseHexColor(v, out);
    // For "@color/name", only the text after the prefix is looked up; with no application the
    // parse fails.
    if (v.Left(7).CompareNoCase(L"@color/") == 0) {
        SApplication* app = SApplication::getSingletonPtr();
        return app && app->GetUiDef().GetColor(v.Mid(7), out);
    }
    const bool rgba = v.Left(5).CompareNoCase(L"rgba(") == 0;
    if (rgba || v.Left(4).CompareNoCase(L"rgb(") == 0) {
        const int open = v.Find(L'(');
        const int close = v.Find(L')');
        std::vector<int> parts;
        // The text between the first '(' and the first ')' must hold exactly three values for rgb(
        // or four for rgba(, with alpha last. A missing ')' makes close -1, which is below open,
        // so the text is rejected. Each value is cast to BYTE, so 256 becomes 0.
        if (close < open || !ParseIntList(v.Mid(open + 1, close - open - 1), &parts))
            return false;
        if (parts.size() != (rgba ? 4u : 3u))
            return false;
        *out = MakeArgb(rgba ? static_cast<BYTE>(parts[3]) : 0xFF, static_cast<BYTE>(parts[0]),
                        static_cast<BYTE>(parts[1]), static_cast<BYTE>(parts[2]));
        return true;
    }
    return false;
}

bool ParseRectAttr(const SStringW& value, CRect* out) {
    std::vector<int> v;
    if (!ParseIntList(value, &v) || v.size() != 4)
        return false;
    *out = CRect(v[0], v[1], v[2], v[3]);
    return true;
}

bool ParseSizeAttr(const SStringW& value, CSize* out) {
    std::vector<int> v;
    if (!ParseIntList(value, &v) || v.size() != 2)
        return false;
    *out = CSize(v[0], v[1]);
    return true;
}

SFontDesc ParseFontAttr(const SStringW& value, const SFontDesc& base) {
    SFontDesc font = base;
    int start = 0;
    // Walks comma-separated key:value parts. A part with no colon, or with the colon first, is
    // skipped, and so is an unknown key. The numeric keys ignore values that do not parse, so the
    // result is base with only the recognised keys changed.
    while (start <= value.GetLength()) {
        const int comma = value.Find(L',', start);
        SStringW part = comma < 0 ? value.Mid(start) : value.Mid(start, comma - start);
        const int colon = part.Find(L':');
        if (colon > 0) {
            SStringW key = part.Left(colon);
            key.Trim();
            SStringW val = part.Mid(colon + 1);
            val.Trim();
            int n = 0;
            const bool isNum = ParseIntAttr(val, &n);
            // "adding" is always relative to base.size, never to an earlier "size" in the same
            // text: with base 12, "size:20,adding:2" gives 14.
            if (key.CompareNoCase(L"face") == 0)
                font.face = val;
            else if (key.CompareNoCase(L"size") == 0 && isNum)
                font.size = n;
            else if (key.CompareNoCase(L"adding") == 0 && isNum)
                font.size = base.size + n;
            else if (key.CompareNoCase(L"bold") == 0 && isNum)
                font.bold = n != 0;
            else if (key.CompareNoCase(L"italic") == 0 && isNum)
                font.italic = n != 0;
            else if (key.CompareNoCase(L"underline") == 0 && isNum)
                font.underline = n != 0;
            else if (key.CompareNoCase(L"strike") == 0 && isNum)
                font.strike = n != 0;
        }
        if (comma < 0)
            break;
        start = comma + 1;
    }
    return font;
}

// Without an application the text comes back unchanged. A "@string/name" value is replaced as a
// whole when the name is found, and returned as written when it is not.
SStringW ResolveStringAttr(const SStringW& value) {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app)
        return value;
    if (value.Left(8).CompareNoCase(L"@string/") == 0) {
        SStringW out;
        if (app->GetUiDef().GetString(value.Mid(8), &out))
            return out;
        return value;
    }
    // "%name%" parts; a '%' without a known name stays as written.
    SStringW out;
    int pos = 0;
    while (pos < value.GetLength()) {
        const int open = value.Find(L'%', pos);
        if (open < 0)
            break;
        const int close = value.Find(L'%', open + 1);
        if (close < 0)
            break;
        SStringW text;
        // A known name between two '%' is replaced, and scanning continues after the closing '%'.
        // Otherwise the text up to that closing '%' is copied and scanning restarts at it, so that
        // '%' can open the next name: "5%%user%" keeps "5%" and then resolves user.
        if (close > open + 1 &&
            app->GetUiDef().GetString(value.Mid(open + 1, close - open - 1), &text)) {
            out += value.Mid(pos, open - pos);
            out += text;
            pos = close + 1;
        } else {
            out += value.Mid(pos, close - pos);
            pos = close;
        }
    }
    // Whatever follows the last handled '%', including an unmatched one, is appended as it is.
    out += value.Mid(pos);
    return out;
}

}  // namespace SOUI
