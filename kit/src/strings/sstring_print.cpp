// Diagnostic form of the kit strings.
#include <cstdio>
#include <ostream>
#include <type_traits>

#include "kit/sstring.h"

namespace SOUI {

namespace {

// Writes the text quoted after prefix: printable ASCII other than quote and backslash as is, every
// other unit through the escape format with its unsigned code.
template <typename T>
void PrintEscaped(const SStringT<T>& s, const char* prefix, const char* escape, std::ostream* os) {
    *os << prefix << '"';
    for (int i = 0; i < s.GetLength(); ++i) {
        // Going through the unsigned type keeps a char byte such as 0xE9 from printing as a
        // negative code.
        const auto code = static_cast<unsigned long>(static_cast<std::make_unsigned_t<T>>(s[i]));
        if (code >= 0x20 && code < 0x7F && code != '"' && code != '\\') {
            *os << static_cast<char>(code);
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, escape, code);
            *os << buf;
        }
    }
    *os << '"';
}

}  // namespace

void PrintTo(const SStringW& s, std::ostream* os) {
    PrintEscaped(s, "L", "\\u%04lX", os);
}

void PrintTo(const SStringA& s, std::ostream* os) {
    PrintEscaped(s, "", "\\x%02lX", os);
}

}  // namespace SOUI
