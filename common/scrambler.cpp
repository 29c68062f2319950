/*
 * Implements the XOR-and-hex scrambler over a single folded key byte. Encoding XORs each data byte
 * with that byte and writes two digits; decoding checks the digit pairs and reverses it. The
 * salted and wide forms wrap these two. Because XOR is its own inverse, XorBytes both scrambles
 * and unscrambles.
 */
#include "common/scrambler.h"

#include <stdexcept>
#include <utility>

#include "common/hex_digit.h"
#include "common/text_convert.h"

namespace {

// Decoding takes exactly this many leading characters as the salt. XorHexEncodeSalted does not
// check that the salt it is given has this length.
constexpr size_t kSaltLength = 3;
constexpr char kHexDigits[] = "0123456789ABCDEF";

// XOR of every key byte: the one value each data byte is combined with.
unsigned char FoldKey(std::string_view key) {
    // XORing with each key byte in turn equals XORing with this fold: key "AB" gives 0x41 ^ 0x42 =
    // 0x03.
    unsigned char fold = 0;
    for (const char c : key)
        fold ^= static_cast<unsigned char>(c);
    return fold;
}

}  // namespace

std::string XorHexEncode(std::string key, std::string data) {
    const unsigned char fold = FoldKey(key);
    std::string out;
    out.reserve(data.size() * 2);
    for (const char c : data) {
        const unsigned char b = static_cast<unsigned char>(c) ^ fold;
        // The high nibble comes first: 'a' (0x61) under key "AB" becomes 0x62, written "62".
        out.push_back(kHexDigits[b >> 4]);
        out.push_back(kHexDigits[b & 0x0F]);
    }
    return out;
}

std::string XorHexDecode(std::string_view key, std::string_view hex) {
    if (hex.size() % 2 != 0)
        return std::string();
    const unsigned char fold = FoldKey(key);
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigitValue(hex[i]);
        const int low = HexDigitValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::string();
        out.push_back(static_cast<char>(static_cast<unsigned char>(high * 16 + low) ^ fold));
    }
    return out;
}

bool XorHexDecodeAsciiTo(std::string_view key, std::string_view hex, std::wstring& out) {
    if (hex.size() % 2 != 0)
        return false;
    const unsigned char fold = FoldKey(key);
    std::wstring text;
    text.reserve(hex.size() / 2);
    bool ended = false;  // a zero byte was decoded: the text ends there, the rest is checked
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigitValue(hex[i]);
        const int low = HexDigitValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        const unsigned char b = static_cast<unsigned char>(high * 16 + low) ^ fold;
        // Pairs after the end are still checked for valid digits but not kept, so "41003Z" is
        // rejected.
        if (ended)
            continue;
        if (b == 0)
            ended = true;
        else if (b >= 0x80)
            return false;
        else
            text.push_back(static_cast<wchar_t>(b));
    }
    out = std::move(text);
    return true;
}

std::string XorHexEncodeSalted(std::string key, std::string data, std::string salt) {
    // The salt is both prefixed in clear and placed before the key, so it changes the folded byte
    // for each message.
    return salt + XorHexEncode(salt + key, std::move(data));
}

std::string XorHexDecodeSalted(std::string key, std::string salted) {
    if (salted.size() < kSaltLength)
        throw std::out_of_range("XorHexDecodeSalted: text shorter than its salt");
    const std::string salt = salted.substr(0, kSaltLength);
    // A text of exactly three characters decodes to "".
    return XorHexDecode(salt + key, salted.substr(kSaltLength));
}

std::wstring XorHexEncodeW(std::string key, std::string data) {
    // Hex digits are ASCII, so widening leaves them as they are.
    return CipherAnsiToWide(XorHexEncode(std::move(key), std::move(data)));
}

std::wstring XorHexDecodeW(std::string key, std::string hex) {
    return CipherAnsiToWide(XorHexDecode(std::move(key), std::move(hex)));
}

std::string XorBytes(std::string key, std::string data) {
    const unsigned char fold = FoldKey(key);
    for (char& c : data)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ fold);
    return data;
}
