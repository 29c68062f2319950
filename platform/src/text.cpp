/*
 * Converts text between wide strings and byte code pages in the manner of Windows, and parses
 * integers from wide text. Code pages 0 and 1 resolve to the configured ANSI and OEM pages. UTF-8
 * goes through this file's own decoder and encoder. Pure-ASCII text in a code page that keeps
 * ASCII is copied byte for byte. Any other text goes to an ICU converter first, then to iconv.
 * WideCharToMultiByte and MultiByteToWideChar wrap Narrow and Widen with Windows' argument checks,
 * size queries and error codes.
 */
#include "platform/text.h"

#include <iconv.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <type_traits>

#include "platform/config.h"
#include "platform/errors.h"
#include "text_icu.h"

namespace plat {
namespace {

// Written in place of any unit or sequence that cannot be decoded or represented.
constexpr char32_t kReplacement = 0xFFFD;
// The numbers callers pass to mean the configured ANSI and OEM pages; ResolveCodePage replaces
// them.
constexpr UINT kCpAnsiNumber = 0;
constexpr UINT kCpOemNumber = 1;

bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// Expects a high and a low surrogate: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
char32_t JoinSurrogates(char32_t high, char32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// iconv descriptor owned for one conversion.
class Iconv {
public:
    // iconv_open reports failure as (iconv_t)-1, which ok() tests; the destructor closes the
    // descriptor only when it opened.
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok())
            iconv_close(m_cd);
    }
    // Copying is deleted so the descriptor is closed exactly once.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

// Decodes UTF-8; invalid maximal subparts become U+FFFD. Returns false when any was invalid.
bool DecodeUtf8(std::string_view s, std::wstring* out) {
    // A null out only validates, which is how IsValidUtf8 uses it.
    bool valid = true;
    const size_t n = s.size();
    size_t i = 0;
    if (out)
        out->reserve(out->size() + n);
    while (i < n) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            if (out)
                out->push_back(static_cast<wchar_t>(b));
            ++i;
            continue;
        }
        int need = 0;
        // Bounds for the first continuation byte only. E0, ED, F0 and F4 narrow them so overlong
        // forms, surrogates and values above 0x10FFFF are rejected.
        unsigned char lo = 0x80, hi = 0xBF;
        char32_t cp = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
            if (b == 0xE0)
                lo = 0xA0;
            if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
            if (b == 0xF0)
                lo = 0x90;
            if (b == 0xF4)
                hi = 0x8F;
        } else {
            // C0, C1, F5-FF and a stray continuation byte 80-BF each count as one invalid byte.
            valid = false;
            if (out)
                out->push_back(static_cast<wchar_t>(kReplacement));
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j) {
            const unsigned char first = k == 0 ? lo : 0x80;
            const unsigned char last = k == 0 ? hi : 0xBF;
            if (j >= n) {
                ok = false;
                break;
            }
            const auto t = static_cast<unsigned char>(s[j]);
            if (t < first || t > last) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (t & 0x3F);
        }
        // A bad or missing continuation yields one U+FFFD for the lead and the continuations
        // accepted so far. j stays on the offending byte, so it is read again as a new start: E2
        // 82 41 gives U+FFFD then 'A'.
        if (!ok) {
            valid = false;
            cp = kReplacement;
        }
        if (out)
            out->push_back(static_cast<wchar_t>(cp));
        i = j;
    }
    return valid;
}

// Encodes one code point as one to four bytes. WideToUtf8, its caller here, turns surrogates and
// values above 0x10FFFF into U+FFFD first.
void AppendUtf8(char32_t c, std::string* out) {
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (c >> 18)));
        out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Narrows through iconv; unmappable characters become '?'. False for an unknown code page.
