/*
 * Small conversions that the simulations share: wide text to and from UTF-8, lower case for name
 * keys, dotted IPv4 text to and from network order, and upper-case hex. It also hashes secrets
 * with SHA-256 through the host, sleeps and reads the wall clock. Each function stands alone, with
 * no shared state.
 */
#include "platform/src/sim/sim_util.h"

#include <chrono>
#include <cstring>
#include <cwctype>

#include "platform/fs.h"
#include "platform/src/sim/sim_host.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace plat {
namespace simutil {

std::string ToUtf8(const std::wstring& text) {
    return WideToUtf8(text);
}

std::wstring FromUtf8(const std::string& text) {
    return Utf8ToWide(text);
}

std::wstring LowerW(std::wstring text) {
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

std::string LowerA(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string NativePath(const std::wstring& path) {
    return fs::Path(path).native();
}

bool ParseIPv4(const std::string& text, uint32_t* networkOrder) {
    uint32_t parts[4] = {};
    size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != '.')
                return false;
            ++pos;
        }
        size_t digits = 0;
        uint32_t value = 0;
        // Reads at most four digits so that a fourth digit is caught and rejected: "0001" fails,
        // "001" passes as 1, and "256" fails on its value.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 4) {
            value = value * 10 + static_cast<uint32_t>(text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return false;
        parts[i] = value;
    }
    if (pos != text.size())
        return false;
    // Network order: the first part is the lowest-addressed byte.
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(parts[0]), static_cast<unsigned char>(parts[1]),
        static_cast<unsigned char>(parts[2]), static_cast<unsigned char>(parts[3])};
    uint32_t value = 0;
    static_assert(sizeof(value) == sizeof(bytes), "IPv4 address size");
    std::memcpy(&value, bytes, sizeof(value));
    *networkOrder = value;
    return true;
}

std::string FormatIPv4(uint32_t networkOrder) {
    unsigned char bytes[4];
    // The reverse of ParseIPv4: memory order gives the dotted parts, with the first byte printed
    // first.
    std::memcpy(bytes, &networkOrder, sizeof(bytes));
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
           std::to_string(bytes[2]) + "." + std::to_string(bytes[3]);
}

std::string SecretHash(const std::wstring& secret) {
    return simhost::Sha256Hex(ToUtf8(secret));
}

void ScaledSleep(DWORD milliseconds) {
    Sleep(milliseconds);
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string HexUpper(const unsigned char* data, size_t size) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        // High nibble first, so the byte 0x3A gives "3A"; the output is twice as long as the
        // input.
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 0x0F];
    }
    return out;
}

}  // namespace simutil
}  // namespace plat
