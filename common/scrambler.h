// The program's scrambler: every byte is combined by XOR with each byte of a key in turn,
// then written as upper-case hexadecimal ("%02X", two digits per byte). The key always comes
// first. This only obscures: all key bytes fold into one byte. The keys of each purpose are in
// common/scrambler_keys.h.
#pragma once

#include <string>
#include <string_view>

// Hexadecimal text of the scrambled bytes; empty data gives "".
std::string XorHexEncode(std::string key, std::string data);

// The bytes back (any value, zero included), or "" when the text is malformed: an odd length
// or a character that is no hexadecimal digit (either case is accepted). Never a partial
// result.
std::string XorHexDecode(std::string_view key, std::string_view hex);

// XorHexDecode read as ANSI text, straight into wide text, for the common case of bytes that
// are all ASCII up to the first zero byte (which every code page widens as they are). False,
// with `out` unchanged, when the text is malformed or a byte before the end is outside ASCII:
// XorHexDecode then gives the answer.
bool XorHexDecodeAsciiTo(std::string_view key, std::string_view hex, std::wstring& out);

// The salt followed by XorHexEncode under the key salt + key.
std::string XorHexEncodeSalted(std::string key, std::string data, std::string salt);

// Reverses XorHexEncodeSalted for a three-character salt. Throws std::out_of_range for a text
// of fewer than three characters.
std::string XorHexDecodeSalted(std::string key, std::string salted);

// XorHexEncode, read as ANSI-code-page text.
std::wstring XorHexEncodeW(std::string key, std::string data);

// XorHexDecode, read as ANSI-code-page text (so it ends at the first zero byte).
std::wstring XorHexDecodeW(std::string key, std::string hex);

// The XOR step alone: same length as the data, zero bytes included.
std::string XorBytes(std::string key, std::string data);