bool NarrowIconv(const std::string& name, std::wstring_view text, std::string* out) {
    // "WCHAR_T" names iconv's encoding for the platform's wchar_t.
    Iconv cd(name.c_str(), "WCHAR_T");
    if (!cd.ok())
        return false;
    out->clear();
    if (text.empty())
        return true;
    // Starting size only; room() grows the buffer so that at least extra bytes are free past used.
    std::string buf(text.size() * 2 + 16, '\0');
    size_t used = 0;
    auto* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
    size_t inLeft = text.size() * sizeof(wchar_t);
    auto room = [&](size_t extra) {
        if (buf.size() - used < extra)
            buf.resize(buf.size() * 2 + extra);
    };
    while (true) {
        char* op = buf.data() + used;
        size_t opLeft = buf.size() - used;
        const size_t r = iconv(cd.get(), inLeft ? &in : nullptr, &inLeft, &op, &opLeft);
        // iconv advances op over whatever it wrote before stopping, so used is recomputed after
        // every call, failed ones included.
        used = static_cast<size_t>(op - buf.data());
        if (r != static_cast<size_t>(-1)) {
            if (inLeft == 0) {
                // Flush the shift state of stateful encodings.
                room(16);
                op = buf.data() + used;
                opLeft = buf.size() - used;
                iconv(cd.get(), nullptr, nullptr, &op, &opLeft);
                used = static_cast<size_t>(op - buf.data());
                break;
            }
            continue;
        }
        // E2BIG means the output is full: the buffer grows and the loop resumes where the input
        // stopped.
        if (errno == E2BIG) {
            room(buf.size());
        } else {
            // EILSEQ or EINVAL: one character the code page cannot take, a '?' per UTF-16 unit.
            wchar_t c = 0;
            std::memcpy(&c, in, sizeof c);
            // in points at the rejected character, which is skipped one wchar_t at a time. A value
            // above 0xFFFF gets two '?', one per UTF-16 unit of its surrogate pair.
            const size_t units = static_cast<uint32_t>(c) > 0xFFFF ? 2 : 1;
            room(units);
            for (size_t k = 0; k < units; ++k)
                buf[used++] = '?';
            in += sizeof(wchar_t);
            inLeft -= sizeof(wchar_t);
        }
    }
    buf.resize(used);
    *out = std::move(buf);
    return true;
}

// Widens through iconv; each invalid byte becomes U+FFFD. False for an unknown code page.
bool WidenIconv(const std::string& name, std::string_view bytes, std::wstring* out,
                bool* hadInvalid) {
    Iconv cd("WCHAR_T", name.c_str());
    if (!cd.ok())
        return false;
    out->clear();
    if (bytes.empty())
        return true;
    // Starting size of one wide character per byte plus slack; E2BIG enlarges it.
    std::wstring buf(bytes.size() + 16, L'\0');
    size_t used = 0;  // in wchar_t units
    auto* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        // iconv counts bytes while used counts wchar_t, so the output pointer and space are
        // converted each round.
        auto* op = reinterpret_cast<char*>(buf.data() + used);
        size_t opLeft = (buf.size() - used) * sizeof(wchar_t);
        const size_t r = iconv(cd.get(), &in, &inLeft, &op, &opLeft);
        used = static_cast<size_t>(reinterpret_cast<wchar_t*>(op) - buf.data());
        if (r != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG) {
            buf.resize(buf.size() * 2 + 16);
        } else {
            // EILSEQ or EINVAL (truncated sequence at the end): replace one byte and go on.
            if (hadInvalid)
                *hadInvalid = true;
            // The output can be exactly full when the error hits, so room is made before writing
            // the replacement.
            if (used == buf.size())
                buf.resize(buf.size() * 2 + 16);
            buf[used++] = static_cast<wchar_t>(kReplacement);
            // Only one byte is skipped, so the next byte is tried as the start of a new character.
            ++in;
            --inLeft;
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);  // reset the shift state
        }
    }
    buf.resize(used);
    *out = std::move(buf);
    return true;
}

// Code pages whose converters map bytes 0x00-0x7F to the ASCII characters, always single:
// Windows' ANSI code pages and the Chinese and Korean double-byte ones (their lead bytes are
// all 0x81 and above). Not 932: its converter swaps the control bytes 1A, 1C and 7F.
bool KeepsAscii(UINT cp) {
    return cp == 936 || cp == 949 || cp == 950 || cp == 874 || (cp >= 1250 && cp <= 1258);
}

