/*
 * Turns a wide URL into the byte form used on the wire: the URL is converted to UTF-8, backslashes
 * become slashes, and each control, space or non-ASCII byte is percent-escaped on its own, so a
 * space becomes %20.
 */
#include "platform/inet.h"
#include "platform/text.h"

namespace plat::inet {

std::string CanonicalUrl(std::wstring_view url) {
    static const char kHex[] = "0123456789ABCDEF";
    const std::string bytes = WideToUtf8(url);
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            out += '/';
        } else if (c <= 0x20 || c >= 0x7F) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace plat::inet
