/*
 * Percent-encodes a wide text byte by byte after converting it to the system code page, and widens
 * the encoded result back.
 */
#include "core/url_encode.h"

#include <string>

#include "common/text_convert.h"

SOUI::SStringW UrlEncode(SOUI::SStringW text) {
    static constexpr char kHex[] = "0123456789abcdef";
    const std::string bytes = WideToAnsi(text.str());
    std::string out;
    for (const char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
            out += c;
        } else {
            out += '%';
            // Byte 0x20 (space) gives kHex[2] and kHex[0], so it becomes "%20".
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
    }
    return SOUI::SStringW(AnsiToWide(out));
}