template <typename Unit>
bool AllAscii(std::basic_string_view<Unit> text) {
    // The unsigned cast keeps a char byte of 0x80 or more from reading as negative and passing as
    // ASCII.
    for (const Unit unit : text) {
        if (static_cast<std::make_unsigned_t<Unit>>(unit) >= 0x80)
            return false;
    }
    return true;
}

// Tries in order: UTF-8 by the local encoder, the ASCII copy, ICU, then iconv. Returns false only
// when iconv cannot open the code page either. Example: cp 0 with ansiCp 1252 and L"abc" gives
// "abc" with no converter.
bool Narrow(UINT cp, std::wstring_view text, std::string* out) {
    cp = ResolveCodePage(cp);
    if (cp == kCpUtf8) {
        *out = WideToUtf8(text);
        return true;
    }
    if (KeepsAscii(cp) && AllAscii(text)) {  // no converter needed
        out->assign(text.begin(), text.end());
        return true;
    }
    if (icuconv::Narrow(cp, text, out))
        return true;
    return NarrowIconv(IconvName(cp), text, out);
}

// UTF-8 always succeeds and reports bad sequences through the optional hadInvalid. The other paths
// mirror Narrow, and a false return leaves hadInvalid unset.
bool Widen(UINT cp, std::string_view bytes, std::wstring* out, bool* hadInvalid) {
    cp = ResolveCodePage(cp);
    if (cp == kCpUtf8) {
        out->clear();
        const bool valid = DecodeUtf8(bytes, out);
        if (hadInvalid)
            *hadInvalid = !valid;
        return true;
    }
    if (KeepsAscii(cp) && AllAscii(bytes)) {
        out->assign(bytes.begin(), bytes.end());
        if (hadInvalid)
            *hadInvalid = false;
        return true;
    }
    if (icuconv::Widen(cp, bytes, out, hadInvalid))
        return true;
    return WidenIconv(IconvName(cp), bytes, out, hadInvalid);
}

// The error out-parameter is optional.
void SetError(DWORD* error, DWORD value) {
    if (error)
        *error = value;
}

