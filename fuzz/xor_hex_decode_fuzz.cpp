// XorHexDecode on any text under any key: a result is whole or empty, and a result re-encodes
// to the input in upper case.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/scrambler.h"

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

char Upper(char c) {
    return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t keyLength = data[0] % 17;
    if (size < 1 + keyLength)
        return 0;
    const std::string key(reinterpret_cast<const char*>(data) + 1, keyLength);
    const std::string hex(reinterpret_cast<const char*>(data) + 1 + keyLength,
                          size - 1 - keyLength);

    const std::string decoded = XorHexDecode(key, hex);

    bool wellFormed = hex.size() % 2 == 0;
    for (const char c : hex)
        wellFormed = wellFormed && IsHexDigit(c);
    if (!wellFormed) {
        if (!decoded.empty())
            std::abort();  // malformed text must give nothing
        return 0;
    }
    if (decoded.size() != hex.size() / 2)
        std::abort();
    std::string upper = hex;
    for (char& c : upper)
        c = Upper(c);
    if (XorHexEncode(key, decoded) != upper)
        std::abort();
    return 0;
}
