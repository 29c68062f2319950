// Text and code pages: the conversions of the Windows text functions.
//
// Wide text is wchar_t (32-bit here, one character per unit); UTF-16 is the form at byte edges
// and is converted with explicit surrogate handling. Code pages are Windows numbers: 0 (CP_ACP)
// and 1 (CP_OEMCP) stand for the system's ANSI and OEM code pages (on Windows its own; here the
// simulated system's, from the platform configuration, 936 by default), 65001 is UTF-8, other
// numbers name the Windows code page. The tables are
// ICU's converters ("windows-<number>"; 936 is "windows-936-2000", which carries the Windows
// private-use pairs, e.g. AAA1 <-> U+E000, A140 <-> U+E4C6, FF <-> U+F8F5); a code page ICU
// has no converter for goes through the iconv table of that name (IconvName).
//
// Conversion rules (the Windows ones without flags):
//   - narrowing: the Windows best-fit mapping where the table has one (U+00B2 -> '2' ...),
//     else the default character '?', one per UTF-16 unit (two for a character above U+FFFF);
//   - widening: a byte sequence that is invalid in the code page (a lone lead byte included)
//     becomes one U+FFFD (for UTF-8, one per maximal invalid subsequence); nothing fails.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace plat {

// MB_ERR_INVALID_CHARS: invalid input fails with error 1113 instead of being replaced.
constexpr DWORD kMbErrInvalidChars = 0x8;

// The system's code pages (on Windows GetOEMCP and GetACP; here the configuration's).
UINT OemCp();
UINT AnsiCp();

// Resolves 0 (CP_ACP) and 1 (CP_OEMCP) to the system's numbers; other values unchanged.
UINT ResolveCodePage(UINT cp);

// The iconv name of a Windows code page number ("" for CP_UTF8, which is handled natively).
std::string IconvName(UINT cp);

// WideCharToMultiByte role. srcLen -1: the input ends at its first NUL and the count includes
// the terminator. dstSize 0: returns the size needed. Returns 0 on failure with *error set
// (87 bad code page or arguments, 122 buffer too small); error may be null.
int WideCharToMultiByte(UINT cp, const wchar_t* src, int srcLen, char* dst, int dstSize,
                        DWORD* error = nullptr);

// MultiByteToWideChar role, same protocol. flags may hold kMbErrInvalidChars (1113).
int MultiByteToWideChar(UINT cp, DWORD flags, const char* src, int srcLen, wchar_t* dst,
                        int dstSize, DWORD* error = nullptr);

// Whole-text conversions (embedded NULs are converted like any character).
// An unknown code page gives "".
std::string ToCodePage(UINT cp, std::wstring_view text);
std::wstring FromCodePage(UINT cp, std::string_view bytes);

// UTF-8. Invalid input becomes U+FFFD (maximal subparts); wide values that are no Unicode
// scalar (lone surrogates, above U+10FFFF) are written as U+FFFD. A surrogate pair stored as
// two wchar_t units is joined.
std::wstring Utf8ToWide(std::string_view bytes);
std::string WideToUtf8(std::wstring_view text);
// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

// UTF-16 with explicit surrogates: characters above U+FFFF are split into a pair and pairs are
// joined; a lone surrogate becomes U+FFFD.
std::u16string ToUtf16(std::wstring_view text);
std::wstring FromUtf16(std::u16string_view units);

// The same two readings appended to a text (no text of their own).
void AppendUtf8ToWide(std::string_view bytes, std::wstring* out);
void AppendUtf16ToWide(std::u16string_view units, std::wstring* out);

// The longest start of the text that takes at most `units` UTF-16 units and splits no
// surrogate pair: a character above U+FFFF (one wchar_t here, a pair on Windows) takes two.
std::wstring_view Utf16Prefix(std::wstring_view text, size_t units);

// StrToIntExW with STIF_SUPPORT_HEX: leading white space, then "0x"/"0X" and hexadecimal
// digits, or an optional sign and decimal digits; stops at the first other character.
// Returns false (and *out = 0) when no digit is there. Values wrap to 32 bits.
bool ParseIntHexOrDec(std::wstring_view text, int* out);

// _wtoi: leading white space, optional sign, decimal digits up to the first non-digit;
// no digits give 0; out-of-range values are clamped to INT_MIN/INT_MAX. White space and
// digits are the Windows C runtime's: Unicode spaces (U+3000 ...) and the decimal digits of
// other scripts (full-width ones ...) count.
int WToI(std::wstring_view text);

// _wcslwr in the "C" locale: only A-Z change.
std::wstring AsciiLower(std::wstring_view text);
std::string AsciiLower(std::string_view text);

// The text without blanks, tabs, CR and LF at either end (header lines).
std::string TrimHeaderBlanks(std::string_view text);

}  // namespace plat