bool IsBlank(wchar_t c) {
    // Space plus tab, line feed, vertical tab, form feed and carriage return (0x09-0x0D).
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

// White space as the Windows C runtime's iswspace takes it: the Unicode spaces (U+3000, the
// ideographic space of Chinese input, among them), not U+0085.
bool IsCrtSpace(wchar_t c) {
    return IsBlank(c) || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// A decimal digit's value as the Windows C runtime reads wide digits (-1 for none): the ASCII
// digits and those of the other scripts it knows, the full-width ones among them.
int CrtDigit(wchar_t c) {
    static constexpr wchar_t kZeros[] = {0x0030, 0x0660, 0x06F0, 0x0966, 0x09E6, 0x0A66,
                                         0x0AE6, 0x0B66, 0x0C66, 0x0CE6, 0x0D66, 0x0E50,
                                         0x0ED0, 0x0F20, 0x1040, 0x17E0, 0x1810, 0xFF10};
    for (const wchar_t zero : kZeros)
        if (c >= zero && c <= zero + 9)
            return static_cast<int>(c - zero);
    return -1;
}

}  // namespace

UINT OemCp() {
    return Config().oemCp;
}
UINT AnsiCp() {
    return Config().ansiCp;
}

// Only 0 and 1 are remapped; kCpUtf8 and every other number pass through unchanged.
UINT ResolveCodePage(UINT cp) {
    if (cp == kCpAnsiNumber)
        return AnsiCp();
    if (cp == kCpOemNumber)
        return OemCp();
    return cp;
}

// Numbers not listed become "CP<n>", so 1252 gives "CP1252", and 28591-28599 become "ISO-8859-1"
// to "ISO-8859-9", so 28595 gives "ISO-8859-5". UTF-8 maps to "" because Narrow and Widen never
// send it to iconv.
std::string IconvName(UINT cp) {
    cp = ResolveCodePage(cp);
    switch (cp) {
        case kCpUtf8:
            return "";
        case 54936:
            return "GB18030";
        case 20936:
            return "GB2312";
        case 20127:
            return "ASCII";
        case 20866:
            return "KOI8-R";
        case 21866:
            return "KOI8-U";
        case 20932:
            return "EUC-JP";
        case 51949:
            return "EUC-KR";
        case 28603:
            return "ISO-8859-13";
        case 28605:
            return "ISO-8859-15";
        default:
            break;
    }
    if (cp >= 28591 && cp <= 28599)
        return "ISO-8859-" + std::to_string(cp - 28590);
    return "CP" + std::to_string(cp);
}

// srcLen -1 means NUL-terminated, and the terminator is converted and counted: L"hi" gives 3.
// dstSize 0 asks for the needed size without writing. A buffer too small gets
// kErrorInsufficientBuffer and nothing is written.
int WideCharToMultiByte(UINT cp, const wchar_t* src, int srcLen, char* dst, int dstSize,
                        DWORD* error) {
    // A zero srcLen is rejected, as is a nonzero dstSize with a null dst.
    if (!src || srcLen < -1 || srcLen == 0 || dstSize < 0 || (dstSize > 0 && !dst)) {
        SetError(error, kErrorInvalidParameter);
        return 0;
    }
    const size_t len = srcLen == -1 ? std::wcslen(src) + 1 : static_cast<size_t>(srcLen);
    std::string converted;
    // An unknown code page and a result longer than INT_MAX both report kErrorInvalidParameter.
    if (!Narrow(cp, std::wstring_view(src, len), &converted) || converted.size() > INT_MAX) {
        SetError(error, kErrorInvalidParameter);
        return 0;
    }
    const int size = static_cast<int>(converted.size());
    if (dstSize == 0)
        return size;
    if (size > dstSize) {
        SetError(error, kErrorInsufficientBuffer);
        return 0;
    }
    std::memcpy(dst, converted.data(), converted.size());
    return size;
}

// Same contract as WideCharToMultiByte. With kMbErrInvalidChars, any invalid input fails with
// kErrorNoUnicodeTranslation instead of returning replacement characters.
int MultiByteToWideChar(UINT cp, DWORD flags, const char* src, int srcLen, wchar_t* dst,
                        int dstSize, DWORD* error) {
    if (!src || srcLen < -1 || srcLen == 0 || dstSize < 0 || (dstSize > 0 && !dst)) {
        SetError(error, kErrorInvalidParameter);
        return 0;
    }
    const size_t len = srcLen == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcLen);
    std::wstring converted;
    bool invalid = false;
    if (!Widen(cp, std::string_view(src, len), &converted, &invalid) ||
        converted.size() > INT_MAX) {
        SetError(error, kErrorInvalidParameter);
        return 0;
    }
    if (invalid && (flags & kMbErrInvalidChars)) {
        SetError(error, kErrorNoUnicodeTranslation);
        return 0;
    }
    const int size = static_cast<int>(converted.size());
    if (dstSize == 0)
        return size;
    if (size > dstSize) {
        SetError(error, kErrorInsufficientBuffer);
        return 0;
    }
    std::wmemcpy(dst, converted.data(), converted.size());
    return size;
}

// An unknown code page yields "", the same as converting empty text.
std::string ToCodePage(UINT cp, std::wstring_view text) {
    std::string out;
    if (!Narrow(cp, text, &out))
        return std::string();
    return out;
}

std::wstring FromCodePage(UINT cp, std::string_view bytes) {
    std::wstring out;
    if (!Widen(cp, bytes, &out, nullptr))
        return std::wstring();
    return out;
}

// Invalid sequences become U+FFFD without any report.
std::wstring Utf8ToWide(std::string_view bytes) {
    std::wstring out;
    DecodeUtf8(bytes, &out);
    return out;
}

// Appends to what out already holds.
void AppendUtf8ToWide(std::string_view bytes, std::wstring* out) {
    DecodeUtf8(bytes, out);
}

// A valid surrogate pair in the wide text is joined before encoding. Lone surrogates and values
// above 0x10FFFF become U+FFFD (EF BF BD).
std::string WideToUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        if (IsHighSurrogate(c) && i + 1 < text.size() &&
            IsLowSurrogate(static_cast<char32_t>(text[i + 1]))) {
            c = JoinSurrogates(c, static_cast<char32_t>(text[++i]));
        } else if (IsSurrogate(c) || c > 0x10FFFF) {
            c = kReplacement;
        }
        AppendUtf8(c, &out);
    }
    return out;
}

