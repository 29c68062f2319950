// The text chain of requests and replies: reply bytes to wide text, code-page widening,
// "\uXXXX" escapes, and the scrambled request values.
#pragma once

#include <string>
#include <string_view>

#include "kit/sstring.h"
#include "platform/types.h"

// UTF-8 bytes up to their first zero byte as wide text. Invalid sequences become U+FFFD
// (nothing fails on them). Throws std::runtime_error ("Error in conversion.") only for a null
// pointer.
std::wstring Utf8ToWide(const char* text);

// Bytes in the ANSI code page, up to the first zero byte, as wide text.
std::wstring AnsiToWString(std::string text);

// Text with "\u" + four hexadecimal digits escapes to wide text: the escapes become the UTF-16
// units they name (a surrogate pair written as two escapes becomes one character; a lone
// surrogate becomes U+FFFD; "\u0000" adds nothing), the other bytes are widened with the
// ANSI code page. A "\u" that is not followed by four hexadecimal digits (cut short at the
// end, or other characters) stays as text. Each piece ends at a zero byte.
std::wstring DecodeUnicodeEscapes(std::string text);

// The same, with the other bytes read in the given code page (kCpUtf8 for JSON values).
std::wstring DecodeUnicodeEscapesIn(std::string_view text, plat::UINT codePage);

// A request value scrambled with a key: the text in the OEM code page, XorHexEncode'd, as wide
// upper-case hexadecimal (two digits per byte); "" for an empty text.
SOUI::SStringW EncodeParamW(std::wstring text, std::string key);