bool IsValidUtf8(std::string_view bytes) {
    return DecodeUtf8(bytes, nullptr);
}

// Pairs already present are kept. Code points above 0xFFFF are split: 0x1F600 gives D83D DE00.
// Lone surrogates become U+FFFD.
std::u16string ToUtf16(std::wstring_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<char32_t>(text[i]);
        if (IsHighSurrogate(c) && i + 1 < text.size() &&
            IsLowSurrogate(static_cast<char32_t>(text[i + 1]))) {
            out.push_back(static_cast<char16_t>(c));
            out.push_back(static_cast<char16_t>(text[++i]));
        } else if (IsSurrogate(c) || c > 0x10FFFF) {
            out.push_back(static_cast<char16_t>(kReplacement));
        } else if (c >= 0x10000) {
            const char32_t v = c - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::wstring FromUtf16(std::u16string_view units) {
    std::wstring out;
    AppendUtf16ToWide(units, &out);
    return out;
}

// A lone surrogate becomes U+FFFD; a valid pair becomes one wide character.
void AppendUtf16ToWide(std::u16string_view units, std::wstring* out) {
    out->reserve(out->size() + units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char32_t u = units[i];
        if (IsHighSurrogate(u) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            out->push_back(static_cast<wchar_t>(JoinSurrogates(u, units[++i])));
        } else if (IsSurrogate(u)) {
            out->push_back(static_cast<wchar_t>(kReplacement));
        } else {
            out->push_back(static_cast<wchar_t>(u));
        }
    }
}

// Skips blanks, takes an optional sign, then reads "0x"/"0X" hex or decimal digits up to the first
// other character. Returns false, with *out 0, when no digit follows. Arithmetic is 32-bit
// unsigned, so "0xFFFFFFFF" gives -1.
bool ParseIntHexOrDec(std::wstring_view text, int* out) {
    if (out)
        *out = 0;
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) {
        negative = text[i] == L'-';
        ++i;
    }
    uint32_t value = 0;
    // "-0x10" gives 16. A bare "0x" with no hex digit fails, because the decimal branch is never
    // tried.
    if (i + 1 < text.size() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X')) {
        i += 2;
        size_t digits = 0;
        for (; i < text.size(); ++i, ++digits) {
            const wchar_t c = text[i];
            uint32_t d;
            if (c >= L'0' && c <= L'9') {
                d = static_cast<uint32_t>(c - L'0');
            } else if (c >= L'a' && c <= L'f') {
                d = static_cast<uint32_t>(c - L'a' + 10);
            } else if (c >= L'A' && c <= L'F') {
                d = static_cast<uint32_t>(c - L'A' + 10);
            } else {
                break;
            }
            value = value * 16 + d;
        }
        if (digits == 0)
            return false;
        // As the shell function does, the sign applies to decimal numbers only.
        if (out)
            *out = static_cast<int>(value);
        return true;
    }
    size_t digits = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i, ++digits) {
        value = value * 10 + static_cast<uint32_t>(text[i] - L'0');
    }
    if (digits == 0)
        return false;
    if (negative)
        value = 0u - value;
    if (out)
        *out = static_cast<int>(value);
    return true;
}

// Skips CRT white space, takes a sign, then reads digits of any script CrtDigit knows. It stops at
// the first other character and clamps instead of overflowing: "99999999999" gives INT_MAX. Text
// with no digits gives 0.
int WToI(std::wstring_view text) {
    size_t i = 0;
    while (i < text.size() && IsCrtSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) {
        negative = text[i] == L'-';
        ++i;
    }
    // The negative limit is 2147483648, so "-2147483649" clamps to it and the final negation gives
    // exactly INT_MIN.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long value = 0;
    // Scripts can mix within one number: U+FF11 followed by '2' gives 12.
    for (; i < text.size() && CrtDigit(text[i]) >= 0; ++i) {
        value = value * 10 + CrtDigit(text[i]);
        if (value > limit) {
            value = limit;
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace plat
